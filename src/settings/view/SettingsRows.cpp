// The shared setting rows: the chip block, the darkness and browser-bar rows, the smoothness picker, the video
// extras, the screen rows and the Esc ×3 switch.
#include "settings/DisplayRefreshProfiles.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "films/PreviewPlayback.h"
#include "platform/Screens.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsWindow.h"
#include "settings/Smoothness.h"
#include "settings/view/SettingsPages.h"
#include "ui/Chips.h"
#include "ui/Divider1.h"
#include "ui/KitText.h"
#include "ui/LiveSmoothnessWitness.h"
#include "ui/Localizable.h"
#include "ui/NavRow.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/Row.h"
#include "ui/Switch.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Built once, on the first call, and shared after that. chipBlock takes its stops by value, so
// each row moves from its own copy and this list stays whole. The first number of a stop is what
// gets written to the shade setting when its chip is picked.
const std::vector<ValueStop>& styleStops() {
    static const std::vector<ValueStop> stops = {{1.0, "Black"}, {0.75, "Dim 75%"}, {0.5, "Dim 50%"}};
    return stops;
}

// These numbers are the stored values, not always rates: 30 Hz is kept as 0 and "Best for the
// screen" as -1. Code that reads the setting must not take it as a plain frame count.
const std::vector<ValueStop>& smoothnessStops() {
    static const std::vector<ValueStop> stops = {{0, "30 Hz"}, {60, "60 Hz"}, {120, "120 Hz"}, {-1, "Best for the screen"}};
    return stops;
}

// The values are positions in streamLayoutRaw, so the two lists must keep the same order. Value 1,
// "Video + chat", is stored as "videoChat".
const std::vector<ValueStop>& streamLayoutStops() {
    static const std::vector<ValueStop> stops = {{0, "Video only"}, {1, "Video + chat"}, {2, "Whole window"}};
    return stops;
}

// 0 stands for no time limit, and it is also what videoExtrasGroup falls back to when no length is
// stored.
const std::vector<ValueStop>& stopAfterStops() {
    static const std::vector<ValueStop> stops = {{0, "Until I stop"}, {25, "25 min"}, {50, "50 min"}, {90, "90 min"}};
    return stops;
}

// The setting keeps these words rather than the chip's number. Changing a word would make layouts
// already stored under it read back as "Video only".
constexpr const char* streamLayoutRaw[] = {"video", "videoChat", "whole"};

// Turns the stored word back into a chip value: "whole" gives 2. An empty or unknown word gives 0,
// the first chip. The bound 3 has to match the length of streamLayoutRaw, as does the clamp where
// the choice is written.
double streamLayoutValue(const std::string& stored) {
    for (int i = 0; i < 3; ++i)
        if (stored == streamLayoutRaw[i])
            return i;
    return 0;
}

} // namespace

// The same binding goes to both the switch and the row around it, so both work on one setting. The
// switch is made without a parent and handed to the row.
QWidget* SettingsPages::switchRow(const QString& title, std::optional<QString> detail, bool divider,
                                  Binding<bool> on, QWidget* parent) {
    auto* control = new Switch(title, on);
    return new Row(title, Row::Options{std::move(detail), divider, false, on, {}}, control, parent);
}

// The value is a snapshot taken when the block is built: nothing here reads the setting again, so
// a change made elsewhere shows only once the block is rebuilt. Storing a choice is wholly up to
// the caller's pick.
QWidget* SettingsPages::chipBlock(const QString& title, const QString& description, std::vector<ValueStop> stops,
                                  double value, std::function<void(double)> pick, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = column(block, 10);
    layout->setContentsMargins(px(16), px(14), px(16), px(14));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(px(3));
    texts->addWidget(new KitText(localizable(title), 14, QFont::Normal, NightPalette::text(), block));
    texts->addWidget(text(localizable(description), 12, true, NightPalette::textSecondary(), block));
    layout->addLayout(texts);
    layout->addWidget(new Chips(title, std::move(stops), value, std::move(pick), block));
    return block;
}

QWidget* SettingsPages::dimStyleRow(QWidget* parent) {
    // A reference to the context's store, not a copy. The callback below captures it and runs long
    // after this method has returned, so the store must outlive the row.
    Defaults& defaults = m_context.defaults;
    return chipBlock("Style",
                     "In every mode. Black protects OLED best. Dim keeps the rest in view and protects it less. Custom "
                     "Vanish choices stay black until revealed.",
                     styleStops(), settings::workFocusShade.read(defaults),
                     [&defaults](double value) { settings::workFocusShade.write(defaults, value); }, parent);
}

QWidget* SettingsPages::restBrowserBarsRow(QWidget* parent) {
    return switchRow("Rest the browser bars",
                     QString("Dim tabs, the address bar, and bookmarks so only the webpage stays lit. Point at them to "
                             "bring them back."),
                     false, binding(settings::restBrowserBars), parent);
}

// The notice flag changes only the icon and colours of the readout line. Whether that line appears
// at all depends on smoothnessReadout returning text.
QWidget* SettingsPages::smoothnessPicker(const std::vector<DisplayRefreshProfile>& profiles, bool notice,
                                         QWidget* parent) {
    Defaults& defaults = m_context.defaults;
    SettingsModel& model = m_context.model;
    // Read once, so the selected chip, the readout and the witness below all describe the same
    // choice.
    const int frameRate = int(settings::frameRate.read(defaults));
    auto* block = new QWidget(parent);
    auto* layout = column(block, 0);
    layout->addWidget(chipBlock("Smoothness",
                                "How smoothly effects and this window move. Higher looks smoother and uses a little "
                                "more power; 120 Hz needs a 120 Hz screen.",
                                smoothnessStops(), double(frameRate),
                                [&defaults, &model = m_context.model](double value) {
                                    // The chips deal in doubles, but this setting is kept as a
                                    // whole number: 60.0 is stored as 60 and -1.0 as -1. The cast
                                    // cuts off fractions, so the stops have to stay whole. The
                                    // store comes before the preview, which is meant to show the
                                    // new choice.
                                    defaults.set(std::string(settings::frameRate.key()), Value(std::int64_t(value)));
                                    // The new smoothness shows on the current effect at once.
                                    model.previews().playEffectPreview(settings::wakeEffect.read(defaults),
                                                                       PreviewStart::manual,
                                                                       settings::effectSeconds.read(defaults));
                                },
                                block));
    // With no readout there is no line, and the witness follows the chips directly.
    if (const std::optional<std::string> readout = smoothnessReadout(profiles, frameRate, spanish())) {
        auto* line = new QWidget(block);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(px(16), 0, px(16), px(10));
        row->setSpacing(px(6));
        // ℹ rather than the circled ⓘ, which the common fonts lack (it drew as an empty box).
        auto* icon = new KitText(notice ? QStringLiteral("ℹ") : QStringLiteral("▭"), 11.5, QFont::Normal,
                                 notice ? NightPalette::amber() : NightPalette::withOpacity(NightPalette::accent(), 0.85),
                                 line);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* words = new KitText(QString::fromStdString(*readout), 11.5, QFont::Normal,
                                  notice ? NightPalette::withOpacity(NightPalette::text(), 0.88) : NightPalette::textTertiary(),
                                  line);
        // The sentence may run over several lines. The stretch gives it the width left beside the
        // icon, which is held at the top to stay level with the first line.
        words->setFit(KitText::Fit::wrap);
        row->addWidget(words, 1);
        line->setObjectName("smoothness.displays.readout");
        layout->addWidget(line);
    }
    const std::vector<ScreenInfo> screens = m_context.screens.screens();
    // Stays 0 when no screen is listed. Rates are rounded, not cut, so a 59.94 Hz screen counts as
    // 60 instead of 59.
    int highest = 0;
    for (const ScreenInfo& screen : screens)
        highest = std::max(highest, int(std::lround(screen.refreshRate)));
    const int windowScreen = m_context.window.hostScreenMaxFPS();
    // A rate of 0 from the window is also passed on as a flag of its own, together with the
    // highest rate among the connected screens.
    const int fps = settingsMotionFPS(frameRate, windowScreen, windowScreen == 0, highest);
    // Both must hold: the films setting is on and the model is shown. It is worked out at build
    // time, so a later change needs a new picker.
    const bool running = settings::settingsFilms.read(defaults) && model.shown;
    layout->addWidget(padded(new LiveSmoothnessWitness(fps, running), 16, 0, 16, 14, block));
    return block;
}

QWidget* SettingsPages::smoothnessRow(QWidget* parent) {
    const std::vector<DisplayRefreshProfile> profiles = currentScreens();
    // Judged from the same screen list that the picker gets, so the notice colours and the readout
    // text agree.
    const bool notice = smoothnessNotice(profiles, int(settings::frameRate.read(m_context.defaults)));
    return smoothnessPicker(profiles, notice, parent);
}

// The group ends in one of two ways: with the "Stop after" chips, or with a row about Only the
// video, never both.
QWidget* SettingsPages::videoExtrasGroup(bool withStopAfter, QWidget* parent) {
    Defaults& defaults = m_context.defaults;
    auto* group = new QWidget(parent);
    auto* layout = column(group, 0);
    layout->addWidget(switchRow("All floating videos",
                                QString("Keep Picture-in-Picture and pop-out videos bright while you work in another app."),
                                true, binding(settings::allFloating), group));
    layout->addWidget(chipBlock(
        "Stream layout",
        "Requires Only the video. Video + chat works on TikTok LIVE and Kick; elsewhere, or if chat is closed, only the "
        "video stays lit. Choosing a layout turns Only the video on.",
        streamLayoutStops(), streamLayoutValue(settings::streamLayout.read(defaults)),
        [&defaults](double value) {
            // Keeps the array index in range whatever number arrives: 1.0 gives 1 and "videoChat",
            // while 3.0 would be held at 2.
            const int index = std::clamp(int(std::lround(value)), 0, 2);
            defaults.set(std::string(settings::streamLayout.key()), Value(std::string(streamLayoutRaw[index])));
            // Every pick turns this on, even when the layout chosen was already the stored one.
            settings::videoOnly.write(defaults, true);
        },
        group));
    if (withStopAfter) {
        layout->addWidget(chipBlock("Stop after",
                                    "Work Focus only, counted from its start. Changes apply now; then the black lifts by "
                                    "itself.",
                                    stopAfterStops(), double(settings::workFocusMinutes.stored(defaults).value_or(0)),
                                    [&defaults](double value) {
                                        defaults.set(std::string(settings::workFocusMinutes.key()), Value(std::int64_t(std::lround(value))));
                                    },
                                    group));
        return group;
    }
    // Uses the effective state, and one reading picks both the button and the sentence, so they
    // can't contradict each other. When off, the button enables the setting; when on, it only
    // leads to the page about what stays lit.
    const bool on = effectiveVideoOnly(defaults);
    PillButton* button =
        on ? new PillButton("What stays lit", false, true, [this] { openPage(Page::lit); })
           : new PillButton("Enable Only the video", false, true, [&defaults] { settings::videoOnly.write(defaults, true); });
    layout->addWidget(new Row("Only the video",
                              Row::Options{on ? QString("On. Stream layout applies to the video window.")
                                              : QString("Off. The whole window stays lit until you enable it."),
                                           false, false, std::nullopt, {}},
                              button, group));
    return group;
}

// The caller decides on the divider, since only it knows whether another row follows, as in
// screensGroup.
QWidget* SettingsPages::centerVideoRow(bool divider, QWidget* parent) {
    return switchRow("Center the video",
                     QString("Slides the video to the middle of the main screen, and back when you return. In every mode."),
                     divider, binding(settings::centerVideo), parent);
}

QWidget* SettingsPages::screensGroup(QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* layout = column(group, 0);
    QWidget* center = centerVideoRow(true, group);
    center->setObjectName("more.centerVideo");
    layout->addWidget(center);
    // Changes no setting itself; it only opens the home page, where the screens are picked.
    layout->addWidget(new NavRow("2 or more screens", "Pick them on the first screen", false,
                                 [this] { openPage(Page::home); }, group));
    return group;
}

// No callback is needed here: the switch works on the stored setting through its binding.
QWidget* SettingsPages::escOpensSettingsRow(QWidget* parent) {
    return switchRow("Open Settings on Esc ×3",
                     QString("On by default. Opens Settings right after Esc three times exits a blackout."), false,
                     binding(settings::openSettingsOnEscExit), parent);
}

} // namespace nokto
