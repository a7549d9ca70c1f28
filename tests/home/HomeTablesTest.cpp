/*
 * Checks the functions behind the settings screens: how saved screen choices become concrete
 * screen keys, and which words, tones and layouts the idle delay, refresh rate, hero, mode and
 * tour parts show. Many tests put a table of inputs beside hand-written results, and the exact
 * wording counts, in English and in places in Spanish. The screen-key tests share one list of
 * three screens; the two that need stored settings create their own simulated desktop, so no
 * setting carries over between tests. Inside a test state does carry over: the flipping test and
 * the hero test build later steps on earlier ones.
 */
#include "common/CoveredScreens.h"
#include "common/ScreenKeys.h"
#include "common/SettingsTable.h"
#include "backends/sim/SimDesktop.h"
#include "settings/GuidedTour.h"
#include "settings/HeroTexts.h"
#include "settings/IdleDelayTexts.h"
#include "settings/ModeChoice.h"
#include "settings/RefreshRateTexts.h"
#include "settings/ScreenChoice.h"

#include <gtest/gtest.h>

#include <ctime>

namespace nokto {
namespace {
namespace home_tables_test {

// Fields of ScreenInfo not set here keep their defaults, so the tests below tell screens apart by
// number, name and UUID alone.
ScreenInfo screen(std::uint32_t number, const std::string& name, const std::string& uuid) {
    ScreenInfo s;
    s.displayNumber = number;
    s.name = name;
    s.uuid = uuid;
    return s;
}

using Keys = std::set<std::string>;

// Two screens share a model name; keys are "displayUUID:" and the UUID.
const std::vector<ScreenInfo> screens = {screen(1, "Studio", "AAAA"), screen(2, "Dell", "BBBB"),
                                         screen(3, "Dell", "CCCC")};
// These literals do not go through screenKey; the first assertion of the next test ties the two
// together.
const std::string studio = "displayUUID:AAAA", dellB = "displayUUID:BBBB", dellC = "displayUUID:CCCC";

// Entries are expanded first and removed afterwards. A saved name adds the keys of the screens
// that carry it but stays in the set itself, and an entry that matches no connected screen is
// passed through unchanged.
TEST(ScreenKeysTest, ExpandCanonicalAndMainOverTheEdgeCases) {
    // If the key format changed, the hand-written keys in the table would be wrong throughout, so
    // the test stops here instead of reporting a row of follow-on failures.
    ASSERT_EQ(screenKey(screens[0]), studio);
    struct Case {
        const char* what;
        Keys saved, remove, expected;
    };
    // The columns are saved, remove, expected. Take "Dell" with dellB removed: the name expands to
    // Dell, dellB and dellC, then dellB is taken out, which leaves Dell and dellC. Removing "Dell"
    // itself takes out just that string, so both expanded keys remain.
    const Case cases[] = {
        {"both empty", {}, {}, {}},
        {"a key in both lists is covered", {dellB}, {dellB}, {}},
        {"a shared name stands for both screens and stays", {"Dell"}, {}, {"Dell", dellB, dellC}},
        {"the removed key of a named screen is covered", {"Dell"}, {dellB}, {"Dell", dellC}},
        {"a name in both lists removes only the name", {"Dell"}, {"Dell"}, {dellB, dellC}},
        {"an unplugged key stays", {"displayUUID:GONE"}, {}, {"displayUUID:GONE"}},
        {"spaces and case match nothing", {" Dell", "dell"}, {}, {" Dell", "dell"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandScreenKeys(c.saved, screens, c.remove), c.expected) << c.what;
    // With no screens connected a name has nothing to expand to, but removal still applies: dellB
    // goes and the name stays.
    EXPECT_EQ(expandScreenKeys({"Dell", dellB}, {}, {dellB}), Keys{"Dell"}) << "no screens: saved less remove";

    // A key that already names a connected screen comes back as it is, even though an earlier
    // screen has the same model name.
    EXPECT_EQ(canonicalScreenKey(dellC, screens), dellC);
    EXPECT_EQ(canonicalScreenKey("Dell", screens), dellB) << "the first screen of the name";
    // Text that matches no screen is returned unchanged, so a saved entry survives while its
    // screen is missing.
    EXPECT_EQ(canonicalScreenKey("Nothing", screens), "Nothing");
    EXPECT_EQ(canonicalScreenKey("Dell", {}), "Dell");

    // The main screen falls back to the first in the list when the saved key is empty or its
    // screen is gone.
    EXPECT_EQ(resolveMainScreenKey("", screens), studio);
    EXPECT_EQ(resolveMainScreenKey("displayUUID:GONE", screens), studio);
    EXPECT_EQ(resolveMainScreenKey("Dell", screens), dellB);
    EXPECT_EQ(resolveMainScreenKey(dellC, screens), dellC);
    // With no screens there is nothing to fall back to, so even a well-formed key gives no result.
    EXPECT_EQ(resolveMainScreenKey(dellC, {}), std::nullopt);
}

// The stored form is one string with an entry per line. Reading drops blank lines and duplicates
// but does not trim, so " a" and "a" are two different entries.
TEST(ScreenKeysTest, NewlineListsReadAsSetsAndWriteSortedWithoutATrailingFeed) {
    SimDesktop desk;
    Defaults& defaults = desk.defaults();
    defaults.set("monitorsOff", Value(std::string("b\n\na\n a\nb\n")));
    EXPECT_EQ(settings::monitorsOff.read(defaults), (Keys{"a", "b", " a"}));
    // A space sorts before letters, which puts " a" first in the written string. The order comes
    // from the content, so equal sets give equal strings.
    settings::monitorsOff.write(defaults, Keys{"b", "a", " a"});
    EXPECT_EQ(defaults.value("monitorsOff").asString().value_or("?"), " a\na\nb");
    // An empty set is written as an empty string. The "?" fallback would show up here if the value
    // were missing or not text.
    settings::monitorsOff.write(defaults, Keys{});
    EXPECT_EQ(defaults.value("monitorsOff").asString().value_or("?"), "");
}

// Follows one stored pair of lists through three flips. Each step starts from what the previous
// one wrote, so the order of the blocks matters.
TEST(ScreenKeysTest, FlippingAChoiceKeepsNameEntriesAndUnpluggedKeys) {
    SimDesktop desk;
    Defaults& defaults = desk.defaults();
    defaults.set("monitorsOff", Value(std::string("Dell\ndisplayUUID:GONE")));
    // dellB is off although its key is not stored: the entry "Dell" stands for both screens of
    // that name. Studio is in neither list and counts as chosen.
    EXPECT_FALSE(screenChosen(defaults, screens, dellB));
    EXPECT_TRUE(screenChosen(defaults, screens, studio));

    // Turning one Dell on: the name and the other key stay left alone, the key moves to monitorsOn.
    flipScreenChoice(defaults, screens, dellB);
    // The name still covers both Dells, so dellC is now written out as its own key, while dellB is
    // left out here and listed in monitorsOn, which outweighs the name. Uppercase D sorts before
    // lowercase d, hence "Dell" comes first.
    EXPECT_EQ(defaults.value("monitorsOff").asString().value_or("?"), "Dell\ndisplayUUID:CCCC\ndisplayUUID:GONE");
    EXPECT_EQ(defaults.value("monitorsOn").asString().value_or("?"), "displayUUID:BBBB");
    EXPECT_TRUE(screenChosen(defaults, screens, dellB));
    EXPECT_FALSE(screenChosen(defaults, screens, dellC));

    // Turning it off again: no entry in both lists.
    flipScreenChoice(defaults, screens, dellB);
    // The key goes back to monitorsOff and leaves monitorsOn, which becomes an empty string. The
    // entry of the unplugged screen has come through both flips untouched.
    EXPECT_EQ(defaults.value("monitorsOff").asString().value_or("?"), "Dell\ndisplayUUID:BBBB\ndisplayUUID:CCCC\ndisplayUUID:GONE");
    EXPECT_EQ(defaults.value("monitorsOn").asString().value_or("?"), "");

    // The only chosen screen may be turned off too.
    flipScreenChoice(defaults, screens, studio);
    for (const ScreenInfo& s : screens)
        EXPECT_FALSE(screenChosen(defaults, screens, screenKey(s)));
}

// A current delay that is not one of the four usual stops is inserted in sorted position, so the
// picker can show it. 300 is a usual stop and adds nothing.
TEST(IdleDelayTextsTest, StopsLabelsAndSentences) {
    EXPECT_EQ(idleDelayStops(300).size(), 4u);
    const auto odd = idleDelayStops(450);
    ASSERT_EQ(odd.size(), 5u);
    // Two usual stops lie below 450 s and two above, so the extra one lands at index 2. Its label
    // splits 450 into 7 minutes (420 s) and 30 seconds.
    EXPECT_EQ(odd[2], (IdleDelayStop{450, "7 min 30 s"}));
    const auto hour = idleDelayStops(3600);
    ASSERT_EQ(hour.size(), 5u);
    // One hour is longer than the four usual stops, so it goes to the end.
    EXPECT_EQ(hour[4], (IdleDelayStop{3600, "1 h"}));
    // Zero and negative delays are not offered as a stop of their own; the list keeps its usual
    // four.
    EXPECT_EQ(idleDelayStops(0).size(), 4u);
    EXPECT_EQ(idleDelayStops(-5).size(), 4u);

    // The short labels switch unit at 60 and 3600 seconds: 59 stays "59 s", 60 becomes "1 min",
    // and 7200 becomes "2 h".
    const std::pair<long long, const char*> labels[] = {
        {45, "45 s"}, {59, "59 s"}, {7200, "2 h"}, {450, "7 min 30 s"}, {1200, "20 min"}, {60, "1 min"}};
    for (const auto& [seconds, text] : labels)
        EXPECT_EQ(idleDelayText(seconds), text) << seconds;
    // The sentence form uses whole words with a singular for one. It does not mix units: 90 s is
    // not a whole number of minutes, so it stays "90 seconds", unlike the label form, which would
    // split it.
    const std::pair<long long, const char*> sentences[] = {
        {3600, "1 hour"}, {7200, "2 hours"}, {60, "1 minute"}, {300, "5 minutes"}, {90, "90 seconds"}};
    for (const auto& [seconds, text] : sentences)
        EXPECT_EQ(durationText(seconds), text) << seconds;
}

// The two rates are the one the screen is set to now and the best it supports. The key is derived
// from the name, so profiles with different names also have different keys.
DisplayRefreshProfile profile(const std::string& name, std::int64_t active, std::int64_t supported, bool lowPower = false) {
    return {"key-" + name, name, active, supported, lowPower};
}

// The wording depends on the requested rate p, the current and best rates, and the power saver
// flag. A positive p above the current rate is capped, -1 follows the screen's own rate, and 0
// gives the quiet description of the screen.
TEST(RefreshRateTextsTest, TheElevenRowsInBothLanguages) {
    struct Row {
        int p;
        DisplayRefreshProfile screen;
        const char* english;
        const char* spanish;
        RateTextTone tone;
    };
    // In the power saver row with p = 60 on a screen at 100 Hz, the text says 60, not 100: the
    // rate shown is the lower of the two. As 60 is reached, the tone is lively and not capped. A
    // request of 30 reads like 0, with a quiet tone.
    const Row rows[] = {
        {120, profile("A", 60, 120, true), "60 Hz in power saver · up to 120 Hz", "60 Hz en ahorro de energía · hasta 120 Hz",
         RateTextTone::capped},
        {120, profile("A", 60, 120), "Set to 60 Hz in display settings · up to 120 Hz",
         "En 60 Hz en la configuración de pantallas · hasta 120 Hz", RateTextTone::capped},
        {120, profile("A", 60, 60), "Limited to 60 Hz · runs at 60 Hz", "Limitada a 60 Hz · va a 60 Hz", RateTextTone::capped},
        {0, profile("A", 60, 120), "Up to 120 Hz (set to 60 Hz)", "Hasta 120 Hz (en 60 Hz)", RateTextTone::quiet},
        {0, profile("A", 120, 120), "Up to 120 Hz", "Hasta 120 Hz", RateTextTone::quiet},
        {30, profile("A", 60, 60), "60 Hz max", "Máx. 60 Hz", RateTextTone::quiet},
        {60, profile("A", 100, 144, true), "60 Hz in power saver · up to 144 Hz", "60 Hz en ahorro de energía · hasta 144 Hz",
         RateTextTone::lively},
        {-1, profile("A", 60, 120), "60 Hz · up to 120 Hz in display settings",
         "60 Hz · hasta 120 Hz en la configuración de pantallas", RateTextTone::lively},
        {60, profile("A", 120, 120), "Running at 60 Hz · up to 120 Hz", "A 60 Hz · hasta 120 Hz", RateTextTone::lively},
        {-1, profile("A", 120, 120), "Running at 120 Hz", "A 120 Hz", RateTextTone::lively},
        {-1, profile("A", 60, 60), "60 Hz max · runs at 60 Hz", "Máx. 60 Hz · va a 60 Hz", RateTextTone::lively},
    };
    // Both languages are checked against the same profile, and the tone takes no language, so a
    // translation cannot change it.
    for (const Row& row : rows) {
        EXPECT_EQ(screenRateText(row.p, row.screen, false), row.english);
        EXPECT_EQ(screenRateText(row.p, row.screen, true), row.spanish);
        EXPECT_EQ(rateTextTone(row.p, row.screen), row.tone) << row.english;
    }
    // A rate below 24 counts as 24; a best rate below the current one as the current one.
    EXPECT_EQ(screenRateText(0, profile("A", 10, 5), false), "24 Hz max");
}

// The notice has three forms: no text when there is nothing to explain, a sentence about a single
// screen, and a list when several screens differ.
TEST(RefreshRateTextsTest, TheNoticeSentences) {
    // No screens, a request of 0, and a request the screen can meet each give no notice.
    EXPECT_EQ(refreshRateText({}, 120, false), std::nullopt);
    EXPECT_EQ(refreshRateText({profile("Studio", 120, 120)}, 0, false), std::nullopt);
    EXPECT_EQ(refreshRateText({profile("Studio", 120, 120)}, 60, false), std::nullopt);
    // The sentence depends on why 120 is not reached. A best rate of 120 with 60 set points to the
    // display settings, a best rate of 60 is a limit of the screen, and the power saver flag takes
    // precedence over the settings wording.
    EXPECT_EQ(refreshRateText({profile("Studio", 60, 120)}, 120, false),
              "120 Hz is selected, and Studio is set to 60 Hz in the desktop's display settings (supports up to 120 Hz; "
              "running automatically at 60 Hz).");
    EXPECT_EQ(refreshRateText({profile("Studio", 60, 60)}, 120, false),
              "120 Hz is selected, and Studio is limited to 60 Hz. Nokto runs it automatically at its best (60 Hz).");
    EXPECT_EQ(refreshRateText({profile("Studio", 60, 60)}, 120, true),
              "Elegiste 120 Hz y Studio está limitada a 60 Hz. Nokto la ejecuta automáticamente a su máximo (60 Hz).");
    EXPECT_EQ(refreshRateText({profile("Studio", 60, 120, true)}, 120, false),
              "120 Hz is selected, and Studio is capped at 60 Hz while the power saver is on (running automatically at "
              "60 Hz).");
    // With two screens the list names Fast as well, although it reaches 120 Hz; only the capped
    // screen gets an explanation.
    EXPECT_EQ(refreshRateText({profile("Fast", 120, 120), profile("Slow", 60, 60)}, 120, false),
              "Automatic per-screen refresh for 120 Hz: Fast: 120 Hz · Slow: limited to 60 Hz (runs automatically at "
              "60 Hz)");
    EXPECT_EQ(refreshRateText({profile("Fast", 120, 120), profile("Slow", 60, 60)}, 120, true),
              "Frecuencia automática por pantalla para 120 Hz: Fast: 120 Hz · Slow: limitada a 60 Hz (va "
              "automáticamente a 60 Hz)");
    // A request of -1 has no target to fall short of, so the list gives plain rates without
    // "limited to".
    EXPECT_EQ(refreshRateText({profile("Fast", 120, 120), profile("Slow", 60, 60)}, -1, false),
              "Automatic per-screen refresh: Fast: 120 Hz · Slow: 60 Hz");
    // Two screens at the same rate, both at their best, leave nothing to tell.
    EXPECT_EQ(refreshRateText({profile("A", 60, 60), profile("B", 60, 60)}, -1, false), std::nullopt);
    EXPECT_EQ(refreshRateText({profile("Studio", 60, 120)}, -1, false),
              "Studio is set to 60 Hz in the desktop's display settings (supports up to 120 Hz).");
    // The sentence above still mentions the 60 Hz setting, but -1 asks for no particular rate, so
    // the screen does not count as capped.
    EXPECT_FALSE(rateCapped(-1, profile("Studio", 60, 120)));
}

// The title counts screens in the ready and permission states, with a singular for one, while
// black and paused ignore the count. A region suffix such as es_MX still selects Spanish.
TEST(HeroTextsTest, TitlesAndSubtitlesPerState) {
    EXPECT_EQ(heroStatusTitle(HeroState::ready, 2, "en"), "Protecting 2 screens");
    EXPECT_EQ(heroStatusTitle(HeroState::permission, 1, "en"), "Protecting 1 screen");
    EXPECT_EQ(heroStatusTitle(HeroState::ready, 1, "es_MX"), "Protegiendo 1 pantalla");
    EXPECT_EQ(heroStatusTitle(HeroState::ready, 3, "es"), "Protegiendo 3 pantallas");
    EXPECT_EQ(heroStatusTitle(HeroState::ready, 0, "en"), "No screen chosen");
    EXPECT_EQ(heroStatusTitle(HeroState::black, 2, "en"), "Resting");
    EXPECT_EQ(heroStatusTitle(HeroState::paused, 2, "en"), "Paused");

    // One facts object is changed step by step below, so fields set earlier stay set and show
    // which states leave them out.
    HeroSubtitleFacts facts;
    EXPECT_EQ(heroSubtitle(facts, "en"),
              "Black out after 5 minutes without mouse or keyboard.\nThe video you're watching stays lit.");
    facts.focusPausedNotice = "Work Focus is paused.";
    EXPECT_EQ(heroSubtitle(facts, "en"), "Black out after 5 minutes without mouse or keyboard.\nThe video you're "
                                         "watching stays lit.\nWork Focus is paused.");
    // The focus notice set above is still there but does not appear while black. The order is
    // resting line, wake guidance, then the video lines.
    facts.hero = HeroState::black;
    facts.wakeGuidance = "Move the mouse.";
    facts.videoMissing = true;
    facts.videoPageLit = true;
    EXPECT_EQ(heroSubtitle(facts, "en"), "Your chosen screens are resting.\nMove the mouse.\nVideo not found: its page "
                                         "stays lit. The tabs and address bar go dark.");
    // The missing permission replaces the whole subtitle, so the guidance and video facts still
    // set do not show.
    facts.hero = HeroState::permission;
    EXPECT_EQ(heroSubtitle(facts, "en"), "Needs Accessibility to find where the video sits on screen.");
    facts.hero = HeroState::paused;
    facts.enabled = false;
    // Zero and negative end times both mean a pause without an end, so no clock time is shown.
    facts.pausedUntil = 0;
    EXPECT_EQ(heroSubtitle(facts, "en"), "Paused until you resume. Nothing goes black until then.");
    facts.pausedUntil = -20;
    EXPECT_EQ(heroSubtitle(facts, "en"), "Paused until you resume. Nothing goes black until then.");
    facts.enabled = true; // a pause being lifted reads open-ended
    facts.pausedUntil = 1e9;
    EXPECT_EQ(heroSubtitle(facts, "en"), "Paused until you resume. Nothing goes black until then.");
}

// When several mode flags are set, work comes before follow and follow before custom; with none
// set the mode is Away.
TEST(ModeChoiceTest, ShownModeFilmAndSentence) {
    struct Case {
        ModeFacts facts;
        ShownMode mode;
        ModeFilmKind film;
    };
    // The last two flags work in opposite directions. With follow, a true fourth flag picks the
    // plain film and false the click film; with custom, a true fifth flag picks the click film.
    const Case cases[] = {
        {{false, false, false, false, false}, ShownMode::away, ModeFilmKind::core},
        {{false, true, true, false, false}, ShownMode::follow, ModeFilmKind::followClick},
        {{false, true, false, true, false}, ShownMode::follow, ModeFilmKind::follow},
        {{false, false, true, false, true}, ShownMode::custom, ModeFilmKind::customClick},
        {{false, false, true, false, false}, ShownMode::custom, ModeFilmKind::custom},
        {{true, true, true, false, false}, ShownMode::work, ModeFilmKind::work},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownMode(c.facts), c.mode);
        EXPECT_EQ(shownModeFilm(c.facts), c.film);
    }
    EXPECT_EQ(modeExplanation({false, false, true, false, true}),
              "Custom: choose Keep or Vanish for an app or one window. Vanished windows keep running. Click a vanished "
              "window to reveal it temporarily; that first click only reveals it. Click again to use it. It starts going "
              "dark 1.5 seconds after the pointer leaves; return during the fade to keep it visible. Press Esc three "
              "times quickly to see everything, or click Wake now.");
    EXPECT_EQ(modeExplanation({}), "Your chosen screens go dark after the time below. Move the mouse or type on a "
                                   "covered screen to wake Away mode.");
}

// Decides whether the film fits beside the text, and how wide it then is. The film takes 42% of
// the usable width up to 272, and the side-by-side form needs at least 560 usable.
TEST(ModeChoiceTest, ExplainerLayoutByWidth) {
    struct Case {
        double width;
        bool films, compact;
        bool wide;
        double film;
    };
    // At 600 the whole width is usable: 0.42 * 600 = 252. From 700 on 211 is taken off first, so
    // 770 leaves 559 and stays narrow, while 771 leaves 560 and is wide. Compact takes off just
    // 61, so 700 leaves 639. At 1000, 0.42 * 789 is about 331 and is cut to 272.
    const Case cases[] = {
        {600, true, false, true, 252},     {700, true, false, false, 0},   {780, true, false, true, 0.42 * 569},
        {559, true, false, false, 0},      {560, true, false, true, 235.2}, {770, true, false, false, 0},
        {771, true, false, true, 0.42 * 560}, {700, true, true, true, 0.42 * 639}, {900, false, false, false, 0},
        {1000, true, false, true, 272},    {519, true, false, false, 0},
    };
    for (const Case& c : cases) {
        const ExplainerLayout layout = explainerLayout(c.width, c.films, true, c.compact);
        EXPECT_EQ(layout.wide, c.wide) << c.width;
        // The expected widths are products of decimal fractions, so they are compared with a small
        // tolerance rather than exactly.
        EXPECT_NEAR(layout.filmWidth, c.film, 1e-9) << c.width;
    }
}

// Raw step numbers run from 0 to 9. Numbers outside that range give no step instead of being
// clamped to the nearest one.
TEST(GuidedTourTextsTest, StepsTitlesAndLanguages) {
    EXPECT_EQ(tourStepFromRaw(10), std::nullopt);
    EXPECT_EQ(tourStepFromRaw(-1), std::nullopt);
    EXPECT_EQ(tourStepFromRaw(9), GuidedTourStep::finish);
    int optional = 0;
    // The result is dereferenced without a test, so each number below tourStepCount has to map to
    // a step.
    for (int raw = 0; raw < tourStepCount; ++raw)
        optional += isOptional(*tourStepFromRaw(raw)) ? 1 : 0;
    EXPECT_EQ(optional, 2);
    EXPECT_TRUE(isOptional(GuidedTourStep::video));
    EXPECT_EQ(tourTitle(GuidedTourStep::screens, "en"), "Choose your screens");
    EXPECT_EQ(tourTitle(GuidedTourStep::screens, "es-MX"), "Elige tus pantallas");
    // The language code is matched without regard to case, and a language without its own texts,
    // such as fr, falls back to English.
    EXPECT_EQ(tourTitle(GuidedTourStep::screens, "ES"), "Elige tus pantallas");
    EXPECT_EQ(tourTitle(GuidedTourStep::finish, "fr"), "Come back any time");
    EXPECT_EQ(tourBody(GuidedTourStep::custom, "es"),
              "Pulsa Elegir en pantalla para marcar una ventana Mantener u Ocultar. Es opcional.");
}

} // namespace
} // anonymous namespace
} // namespace nokto
