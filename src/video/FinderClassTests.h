#pragma once

#include "video/ElementReads.h"

#include <string>
#include <vector>

namespace nokto {

class Defaults;

// The tests the video search applies to an element's DOM class names and accessibility texts. Names are
// compared lower-cased; "contains" is a substring test.

bool hasChatOrToggleClass(const std::vector<std::string>& classes);
bool hasChatClass(const std::vector<std::string>& classes);
bool hasRendererPlayerClass(const std::vector<std::string>& classes);
// A class equal to one of `words` of at least 4 characters (`words` lower-cased by the caller).
bool hasVideoMatchClass(const std::vector<std::string>& classes, const std::vector<std::string>& words);
bool hasPlayerMatchPrefix(const std::vector<std::string>& classes, const std::vector<std::string>& prefixes);
bool hasPlayerShellClass(const std::vector<std::string>& classes);
bool hasPointerEventsNone(const std::vector<std::string>& classes);
bool hasOverflowClip(const std::vector<std::string>& classes);
// Some entry of `a` equals some entry of `b`, exactly.
bool sharesString(const std::vector<std::string>& a, const std::vector<std::string>& b);
// A player box by its title or classes.
bool looksLikePlayer(const VideoFinder::Attrs& attrs);

std::string lowercased(std::string text);
// Lower-cased, with the accents of Latin letters taken off ("vidéo" gives "video").
std::string foldedLowercase(const std::string& text);

// The words that make an element a video ("videoMatch") and the class prefixes of player controls
// ("playerMatch"), from the settings or their defaults, lower-cased.
std::vector<std::string> videoMatchWords(const Defaults& defaults);
std::vector<std::string> playerMatchPrefixes(const Defaults& defaults);

} // namespace nokto
