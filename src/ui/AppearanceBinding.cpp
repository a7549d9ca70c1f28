/*
 * Writes the plain and Reduce Motion overrides onto a widget's environment at the call, then again
 * from a change subscription that is dropped when the widget is destroyed.
 */
#include "ui/AppearanceBinding.h"

#include "platform/Appearance.h"
#include "ui/ViewEnvironment.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace nokto {

void bindAppearance(QWidget* root, Appearance& appearance, std::function<bool()> prefersPlain) {
    auto write = [root, &appearance, prefersPlain] {
        const bool plain = prefersPlain();
        const bool reduce = appearance.flags().reduceMotion;
        ViewEnvironment::modify(root, [plain, reduce](EnvironmentOverrides& o) {
            o.plain = plain;
            o.reduceMotion = reduce;
        });
    };
    write();
    // `write` holds a bare pointer to the root, so a notice that arrives once the widget is gone
    // has to be stopped before `write` runs.
    QPointer<QWidget> guard(root);
    const SubscriptionId id = appearance.onChange([guard, write] {
        if (guard)
            write();
    });
    // The subscription ends with the window (the appearance source outlives the program's windows).
    QObject::connect(root, &QObject::destroyed, [&appearance, id] { appearance.unsubscribe(id); });
}

} // namespace nokto
