/*
 * Shows the interface components outside the program, as pictures and in a live window. A table
 * pairs each name with a factory; makeHost() puts one component on a backdrop and forces one state
 * on it, and writeRenders() grabs every pairing into a PNG before adding the hero and film
 * pictures. The live window instead holds a few working components that print their changes to
 * standard output, where reportTargets() also prints their screen positions, so another process
 * can drive the window and read what happened.
 */
#include "gallery/Gallery.h"

#include "gallery/FilmGallery.h"
#include "gallery/HeroGallery.h"

#include "ui/AppChip.h"
#include "ui/ChipButton.h"
#include "ui/Chips.h"
#include "ui/ChoiceCard.h"
#include "ui/Divider1.h"
#include "ui/EarlyBadge.h"
#include "ui/FerroMicroRuler.h"
#include "ui/FerroTickRuler.h"
#include "ui/KitText.h"
#include "ui/LiveSmoothnessWitness.h"
#include "ui/NavRow.h"
#include "ui/NightCard.h"
#include "ui/NightPalette.h"
#include "ui/NoktoMark.h"
#include "ui/PillButton.h"
#include "ui/Row.h"
#include "ui/SectionLabel.h"
#include "ui/Switch.h"
#include "ui/ToolbarLink.h"
#include "ui/TourDimming.h"
#include "ui/ViewEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QHoverEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace nokto {

namespace {

// The night backdrop behind the components.
class Backdrop final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The backdrop reads the same environment overrides that makeHost() sets on it, so the plain
    // state changes the background as well as the component.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ViewEnvironment::resolve(this).plain ? QColor(Qt::black) : NightPalette::inkRaised());
    }
};

// One list serves the chips, the rulers and reportTargets(), so an index into it is also the index
// of a chip. "Never" is stored as -1, not as a number of minutes.
const std::vector<ValueStop>& minuteStops() {
    static const std::vector<ValueStop> stops{{5, "5 min"}, {15, "15 min"}, {30, "30 min"}, {60, "1 h"}, {-1, "Never"}};
    return stops;
}

Binding<bool> constantBool(bool value) {
    // Both closures share ownership of one bool, which lives as long as either of them. The setter
    // does store: after a write the getter returns the new value. Each call makes a state of its
    // own.
    auto state = std::make_shared<bool>(value);
    return {[state] { return *state; }, [state](bool v) { *state = v; }};
}

// The widget inside the host that takes the pointer in the hover and pressed states.
QWidget* pointerTarget(QWidget* component) {
    // The chips are a container, so its centre could fall between two chips; the first chip stands
    // for the whole group.
    if (auto* chips = dynamic_cast<Chips*>(component))
        return chips->chip(0);
    return component;
}

void sendHover(QWidget* target) {
    const QPointF centre = QRectF(target->rect()).center();
    // The pointer is said to come from (-1, -1), outside the widget, and then to rest at its
    // centre. sendEvent() delivers at once, so the hover state is set before the picture is
    // grabbed.
    QHoverEvent enter(QEvent::HoverEnter, centre, target->mapToGlobal(centre), QPointF(-1, -1));
    QCoreApplication::sendEvent(target, &enter);
    QHoverEvent move(QEvent::HoverMove, centre, target->mapToGlobal(centre), centre);
    QCoreApplication::sendEvent(target, &move);
}

void sendPress(QWidget* target) {
    const QPointF centre = QRectF(target->rect()).center();
    // No release follows, so the component is still held down when it is grabbed.
    QMouseEvent press(QEvent::MouseButtonPress, centre, target->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    // Output to a pipe is buffered in blocks; flushing lets a reader on the other end see each
    // line as it happens.
    std::fflush(stdout);
}

void reportTarget(const QString& name, QWidget* w) {
    // Prints the name, then the left and top edges in global coordinates, then the width and
    // height: "target chip0 40 90 60 28" is a chip 60 wide and 28 high at (40, 90).
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    say(QStringLiteral("target %1 %2 %3 %4 %5").arg(name).arg(origin.x()).arg(origin.y()).arg(w->width()).arg(w->height()));
}

} // namespace

QString galleryStateName(GalleryState state) {
    // These names become part of the file names, so changing one renames its pictures. Leaving out
    // a default case lets compilers warn when a new state has no name.
    switch (state) {
    case GalleryState::rest: return QStringLiteral("rest");
    case GalleryState::hover: return QStringLiteral("hover");
    case GalleryState::pressed: return QStringLiteral("pressed");
    case GalleryState::selected: return QStringLiteral("selected");
    case GalleryState::disabled: return QStringLiteral("disabled");
    case GalleryState::plain: return QStringLiteral("plain");
    case GalleryState::immersed: return QStringLiteral("immersed");
    case GalleryState::compact: return QStringLiteral("compact");
    }
    return {};
}

const std::vector<GalleryEntry>& Gallery::entries() {
    // Built on the first call and kept. The factories run only when makeHost() calls them, and
    // they get true only for the selected state; entries with no selected look ignore it. Names
    // must be unique, because two equal ones would write to the same files.
    static const std::vector<GalleryEntry> all{
        {"switch", [](bool selected, QWidget* parent) -> QWidget* { return new Switch("Stay awake", constantBool(selected), parent); }},
        {"chips", [](bool selected, QWidget* parent) -> QWidget* {
             // 15 is one of the stops and 20 is not, so outside the selected state the value
             // matches no chip.
             return new Chips("Black out after", minuteStops(), selected ? 15 : 20, [](double) {}, parent);
         }},
        {"tickruler", [](bool selected, QWidget* parent) -> QWidget* {
             auto* ruler = new FerroTickRuler("Speed", minuteStops(), selected ? 30 : 20, [](double) {}, parent);
             // The host takes its size from the layout, so this minimum decides how wide the ruler
             // is in its picture.
             ruler->setMinimumWidth(320);
             return ruler;
         }},
        {"microruler", [](bool selected, QWidget* parent) -> QWidget* {
             auto* ruler = new FerroMicroRuler(selected ? 0.75 : 0.5, 24, 1, parent);
             ruler->setMinimumWidth(240);
             return ruler;
         }},
        {"pill-primary", [](bool, QWidget* parent) -> QWidget* { return new PillButton("Black out now", true, false, [] {}, parent); }},
        {"pill-secondary", [](bool, QWidget* parent) -> QWidget* { return new PillButton("Settings", false, true, [] {}, parent); }},
        {"card", [](bool, QWidget* parent) -> QWidget* {
             auto* card = new NightCard(14, new KitText("Rested today", 14, QFont::Normal, NightPalette::text()), parent);
             card->setMinimumSize(280, 80);
             return card;
         }},
        {"choicecard", [](bool selected, QWidget* parent) -> QWidget* {
             auto* card = new ChoiceCard(selected, 90, [] {}, new KitText("Follow the mouse", 14, QFont::Normal, NightPalette::text()), parent);
             card->setMinimumWidth(260);
             return card;
         }},
        {"badge-beta", [](bool, QWidget* parent) -> QWidget* { return new EarlyBadge(EarlyBadge::Kind::beta, parent); }},
        {"badge-soon", [](bool, QWidget* parent) -> QWidget* { return new EarlyBadge(EarlyBadge::Kind::soon, parent); }},
        {"navrow", [](bool, QWidget* parent) -> QWidget* {
             auto* row = new NavRow("Shortcuts", "3 set", true, [] {}, parent);
             row->setMinimumWidth(300);
             return row;
         }},
        {"row", [](bool selected, QWidget* parent) -> QWidget* {
             // The row and the switch inside it get copies of one binding, and the copies share
             // this value: a change made through either is read by both.
             auto value = std::make_shared<bool>(selected);
             Binding<bool> on{[value] { return *value; }, [value](bool v) { *value = v; }};
             auto* row = new Row("Wake on sound", Row::Options{"Music and calls light the screen again.", true, false, on, {}},
                                 new Switch("Wake on sound", on), parent);
             row->setMinimumWidth(340);
             return row;
         }},
        {"row-soon", [](bool, QWidget* parent) -> QWidget* {
             auto* row = new Row("Dim instead", Row::Options{std::nullopt, false, false, std::nullopt, [] {}},
                                 new Switch("Dim instead", constantBool(false)), parent);
             row->setMinimumWidth(340);
             return row;
         }},
        {"divider", [](bool, QWidget* parent) -> QWidget* {
             auto* line = new Divider1(parent);
             line->setMinimumWidth(240);
             return line;
         }},
        {"appchip", [](bool, QWidget* parent) -> QWidget* { return new AppChip("A very long application name indeed", {}, [] {}, parent); }},
        {"sectionlabel", [](bool, QWidget* parent) -> QWidget* { return new SectionLabel("Going dark", QString("2 of 4"), 8, parent); }},
        {"toolbarlink", [](bool, QWidget* parent) -> QWidget* { return new ToolbarLink("Show log", [] {}, parent); }},
        {"mark-24", [](bool, QWidget* parent) -> QWidget* { return new NoktoMark(24, parent); }},
        {"mark-10", [](bool, QWidget* parent) -> QWidget* { return new NoktoMark(10, parent); }},
        {"witness", [](bool selected, QWidget* parent) -> QWidget* {
             auto* witness = new LiveSmoothnessWitness(selected ? 120 : 60, false, parent);
             witness->setMinimumWidth(400);
             return witness;
         }},
        {"dimmed", [](bool, QWidget* parent) -> QWidget* {
             auto* card = new NightCard(14, new KitText("Outside the tour", 14, QFont::Normal, NightPalette::text()), parent);
             card->setMinimumSize(240, 60);
             // Dimming belongs to this entry and not to a state, so it is set here and combines
             // with each state the card is shown in.
             setTourDimmed(card, true);
             return card;
         }},
    };
    return all;
}

// The caller owns the returned host, and deleting it deletes the component, which is its child.
// The steps run in a fixed order: environment, component, layout, then pointer events.
QWidget* Gallery::makeHost(const GalleryEntry& entry, GalleryState state) {
    auto* host = new Backdrop;
    // The host has to be shown to be laid out and take events like a real window; this attribute
    // keeps it from appearing on the screen.
    host->setAttribute(Qt::WA_DontShowOnScreen);
    // Set before the component is made, so it is never built or shown under other values. At most
    // one of the three is true, and in the remaining states all are false.
    ViewEnvironment::modify(host, [state](EnvironmentOverrides& o) {
        o.plain = state == GalleryState::plain;
        o.oledImmersed = state == GalleryState::immersed;
        o.compact = state == GalleryState::compact;
    });
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(12, 12, 12, 12);
    QWidget* component = entry.make(state == GalleryState::selected, host);
    layout->addWidget(component);
    component->setEnabled(state != GalleryState::disabled);
    host->show();
    host->adjustSize();
    // Applies the layout now instead of waiting for the event loop. The pointer events below aim
    // at the centre of the component, which is right only once it has its final size.
    layout->activate();
    if (state == GalleryState::hover)
        sendHover(pointerTarget(component));
    if (state == GalleryState::pressed)
        sendPress(pointerTarget(component));
    return host;
}

QStringList Gallery::writeRenders(const QString& folder) {
    QDir().mkpath(folder);
    QStringList written;
    const GalleryState states[] = {GalleryState::rest,     GalleryState::hover, GalleryState::pressed,
                                   GalleryState::selected, GalleryState::disabled, GalleryState::plain,
                                   GalleryState::immersed, GalleryState::compact};
    for (const GalleryEntry& entry : entries()) {
        for (GalleryState state : states) {
            // Each host is destroyed before the next is made, so hover, press and environment
            // cannot carry over from one picture to another.
            std::unique_ptr<QWidget> host(makeHost(entry, state));
            // The entry "pill-primary" in the hover state gives "pill-primary-hover.png".
            const QString name = entry.name + QLatin1Char('-') + galleryStateName(state) + QStringLiteral(".png");
            // As in the film pictures, a failed save only leaves its name out of the list.
            if (host->grab().toImage().save(QDir(folder).filePath(name)))
                written << name;
        }
    }
    written << HeroGallery::writeRenders(folder);
    written << FilmGallery::writeRenders(folder);
    return written;
}

// Returns the window without showing it; showing and deleting it are left to the caller.
QWidget* Gallery::makeLiveWindow() {
    auto* window = new Backdrop;
    window->setWindowTitle(QStringLiteral("Nokto gallery"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    // The value is shared by both closures of the binding, so it outlives this function and lasts
    // as long as the switch keeps them.
    auto on = std::make_shared<bool>(false);
    auto* toggle = new Switch("Stay awake", {[on] { return *on; }, [on](bool v) {
                                                 *on = v;
                                                 say(v ? QStringLiteral("switch on") : QStringLiteral("switch off"));
                                             }},
                              window);
    // reportTargets() finds the widget by this name, so the two strings must stay equal.
    toggle->setObjectName(QStringLiteral("gallery.switch"));
    layout->addWidget(toggle, 0, Qt::AlignLeft);

    // The chips show what is picked once the value is stored, as a caller's model would.
    auto chipsHolder = std::make_shared<Chips*>(nullptr);
    // The callback has to exist before the chips do, so it reaches them through a holder that is
    // filled in right after construction. Until then the holder is null, and the callback must not
    // run.
    auto* chips = new Chips("Black out after", minuteStops(), 5, [chipsHolder](double value) {
        (*chipsHolder)->setValue(value);
        say(QStringLiteral("chips %1").arg(value));
    }, window);
    *chipsHolder = chips;
    chips->setObjectName(QStringLiteral("gallery.chips"));
    layout->addWidget(chips);

    // The ruler has an empty callback and no object name, so it prints no changes and is not among
    // the reported targets.
    auto* ruler = new FerroTickRuler("Speed", minuteStops(), 15, {}, window);
    layout->addWidget(ruler);
    // Made without a parent; adding it to the layout makes it a child of the window, which then
    // deletes it.
    layout->addWidget(new NightCard(14, new KitText("Rested today", 14, QFont::Normal, NightPalette::text())));
    // The stretch takes up the spare height, so the components stay together at the top.
    layout->addStretch(1);
    window->resize(520, 360);
    // The window is not active yet; Qt remembers the choice and gives the switch the focus once it
    // is.
    toggle->setFocus();
    return window;
}

// Call this once the window is shown and laid out, because the positions are read from the widgets
// as they stand now.
void Gallery::reportTargets(QWidget* window) {
    if (auto* toggle = window->findChild<Switch*>(QStringLiteral("gallery.switch")))
        reportTarget(QStringLiteral("switch"), toggle);
    // The chips were made from the same list, so the numbers follow its order: chip0 is "5 min"
    // and chip4 is "Never".
    if (auto* chips = window->findChild<Chips*>(QStringLiteral("gallery.chips")))
        for (std::size_t i = 0; i < minuteStops().size(); ++i)
            reportTarget(QStringLiteral("chip%1").arg(i), chips->chip(i));
    // Printed last, and even when a widget was not found, so a reader can take it as the end of
    // the list.
    say(QStringLiteral("ready"));
}

} // namespace nokto
