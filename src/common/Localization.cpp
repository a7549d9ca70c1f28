/*
 * Turns English interface texts into Spanish. localized first looks the whole text up in a
 * dictionary built from a table, then lets translateBuiltText try pattern rules for texts with a
 * name, number or time in them, and else returns the English. Rules may hand a part of the text
 * back to localized, so texts can nest. Texts that found no translation are collected while a
 * watch is on, in shared state behind a mutex. uiLanguageCode reads the language code from
 * environment variables.
 */
#include "common/Localization.h"

#include "common/SpanishTexts.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

namespace nokto {

namespace {

// Which part of a matched text a rule carries over, and how.
enum class Span { between, afterPrefix, beforeSuffix };
// kept copies the part as it stands, for names, numbers and times; translated sends it through
// localized again.
enum class Treatment { kept, translated };
// The first three kinds are driven by the fields of Rule; keptVanished and secureTyping have their
// own functions and leave the fields empty.
enum class RuleKind { affix, equals, count, keptVanished, secureTyping };

// One pattern rule. An affix rule applies when the text has `prefix` and `suffix` (either may be empty)
// and does not contain `exclude`; its result is `before`, the chosen part, then `after`. A count rule
// applies when the text ends with `suffix` after a whole number N; its result is N followed by `before`
// when N is 1, else by `after`.
struct Rule {
    RuleKind kind;
    // For an equals rule, the whole text to match.
    std::string_view prefix;
    std::string_view suffix;
    // For an equals rule, the whole Spanish result.
    std::string_view before;
    // Read for affix rules only, as is `treatment`.
    Span span = Span::between;
    Treatment treatment = Treatment::kept;
    std::string_view after;
    // Empty means no exclusion; tested for affix and count rules.
    std::string_view exclude;
};

// Must match the English text to the byte, as applySecureTyping recognises the text by this ending
// and cuts it off by its length.
constexpr std::string_view secureTypingSuffix =
    " stays active; Esc ×3 is paused by macOS (use Wake now or triple-click black).";
constexpr std::string_view secureTypingSuffixSpanish =
    " sigue activo; Esc ×3 está pausado por macOS (usa Despertar ahora o triple clic en negro).";

Rule affix(std::string_view prefix, std::string_view suffix, std::string_view before, Span span,
           Treatment treatment, std::string_view after = {}, std::string_view exclude = {}) {
    return Rule{RuleKind::affix, prefix, suffix, before, span, treatment, after, exclude};
}

Rule equals(std::string_view text, std::string_view spanish) {
    return Rule{RuleKind::equals, text, {}, spanish};
}

// The singular goes into `before` and the plural into `after`, where applyCount picks one by the
// number.
Rule count(std::string_view suffix, std::string_view singular, std::string_view plural,
           std::string_view exclude = {}) {
    return Rule{RuleKind::count, {}, suffix, singular, Span::between, Treatment::kept, plural, exclude};
}

// The rules in the order they are tried; the first that applies gives the result.
const std::vector<Rule>& builtTextRules() {
    using enum Span;
    using enum Treatment;
    // Order matters: a narrow pattern must stand before a wider one that also fits. "until
    // tomorrow, 9:00" would otherwise meet "until " first and keep "tomorrow, 9:00" in English,
    // and "Keep all X windows lit" would be taken for a window called "all X windows". The string
    // views point at literals, which live as long as the program.
    static const std::vector<Rule> rules = {
        affix("To stop Work Focus, click Wake now or press ", ". Press Esc three times quickly to stop it.",
              "Para detener Work Focus, pulsa Despertar ahora o ", between, kept,
              ". Pulsa Esc tres veces rápidamente para detenerlo."),
        affix("\n", "", "\n", afterPrefix, translated),
        affix("Rested today, ", "", "Descansado hoy, ", afterPrefix, translated),
        affix("Screens rested today: ", "", "Pantallas descansadas hoy: ", afterPrefix, translated),
        affix("STEP ", " OF 4", "PASO ", between, kept, " DE 4"),
        affix("Stop Work Focus (", " min left)", "Detener Work Focus (", between, kept, " min restantes)"),
        affix("Work Focus · ", " min left", "Work Focus · ", between, kept, " min restantes"),
        affix("Media playing: ", " – screen stays on", "Multimedia en reproducción: ", between, kept,
              " – la pantalla permanece encendida"),
        affix("Media playing: ", "", "Multimedia en reproducción: ", afterPrefix, kept),
        affix("Paused ", ". Nothing goes black until then.", "En pausa ", between, translated,
              ". Nada se pondrá en negro hasta entonces."),
        affix("Paused ", "", "En pausa ", afterPrefix, translated),
        equals("until you resume", "hasta que reanudes"),
        affix("until tomorrow, ", "", "hasta mañana a las ", afterPrefix, kept),
        affix("until ", "", "hasta las ", afterPrefix, kept),
        count(" hours", " horas", " horas"),
        equals("1 hour", "1 hora"),
        count(" minutes", " minutos", " minutos"),
        equals("1 minute", "1 minuto"),
        count(" seconds", " segundos", " segundos"),
        Rule{RuleKind::keptVanished},
        affix("", " is paused while a password is typed", "", beforeSuffix, translated,
              " está en pausa mientras escribes una contraseña"),
        Rule{RuleKind::secureTyping},
        affix("", " is on, but needs Accessibility to work", "", beforeSuffix, translated,
              " está activado, pero necesita Accesibilidad para funcionar"),
        affix("Pause until tomorrow, resumes at ", "", "Pausar hasta mañana, se reanuda a las ", afterPrefix, kept),
        affix("Until tomorrow resumes at ", "", "Hasta mañana se reanuda a las ", afterPrefix, kept),
        count(" pinned windows", " ventanas fijadas", " ventanas fijadas"),
        count(" pinned window", " ventana fijada", " ventanas fijadas"),
        count(" pinned", " fijada", " fijadas", " of "),
        count(" saved choices", " elecciones guardadas", " elecciones guardadas"),
        count(" saved choice", " elección guardada", " elección guardada"),
        affix("Pin “", "”", "Fijar “", afterPrefix, kept),
        affix("Unpin “", "”", "Soltar “", afterPrefix, kept),
        affix("All windows (", ")… (L)", "Todas las ventanas (", afterPrefix, kept),
        affix("All ", " windows, including covered windows", "Las ", between, kept, " ventanas, incluidas las cubiertas"),
        affix("Kept ", " · One window", "Mantenida ", between, kept, " · Una ventana"),
        affix("Kept ", " · Whole app", "Mantenida ", between, kept, " · Toda la app"),
        affix("Vanished ", " · One window", "Oculta ", between, kept, " · Una ventana"),
        affix("Vanished ", " · Whole app", "Oculta ", between, kept, " · Toda la app"),
        affix("", " · One window", "", beforeSuffix, kept, " · Una ventana"),
        affix("", " · Whole app", "", beforeSuffix, kept, " · Toda la app"),
        affix("Nokto ", " is available", "Nokto ", between, kept, " está disponible"),
        affix("Nokto ", " is up to date.", "Nokto ", between, kept, " está actualizado."),
        affix("Update available: Nokto ", "", "Actualización disponible: Nokto ", afterPrefix, kept),
        affix("Downloading Nokto ", "…", "Descargando Nokto ", afterPrefix, kept),
        affix("Updated to Nokto ", ". Relaunching…", "Actualizado a Nokto ", between, kept, ". Reiniciando…"),
        affix("Update to Nokto ", " & Relaunch", "Actualizar a Nokto ", between, kept, " y reiniciar"),
        affix("Opened verified Nokto ", " installer.", "Se abrió el instalador verificado de Nokto ", between, kept, "."),
        affix("Restored previous choice for ", "", "Se restauró la opción anterior para ", afterPrefix, kept),
        affix("Removed choice for ", "", "Se eliminó la opción para ", afterPrefix, kept),
        affix("Undo this choice for all ", " windows", "Deshacer esta opción para todas las ventanas de ", between, kept),
        affix("Undo this choice for ", "", "Deshacer esta opción para ", afterPrefix, kept),
        affix("Keep all ", " windows lit", "Mantener encendidas todas las ventanas de ", between, kept),
        affix("Vanish all ", " windows", "Ocultar todas las ventanas de ", between, kept),
        affix("Keep ", ", lit", "Mantener ", between, kept, ", encendida"),
        affix("Keep ", " lit", "Mantener ", between, kept, " encendida"),
        affix("Vanish ", "", "Ocultar ", afterPrefix, kept, {}, " choice "),
        affix("", " · K: Keep · V: Vanish · U: Undo", "", beforeSuffix, kept, " · K: Mantener · V: Ocultar · U: Deshacer"),
        affix("No window matches “", "”.", "Ninguna ventana coincide con “", afterPrefix, kept),
        affix("Remove this choice for ", ", all windows", "Quitar esta opción para ", between, kept, ", todas las ventanas"),
        affix("Remove this choice for ", "", "Quitar esta opción para ", afterPrefix, kept),
        affix("Action for ", ", all windows", "Acción para ", between, kept, ", todas las ventanas"),
        affix("Action for ", "", "Acción para ", afterPrefix, kept),
        affix("Use ", "", "Usar ", afterPrefix, translated),
        affix("Try saved effect: ", "", "Probar efecto guardado: ", afterPrefix, translated),
        affix("Play ", " preview", "Reproducir vista previa de ", between, translated),
        affix("Show ", " preview", "Mostrar vista previa de ", between, translated),
        affix("Remove ", "", "Quitar ", afterPrefix, translated),
        affix("", " options", "Opciones de ", beforeSuffix, translated),
        affix(" Last checked ", ".", " Última comprobación: ", afterPrefix, kept),
        affix("Last checked ", ".", "Última comprobación: ", afterPrefix, kept),
        affix("Server returned HTTP ", ".", "El servidor devolvió HTTP ", afterPrefix, kept),
        affix("Couldn't change Open at login. ", "", "No se pudo cambiar Abrir al iniciar sesión. ", afterPrefix, kept),
        affix("Couldn't open ", "", "No se pudo abrir ", afterPrefix, translated),
        affix("no input for ", " s", "sin entrada durante ", afterPrefix, kept),
        affix("Protecting ", " screens", "Protegiendo ", between, kept, " pantallas"),
        affix("Nokto for Mac ", "", "Nokto para Mac ", afterPrefix, kept),
        // The same title as this desktop shows it.
        affix("Nokto for Linux ", "", "Nokto para Linux ", afterPrefix, kept),
        affix("It's running from ",
              ". In your Applications folder it keeps working after you eject the disk image or clean up Downloads.",
              "Se está ejecutando desde ", between, kept,
              ". En tu carpeta Aplicaciones seguirá funcionando después de expulsar la imagen de disco o limpiar "
              "Descargas."),
        // The same on this desktop, where a release comes as an archive, not a disk image.
        affix("It's running from ",
              ". In your Applications folder it keeps working after you clean up Downloads or the folder it was "
              "unpacked in.",
              "Se está ejecutando desde ", between, kept,
              ". En tu carpeta Aplicaciones seguirá funcionando después de limpiar Descargas o la carpeta donde se "
              "descomprimió."),
    };
    return rules;
}

// A whole decimal number, optionally signed, that fits 64 bits.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    // std::from_chars reads a leading '-' but no '+', so a plus is removed first.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits.front())))
        return std::nullopt;
    std::int64_t n = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), n);
    // A number too large for 64 bits sets ec, and "12a" leaves ptr before the end; both are
    // refused, so a text that merely begins with digits is no count.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return n;
}

std::string treat(std::string_view part, Treatment treatment, std::string_view language) {
    // Example: "Paused until 9:30" has the part "until 9:30", which the rules turn into "hasta las
    // 9:30", giving "En pausa hasta las 9:30". The recursion ends because a rule that translates
    // its part has a non-empty prefix or suffix to remove, so the part is shorter than the text.
    return treatment == Treatment::translated ? localized(part, language) : std::string(part);
}

std::optional<std::string> applyAffix(const Rule& rule, std::string_view text, std::string_view language) {
    // Both tests can hold on shared characters: in "Keep lit" the one blank ends "Keep " and
    // starts " lit". The size test for `between` below covers that case; without it the length
    // would wrap around.
    if (!text.starts_with(rule.prefix) || !text.ends_with(rule.suffix))
        return std::nullopt;
    // Lets a rule stand back from a text that its prefix also fits: "Vanish " is not applied when
    // " choice " occurs anywhere in the text.
    if (!rule.exclude.empty() && text.find(rule.exclude) != std::string_view::npos)
        return std::nullopt;
    std::string_view part;
    switch (rule.span) {
    case Span::between:
        // A prefix and suffix that overlap in a short text leave nothing between them.
        if (text.size() >= rule.prefix.size() + rule.suffix.size())
            part = text.substr(rule.prefix.size(), text.size() - rule.prefix.size() - rule.suffix.size());
        break;
    // The suffix is only a condition here and stays in the part, for endings that are the same in
    // both languages: "no input for 30 s" gives "sin entrada durante 30 s".
    case Span::afterPrefix: part = text.substr(rule.prefix.size()); break;
    // A prefix would stay in the part; the rules that use this span have none. In "X options" the
    // part X moves behind "Opciones de ".
    case Span::beforeSuffix: part = text.substr(0, text.size() - rule.suffix.size()); break;
    }
    std::string result(rule.before);
    result += treat(part, rule.treatment, language);
    result += rule.after;
    return result;
}

std::optional<std::string> applyCount(const Rule& rule, std::string_view text) {
    if (!text.ends_with(rule.suffix))
        return std::nullopt;
    if (!rule.exclude.empty() && text.find(rule.exclude) != std::string_view::npos)
        return std::nullopt;
    // What stands before the suffix must be a number and nothing else, so "Three minutes" or
    // "about 3 minutes" falls through to later rules.
    auto n = wholeNumber(text.substr(0, text.size() - rule.suffix.size()));
    if (!n)
        return std::nullopt;
    // The number is written anew: "1 pinned" gives "1 fijada", "3 pinned" gives "3 fijadas", and
    // "+3" or "03" loses its sign or zero.
    return std::to_string(*n) + std::string(*n == 1 ? rule.before : rule.after);
}

// "1 kept · 3 vanished".
std::optional<std::string> applyKeptVanished(std::string_view text) {
    constexpr std::string_view separator = " kept · ";
    constexpr std::string_view suffix = " vanished";
    // The first separator splits the text; "1 kept · 3 vanished" gives "1 mantenida · 3 ocultas",
    // each word following its own number.
    std::size_t at = text.find(separator);
    if (at == std::string_view::npos || !text.ends_with(suffix))
        return std::nullopt;
    std::string_view second = text.substr(at + separator.size());
    if (second.find(separator) != std::string_view::npos)
        return std::nullopt;
    auto kept = wholeNumber(text.substr(0, at));
    // In "1 kept · vanished" the separator's last blank is also the suffix's first, so the length
    // wraps to the largest value, substr takes all of "vanished", and wholeNumber refuses it.
    auto vanished = wholeNumber(second.substr(0, second.size() - suffix.size()));
    if (!kept || !vanished)
        return std::nullopt;
    return std::to_string(*kept) + " " + (*kept == 1 ? "mantenida" : "mantenidas") + " · " +
           std::to_string(*vanished) + " " + (*vanished == 1 ? "oculta" : "ocultas");
}

std::optional<std::string> applySecureTyping(std::string_view text, std::string_view language) {
    if (!text.ends_with(secureTypingSuffix))
        return std::nullopt;
    std::string_view head = text.substr(0, text.size() - secureTypingSuffix.size());
    constexpr std::string_view inApp = "Secure typing is on in ";
    constexpr std::string_view plain = "Secure typing is on. ";
    if (head.starts_with(inApp)) {
        // The app name runs to the first ". " after the opening. For "Secure typing is on in
        // Files. Work Focus" plus the ending, "Files" is copied and "Work Focus" goes through
        // localized.
        std::size_t dot = head.find(". ", inApp.size());
        if (dot != std::string_view::npos) {
            std::string result = "La escritura segura está activa en ";
            result += head.substr(inApp.size(), dot - inApp.size());
            result += ". ";
            result += localized(head.substr(dot + 2), language);
            result += secureTypingSuffixSpanish;
            return result;
        }
    }
    if (head.starts_with(plain)) {
        std::string result = "La escritura segura está activa. ";
        result += localized(head.substr(plain.size()), language);
        result += secureTypingSuffixSpanish;
        return result;
    }
    return std::nullopt;
}

// The texts `localized` left in English while watched (any thread may ask for a text).
struct UntranslatedWatch {
    // Read without the lock, so that a text costs no locking while nothing is watched.
    std::atomic<bool> on = false;
    std::mutex lock;
    // Filters repeats, so `texts` holds each text once, in the order first met.
    std::set<std::string, std::less<>> seen;
    std::vector<std::string> texts;
};

UntranslatedWatch& untranslatedWatch() {
    static UntranslatedWatch watch;
    return watch;
}

void noteUntranslated(std::string_view text) {
    UntranslatedWatch& watch = untranslatedWatch();
    // Relaxed order is enough: the flag publishes no data, and the two containers are touched only
    // under the lock.
    if (!watch.on.load(std::memory_order_relaxed))
        return;
    std::lock_guard guard(watch.lock);
    if (watch.seen.insert(std::string(text)).second)
        watch.texts.emplace_back(text);
}

std::string environmentCode(const char* value) {
    std::string code = value ? value : "";
    // LANGUAGE is a list of preferences; the first one leads.
    code = code.substr(0, code.find(':'));
    // A value such as "es_ES.UTF-8@euro:en" is cut step by step to "es_ES". find gives npos when
    // the mark is absent, and substr then keeps the whole text.
    code = code.substr(0, code.find('.'));
    code = code.substr(0, code.find('@'));
    return code;
}

} // namespace

std::string uiLanguageCode(const EnvironmentLookup& lookup) {
    // The first variable with a non-empty code decides; a value that is empty before its first
    // mark, such as ":en", passes to the next one. A code like "C" is returned as it stands, and
    // isSpanish then treats it as not Spanish.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        // An empty lookup function acts as if no variable were set, which gives "en".
        std::string code = environmentCode(lookup ? lookup(name) : nullptr);
        if (!code.empty())
            return code;
    }
    return "en";
}

bool isSpanish(std::string_view language) {
    // Looks at the first two characters in either case: "es", "ES" and "es_MX" count. The size
    // test keeps the indexes in range.
    return language.size() >= 2 && std::tolower(static_cast<unsigned char>(language[0])) == 'e' &&
           std::tolower(static_cast<unsigned char>(language[1])) == 's';
}

const std::unordered_map<std::string_view, std::string_view>& spanishTexts() {
    // A function-local static is built once, and a second caller waits for the first.
    static const std::unordered_map<std::string_view, std::string_view> dictionary = [] {
        // Keys and values are views, not copies, so the texts behind spanishTextPairs must outlive
        // this map, which lives until the program ends.
        std::unordered_map<std::string_view, std::string_view> map;
        const auto pairs = spanishTextPairs();
        map.reserve(pairs.size());
        // A repeated English text is a fault of the table; its first row stands (a test guards the table).
        for (const TextPair& pair : pairs)
            map.emplace(pair.english, pair.spanish);
        return map;
    }();
    return dictionary;
}

std::string localized(std::string_view text, std::string_view language) {
    if (!isSpanish(language))
        return std::string(text);
    const auto& dictionary = spanishTexts();
    // The dictionary goes first, so an exact entry overrides a pattern rule that would also fit.
    if (auto it = dictionary.find(text); it != dictionary.end())
        return std::string(it->second);
    if (auto built = translateBuiltText(text, language))
        return *built;
    // A part handed over by a rule comes through here as well: it is noted by itself, and the text
    // around it still counts as translated.
    noteUntranslated(text);
    return std::string(text);
}

void watchUntranslatedTexts(bool on) {
    UntranslatedWatch& watch = untranslatedWatch();
    // Turning the watch on or off clears the list, so the texts must be read with
    // untranslatedTexts before it is turned off.
    std::lock_guard guard(watch.lock);
    watch.on = on;
    watch.seen.clear();
    watch.texts.clear();
}

std::vector<std::string> untranslatedTexts() {
    UntranslatedWatch& watch = untranslatedWatch();
    std::lock_guard guard(watch.lock);
    return watch.texts;
}

std::optional<std::string> translateBuiltText(std::string_view text, std::string_view language) {
    // Does not test the language; localized has done so before calling. It is passed along for the
    // parts that are translated in their turn.
    for (const Rule& rule : builtTextRules()) {
        std::optional<std::string> result;
        switch (rule.kind) {
        case RuleKind::affix: result = applyAffix(rule, text, language); break;
        case RuleKind::equals:
            if (text == rule.prefix)
                result = std::string(rule.before);
            break;
        case RuleKind::count: result = applyCount(rule, text); break;
        case RuleKind::keptVanished: result = applyKeptVanished(text); break;
        case RuleKind::secureTyping: result = applySecureTyping(text, language); break;
        }
        if (result)
            return result;
    }
    return std::nullopt;
}

} // namespace nokto
