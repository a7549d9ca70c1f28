#pragma once

#include "common/Environment.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nokto {

// The program speaks English and Spanish. Every user-visible text is written in English where it is used
// and passed through `localized` with the language code; callers translate a format string first and fill
// its placeholders afterwards (formatText), so built texts that reach `localized` whole are translated by
// an ordered list of pattern rules.

// The language of the interface: the first non-empty of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES
// and LANG, without encoding or modifier ("es_MX.UTF-8" gives "es_MX"); "en" when none is set. Read anew
// on every call, so a change of the language takes effect for texts built after it.
std::string uiLanguageCode(const EnvironmentLookup& lookup = ::getenv);

// Whether a language code means Spanish: lower-cased, it begins with "es".
bool isSpanish(std::string_view language);

// The text to show in `language`: the Spanish of the table, else of the pattern rules, else the text itself.
std::string localized(std::string_view text, std::string_view language);

// The Spanish of a text built at run time, when one of the pattern rules applies.
std::optional<std::string> translateBuiltText(std::string_view text, std::string_view language);

// While watching is on, `localized` notes each text it was asked to put in Spanish and found neither in the
// table nor in a rule; the views' tests look for these in what the Spanish window shows. Off by default.
void watchUntranslatedTexts(bool on);
// The texts noted since watching began, each once, in the order first met.
std::vector<std::string> untranslatedTexts();

// The English-to-Spanish dictionary, built on first use (safe against concurrent first use) and only read
// afterwards.
const std::unordered_map<std::string_view, std::string_view>& spanishTexts();

} // namespace nokto
