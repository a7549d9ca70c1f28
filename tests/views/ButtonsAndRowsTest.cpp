/*
 * Drives the small controls with synthetic pointer events and checks them by three kinds of
 * evidence: the ordered list of callbacks, the size hints and single rendered pixels. The
 * fixture's host carries the environment that its child controls read, so a test changes motion,
 * contrast or compactness there and looks at the control again. Activity and actions go to the
 * same list, which makes their order and number part of each comparison.
 */
#include "views/TextFitCheck.h"
#include "views/ViewTestSupport.h"

#include "backends/sim/SimRunLoop.h"
#include "common/Localization.h"
#include "ui/AppChip.h"
#include "ui/ChoiceCard.h"
#include "ui/EarlyBadge.h"
#include "ui/KitText.h"
#include "ui/NavRow.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/Row.h"
#include "ui/SettingsButton.h"
#include "ui/Switch.h"
#include "ui/ToolbarLink.h"

#include <QDir>
#include <QLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nokto {
namespace {
namespace buttons_and_rows_test {

using namespace viewtest;

// Puts the host's activity callback and the named actions into one list. A comparison with
// {"activity", "action"} thus fails on a missing call, a doubled one or the wrong order.
struct ButtonsFixture : ::testing::Test {
    ButtonsFixture() {
        application();
        setEnvironment(host, [this](EnvironmentOverrides& o) { o.recordActivity = [this] { calls.push_back("activity"); }; });
    }
    std::function<void()> act(const std::string& name) {
        return [this, name] { calls.push_back(name); };
    }

    // Must stay above the host. Members are built in declaration order before the constructor's
    // body runs, and Qt needs its application object before the first widget exists, so the call
    // in the body would come too late for the host.
    ApplicationFirst first;
    QWidget host;
    std::vector<std::string> calls;
};

TEST_F(ButtonsFixture, AButtonRecordsActivityOnceThenActsOnce) {
    // A local child of the host is destroyed before the fixture is, and Qt then takes it out of
    // the host's children, so it is not deleted twice.
    SettingsButton button(act("action"), &host);
    button.setLabel(new KitText("Open", 13, QFont::Normal, Qt::white));
    button.resize(80, 30);
    click(button, {40, 15});
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "action"}));
}

TEST_F(ButtonsFixture, ADisabledPillNeitherRecordsNorActsAndDrawsAtFortyPercent) {
    PillButton pill("Black out", true, false, act("action"), &host);
    pill.resize(pill.sizeHint());
    // Five sixths of the way across, beside the label, so the pixel shows the capsule's fill: a
    // width of 120 gives 60 + 40 = 100.
    const QPoint middle(pill.width() / 2 + pill.width() / 3, pill.height() / 2);
    const QColor enabled = renderOver(pill).pixelColor(middle);
    EXPECT_TRUE(near(enabled, 244, 245, 247, 3)) << "primary: the paper capsule";
    pill.setEnabled(false);
    click(pill, middle);
    // Accessibility presses do not come through the mouse events, so the disabled state has to
    // stop both paths.
    pill.accessiblePress();
    EXPECT_TRUE(calls.empty());
    // Over black, forty percent opacity leaves 0.4 * 244 = 97.6 of the red channel.
    EXPECT_NEAR(renderOver(pill).pixelColor(middle).red(), 0.4 * 244, 3);
}

TEST_F(ButtonsFixture, PressStyleShrinksThePressedFaceUnlessMotionIsReduced) {
    // With a simulated clock the animation moves when the test advances it, so no real time has to
    // pass.
    SimRunLoop clock;
    setEnvironment(host, [&clock](EnvironmentOverrides& o) { o.clock = &clock; });
    PillButton pill("Black out", true, false, act("action"), &host);
    pill.resize(pill.sizeHint());
    const QPointF middle(pill.width() / 2.0, pill.height() / 2.0);
    // A scale of 0.97 draws each end in by 1.5 percent of the width. At a width of 100 that is 1.5
    // points, so the column at x = 1 is partly uncovered and darkens.
    const QPoint edge(1, pill.height() / 2);
    EXPECT_GT(renderOver(pill).pixelColor(edge).red(), 150);
    press(pill, middle);
    clock.advanceBy(0.2);
    EXPECT_LT(renderOver(pill).pixelColor(edge).red(), 120) << "scaled to 0.97 about the centre";
    release(pill, middle);
    clock.advanceBy(0.2);
    EXPECT_GT(renderOver(pill).pixelColor(edge).red(), 150);
    setEnvironment(host, [](EnvironmentOverrides& o) { o.reduceMotion = true; });
    // Same press and same wait as above, so the environment is what makes the edge stay bright.
    press(pill, middle);
    clock.advanceBy(0.2);
    EXPECT_GT(renderOver(pill).pixelColor(edge).red(), 150) << "Reduce Motion keeps the size";
}

TEST_F(ButtonsFixture, AToolbarLinkBrightensUnderThePointerAndActsOnAClickBetweenLetters) {
    ToolbarLink link("Show log", act("action"), &host);
    link.resize(link.sizeHint());
    EXPECT_EQ(link.height(), 28);
    hover(link, {5, 5});
    EXPECT_TRUE(link.isHovered());
    // Two points below the top edge there is no letter to hit: the whole rectangle has to take the
    // click, not just the drawn text.
    click(link, {double(link.width()) / 2, 2});
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "action"}));
}

TEST_F(ButtonsFixture, AChoiceCardActsAlsoWhenSelectedAndIsAtLeastItsHeight) {
    ChoiceCard card(true, 120, act("action"), new KitText("Follow", 14, QFont::Normal, Qt::white), &host);
    EXPECT_EQ(card.sizeHint().height(), 120);
    auto* content = new KitText("Follow", 14, QFont::Normal, Qt::white);
    // Without a minimum height the card takes its content's height plus 28 points, so a 17-point
    // text gives 45.
    ChoiceCard free(false, std::nullopt, act("other"), content, &host);
    EXPECT_EQ(free.sizeHint().height(), content->sizeHint().height() + 28);
    card.resize(200, 120);
    click(card, {100, 60});
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "action"}));
    EXPECT_TRUE(card.accessibleSelected());
    setEnvironment(host, [](EnvironmentOverrides& o) { o.plain = true; });
    free.resize(200, 80);
    // The two backdrops are chosen against the expected colour. Black over white proves that the
    // face is really painted, and white over black proves the same for the border; with the
    // backdrops swapped, an unpainted card would pass.
    EXPECT_TRUE(near(renderOver(free, Qt::white).pixelColor(100, 60), 0, 0, 0, 0)) << "plain, unselected: pure black";
    EXPECT_TRUE(near(renderOver(free, Qt::black).pixelColor(100, 0), 255, 255, 255, 3)) << "with a white border";
}

TEST_F(ButtonsFixture, ANavRowActsAndDrawsItsDividerOnlyWhenAsked) {
    NavRow with("Shortcuts", "3 set", true, act("action"), &host);
    NavRow without("Shortcuts", "3 set", false, act("other"), &host);
    // The divider adds one point to the 46 of the row itself, so it lies at y = 46, the last line
    // of a row 47 high. The pixels below are read there, at x = 200 on the line and at x = 8
    // inside its inset.
    EXPECT_EQ(with.sizeHint().height(), 47);
    EXPECT_EQ(without.sizeHint().height(), 46);
    with.resize(300, 47);
    EXPECT_GT(renderOver(with).pixelColor(200, 46).red(), 10) << "the hairline after the row";
    EXPECT_EQ(renderOver(with).pixelColor(8, 46).red(), 0) << "inset by 16 points";
    click(with, {150, 20});
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "action"}));
}

// Clicks the text part and not the switch, since the row itself forwards such a click. A soon row
// records activity and calls its own action, leaving the value alone; a dimmed row does neither.
TEST_F(ButtonsFixture, ARowFlipsItsSettingFromItsTextUnlessDimmedOrSoon) {
    struct Case {
        const char* name;
        bool dimmed;
        bool soon;
        std::vector<std::string> expected;
        bool flipped;
    };
    const Case cases[] = {
        {"available", false, false, {"activity"}, true},
        {"dimmed", true, false, {}, false},
        {"soon", false, true, {"activity", "soon"}, false},
    };
    for (const Case& c : cases) {
        calls.clear();
        bool value = false;
        Binding<bool> toggle{[&value] { return value; }, [&value](bool v) { value = v; }};
        Row::Options options{QString("Explains it."), true, c.dimmed, toggle, {}};
        // Left unset in the other cases, because the presence of this callback is what marks a row
        // as soon.
        if (c.soon)
            options.soon = act("soon");
        auto* control = new Switch("Wake on sound", toggle);
        Row row("Wake on sound", options, control, &host);
        row.resize(400, row.sizeHint().height());
        row.show();
        // Layouts are normally applied when events are processed. Forcing it here gives the text
        // part its final geometry before the click point is computed.
        row.layout()->activate();
        // The geometry is relative to the text part's parent, so the parent's position is added to
        // get row coordinates. This holds while that parent is a direct child of the row.
        const QPoint text = row.textPart()->geometry().center() + row.textPart()->parentWidget()->pos();
        // Finds the widget that would receive a real click at this point, which may be a child of
        // the text part. With none there, no click is sent and the list stays empty.
        QWidget* target = row.childAt(text);
        if (target)
            click(*target, target->mapFrom(&row, QPointF(text)));
        EXPECT_EQ(calls, c.expected) << c.name;
        EXPECT_EQ(value, c.flipped) << c.name;
        EXPECT_GE(row.sizeHint().height(), 58) << c.name;
        row.hide();
    }
}

TEST_F(ButtonsFixture, CompactRowsStackTheControlBelowTheText) {
    bool value = false;
    Binding<bool> toggle{[&value] { return value; }, [&value](bool v) { value = v; }};
    Row row("Wake on sound", Row::Options{}, new Switch("Wake on sound", toggle), &host);
    const int wide = row.sizeHint().height();
    EXPECT_GE(wide, 46);
    setEnvironment(host, [](EnvironmentOverrides& o) { o.compact = true; });
    const int title = KitText("Wake on sound", 14, QFont::Normal, Qt::white).sizeHint().height();
    // The fixed parts make 58 points, so a title 17 high asks for at least 75.
    EXPECT_GE(row.sizeHint().height(), 12 + title + 10 + 24 + 12) << "text, 10, control, and 12 above and below";
    EXPECT_GT(row.sizeHint().height(), wide);
}

TEST_F(ButtonsFixture, AnAppChipElidesTheMiddleAndItsRemoveButtonIsTwentyFourSquare) {
    AppChip chip("A very long application name that goes on", {}, act("remove"), &host);
    chip.resize(160, 28);
    EXPECT_EQ(chip.removeButton()->size(), QSize(24, 24));
    // The chip is too narrow for the name, yet the button's spoken name keeps it whole: eliding
    // affects the drawing alone.
    EXPECT_EQ(chip.removeButton()->accessibleName(), QStringLiteral("Remove A very long application name that goes on"));
    // Close to the corner, to show that the full square takes the click and not just the drawn
    // mark.
    click(*chip.removeButton(), {3, 3});
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "remove"}));
}

// Both kinds in the UI language (run once in English and once in Spanish, a test entry of its own): the text
// whole, 10-point semibold in its colour, 6 points on either side, 17 points high, a capsule outline at half the
// colour's opacity, and never narrowed. The pictures are kept under the build folder ("early-badges").
TEST_F(ButtonsFixture, EarlyBadgesInTheirKindsAndTheUILanguage) {
    const std::string language = isSpanish(uiLanguageCode()) ? "es" : "en";
    struct Case {
        EarlyBadge::Kind kind;
        const char* name;
        const char* english;
        QColor colour;
    };
    const Case cases[] = {{EarlyBadge::Kind::beta, "beta", "Beta", NightPalette::accent()},
                          {EarlyBadge::Kind::soon, "soon", "Coming soon", NightPalette::textSecondary()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget holder;
        // Lets the holder be shown, and so laid out, without a window appearing on the screen.
        holder.setAttribute(Qt::WA_DontShowOnScreen);
        holder.resize(200, 40);
        auto& badge = *new EarlyBadge(c.kind, &holder);
        const QString text = QString::fromStdString(localized(c.english, uiLanguageCode()));
        const double textWidth = QFontMetricsF(nightFont(10, QFont::DemiBold)).horizontalAdvance(text);
        // Rounded up so that a fractional text width is not cut: 21.3 + 12 = 33.3 gives 34.
        EXPECT_EQ(badge.sizeHint(), QSize(int(std::ceil(textWidth + 12)), 17));
        EXPECT_EQ(badge.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed) << "never narrowed";
        badge.setGeometry(QRect(QPoint(10, 10), badge.sizeHint()));
        holder.show();
        const TreeLook look = lookOver(holder, [](const QWidget&) { return false; });
        for (const CutFault& fault : look.faults)
            ADD_FAILURE() << describe(fault).toStdString();
        // Stops the test here on a wrong count, because front() on an empty list is undefined.
        ASSERT_EQ(look.texts.size(), 1u);
        EXPECT_EQ(look.texts.front().lines, QStringList{text});

        const QImage image = renderOver(badge);
        // The pictures are for looking at. The results of creating the folder and saving are not
        // checked, so a failure there does not fail the test.
        QDir().mkpath(QString(NOKTO_TEST_BINARY_DIR) + "/early-badges");
        image.save(QString(NOKTO_TEST_BINARY_DIR) + "/early-badges/" + QString::fromStdString(language) + "-" + c.name +
                   ".png");
        // The brightest letter pixel takes the kind's colour; the outline, at the middle of the top edge, half of it.
        QColor brightest(Qt::black);
        // Leaves out the 6-point margins at the sides. The outline's top and bottom lines are
        // still scanned, but at half opacity they are dimmer than the letters and cannot win.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 6; x < image.width() - 6; ++x)
                if (qGray(image.pixel(x, y)) > qGray(brightest.rgb()))
                    brightest = image.pixelColor(x, y);
        // The colour's own alpha multiplies the drawn opacity: alpha 0.6 at opacity 0.5 gives 0.3.
        // The tolerance of 12 leaves room for antialiased edges.
        const auto seen = [&c](const QColor& pixel, double opacity) {
            const double a = c.colour.alphaF() * opacity;
            return near(pixel, over(a, c.colour.red()), over(a, c.colour.green()), over(a, c.colour.blue()), 12);
        };
        EXPECT_TRUE(seen(brightest, 1)) << brightest.name().toStdString();
        const QColor outline = image.pixelColor(image.width() / 2, 0);
        EXPECT_TRUE(seen(outline, 0.5)) << outline.name().toStdString();
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
