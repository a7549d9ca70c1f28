// The quick panel for assistive technologies: the content widget draws every control itself, so each one is
// an accessible element of its own, read from the content's description of what it shows now.
#include "status/view/QuickPanelAccessible.h"

#include "status/view/StatusPopoverContent.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <map>

namespace nokto {

namespace {

QAccessible::Role roleOf(PanelAccessibleElement::Role role) {
    switch (role) {
    case PanelAccessibleElement::Role::text: return QAccessible::StaticText;
    case PanelAccessibleElement::Role::heading: return QAccessible::Heading;
    case PanelAccessibleElement::Role::button: return QAccessible::Button;
    case PanelAccessibleElement::Role::toggle: return QAccessible::CheckBox;
    }
    // The switch has no default, so a compiler can warn when a role is added without a mapping;
    // this return covers a value outside the enumerators.
    return QAccessible::StaticText;
}

class QuickPanelAccessible;

// One drawn element, known by its key: it reads the element afresh on every question, and is invalid once the
// panel no longer shows it.
class PanelElementAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PanelElementAccessible(StatusPopoverContent* content, QString key) : m_content(content), m_key(std::move(key)) {}

    // Asks the content for its whole element list and searches it by key, so each question costs
    // one full pass. The result is empty both when the widget is gone and when no element carries
    // the key now.
    std::optional<PanelAccessibleElement> element() const {
        if (!m_content)
            return std::nullopt;
        for (PanelAccessibleElement& e : m_content->accessibleElements())
            if (e.key == m_key)
                return std::move(e);
        return std::nullopt;
    }

    const QString& key() const { return m_key; }

    bool isValid() const override { return element().has_value(); }
    // No QObject stands behind a drawn element; readers reach it through its parent group and its
    // registered id. window() can be null too, as long as the panel has no native window.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_content ? m_content->window()->windowHandle() : nullptr; }
    // Qt answers this through the factory below, so the parent is the QuickPanelAccessible of the
    // same widget, and null once the widget has ended.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_content.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const auto e = element();
        if (!e)
            return {};
        switch (t) {
        case QAccessible::Name: return e->name;
        case QAccessible::Value: return e->value;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto e = element();
        if (!e || !m_content)
            return {};
        // Rounds outwards to whole pixels so the drawn shape stays covered: x 10.4 with width 20.2
        // ends at 30.6 and becomes 10 to 31, a width of 21.
        const QRect local = e->rect.toAlignedRect();
        return QRect(m_content->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        const auto e = element();
        return e ? roleOf(e->role) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const auto e = element();
        // An element that has left the panel reports only `invalid`; the other flags would
        // describe something no longer drawn.
        if (!e) {
            s.invalid = true;
            return s;
        }
        if (e->control)
            s.focusable = true;
        if (e->role == PanelAccessibleElement::Role::toggle) {
            s.checkable = true;
            s.checked = e->checked;
        }
        s.selectable = e->selected;
        s.selected = e->selected;
        return s;
    }

    // The cast to the action base must come before the conversion to void*: with two base classes
    // that part sits at another address than `this`, and Qt casts the raw pointer straight back to
    // the interface.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    // Texts without a control offer no action. A toggle lists its toggle action before press, and
    // doAction() treats the two names alike.
    QStringList actionNames() const override {
        const auto e = element();
        if (!e || !e->control)
            return {};
        return e->role == PanelAccessibleElement::Role::toggle ? QStringList{toggleAction(), pressAction()}
                                                               : QStringList{pressAction()};
    }
    // The element is looked up again here, so an action on one that has vanished does nothing, and
    // the control performed is the one the element carries now. Unknown action names are ignored.
    void doAction(const QString& name) override {
        const auto e = element();
        if (e && e->control && m_content && (name == pressAction() || name == toggleAction()))
            m_content->performControl(*e->control);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Becomes null by itself when the widget is destroyed, which is why the methods test it before
    // use.
    QPointer<StatusPopoverContent> m_content;
    QString m_key;
};

// The column of sections: a group whose children are the drawn elements, in reading order.
class QuickPanelAccessible final : public QAccessibleWidget {
public:
    explicit QuickPanelAccessible(StatusPopoverContent* content) : QAccessibleWidget(content, QAccessible::Grouping) {}
    ~QuickPanelAccessible() override {
        // Qt's registry owns the registered children and keeps them until they are deleted by id,
        // so without this loop they would outlive the group.
        for (const auto& [key, id] : m_children)
            QAccessible::deleteAccessibleInterface(id);
    }

    // The cast holds because the constructor accepts no other kind of widget.
    StatusPopoverContent* content() const { return static_cast<StatusPopoverContent*>(widget()); }

    int childCount() const override { return int(content()->accessibleElements().size()); }
    // The index counts in the list as it is at this moment, so after the panel changes the same
    // index may lead to another element. The key is what identifies a child.
    QAccessibleInterface* child(int index) const override {
        const std::vector<PanelAccessibleElement> elements = content()->accessibleElements();
        if (index < 0 || index >= int(elements.size()))
            return nullptr;
        return childFor(elements[std::size_t(index)].key);
    }
    // Compares keys rather than pointers. An interface of another kind makes the cast null, which
    // stops the loop before its first step and gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<PanelAccessibleElement> elements = content()->accessibleElements();
        const auto* element = dynamic_cast<const PanelElementAccessible*>(child);
        for (int i = 0; element && i < int(elements.size()); ++i)
            if (element->key() == elements[std::size_t(i)].key)
                return i;
        return -1;
    }
    // Takes screen coordinates. Where rectangles overlap, the element that comes first in the list
    // wins.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPointF local = content()->mapFromGlobal(QPoint(x, y));
        for (const PanelAccessibleElement& e : content()->accessibleElements())
            if (e.rect.contains(local))
                return childFor(e.key);
        return nullptr;
    }

private:
    // Children are made once per key and kept in Qt's registry, so a reader holding one keeps a valid id.
    QAccessibleInterface* childFor(const QString& key) const {
        // An entry stays when its element leaves the panel, so a key that returns later gets the
        // same interface and id instead of a second one.
        auto it = m_children.find(key);
        if (it == m_children.end()) {
            auto* made = new PanelElementAccessible(content(), key);
            it = m_children.emplace(key, QAccessible::registerAccessibleInterface(made)).first;
        }
        return QAccessible::accessibleInterface(it->second);
    }

    // Mutable because child() and childAt() are const in Qt's interface, yet they create children
    // on demand.
    mutable std::map<QString, QAccessible::Id> m_children;
};

// Qt offers objects of other classes here as well; null means this factory doesn't handle the
// object, and Qt goes on to its other factories.
QAccessibleInterface* quickPanelFactory(const QString&, QObject* object) {
    if (auto* content = dynamic_cast<StatusPopoverContent*>(object))
        return new QuickPanelAccessible(content);
    return nullptr;
}

} // namespace

void installQuickPanelAccessibility() {
    // The static's initialiser runs on the first call only, so calling this again installs nothing
    // more.
    static const bool installed = [] {
        QAccessible::installFactory(quickPanelFactory);
        return true;
    }();
    (void)installed;
}

} // namespace nokto
