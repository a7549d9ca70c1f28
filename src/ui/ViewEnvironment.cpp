#include "ui/ViewEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QWidget>

#include <ctime>

namespace nokto {

namespace {

class EnvironmentHolder;

// Moves on with every change to what widgets see.
std::uint64_t& generationCount() {
    static std::uint64_t count = 1;
    return count;
}

// The holder of each widget that sets values: every view reads its environment on each redraw, walking up to
// the window, so a holder is found without searching the widget's children.
QHash<const QObject*, const EnvironmentHolder*>& holders() {
    static QHash<const QObject*, const EnvironmentHolder*> byOwner;
    return byOwner;
}

// The overrides a widget sets live in a hidden child object of that widget.
class EnvironmentHolder final : public QObject {
public:
    explicit EnvironmentHolder(QObject* owner) : QObject(owner), m_owner(owner) {
        setObjectName(name());
        holders().insert(owner, this);
    }
    ~EnvironmentHolder() override {
        holders().remove(m_owner);
        ++generationCount();
    }
    static QString name() { return QStringLiteral("nokto.environment"); }
    EnvironmentOverrides overrides;

private:
    const QObject* m_owner;
};

const EnvironmentHolder* holderOf(const QWidget* w) { return holders().value(w, nullptr); }

// A widget given another parent may see other values, and so may every widget below it.
class ParentChangeWatch final : public QObject {
public:
    explicit ParentChangeWatch(QObject* application) : QObject(application) { application->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ParentChange)
            ++generationCount();
        return false;
    }
};

template <class T>
void inherit(T& value, bool& set, const std::optional<T>& given) {
    if (!set && given) {
        value = *given;
        set = true;
    }
}

class SteadyClock final : public Clock {
public:
    SteadyClock() { m_timer.start(); }
    Seconds uptime() const override { return double(m_timer.nsecsElapsed()) / 1e9; }
    WallTime now() const override { return double(std::time(nullptr)); }

private:
    QElapsedTimer m_timer;
};

} // namespace

namespace ViewEnvironment {

EnvironmentValues resolve(const QWidget* widget) {
    EnvironmentValues v;
    bool plain = false, calm = false, fps = false, host = false, oled = false, flat = false, compact = false,
         record = false, reduce = false, scale = false, clock = false;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const EnvironmentHolder* holder = holderOf(w);
        if (!holder)
            continue;
        const EnvironmentOverrides& o = holder->overrides;
        inherit(v.plain, plain, o.plain);
        inherit(v.calm, calm, o.calm);
        inherit(v.motionFPS, fps, o.motionFPS);
        inherit(v.hostScreenMaxFPS, host, o.hostScreenMaxFPS);
        inherit(v.oledImmersed, oled, o.oledImmersed);
        inherit(v.flat, flat, o.flat);
        inherit(v.compact, compact, o.compact);
        inherit(v.recordActivity, record, o.recordActivity);
        inherit(v.reduceMotion, reduce, o.reduceMotion);
        inherit(v.scale, scale, o.scale);
        inherit(v.clock, clock, o.clock);
    }
    return v;
}

void modify(QWidget* widget, const std::function<void(EnvironmentOverrides&)>& change) {
    auto* holder = const_cast<EnvironmentHolder*>(holderOf(widget));
    if (!holder)
        holder = new EnvironmentHolder(widget);
    change(holder->overrides);
    ++generationCount();
    QList<QWidget*> subtree = widget->findChildren<QWidget*>();
    subtree.prepend(widget);
    for (QWidget* w : subtree) {
        QEvent event{QEvent::Type(changeEventType())};
        QCoreApplication::sendEvent(w, &event);
        w->updateGeometry();
        w->update();
    }
}

std::uint64_t generation() {
    // Without an application no parent change is seen: nothing resolved is kept.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return ++generationCount();
    static const ParentChangeWatch* watch = new ParentChangeWatch(application);
    (void)watch;
    return generationCount();
}

int changeEventType() {
    static const int type = QEvent::registerEventType();
    return type;
}

} // namespace ViewEnvironment

const Clock& animationClock(const EnvironmentValues& values) {
    static const SteadyClock steady;
    return values.clock ? *values.clock : steady;
}

} // namespace nokto
