#pragma once

#include "ui/Binding.h"
#include "ui/KitView.h"

#include <functional>
#include <optional>

class QBoxLayout;

namespace nokto {

class KitText;

// The generic setting row: a title with an optional explanation on the leading side and any control on the
// trailing side. It can be dimmed (shown at 0.4, nothing reacts), flip a setting when its text is clicked,
// be marked "Coming soon" (a click anywhere runs `soon`), and stacks its control under the text when compact.
class Row : public KitView {
public:
    struct Options {
        std::optional<QString> detail;
        bool divider = false;
        bool dimmed = false;
        std::optional<Binding<bool>> toggle;
        std::function<void()> soon; // none: the feature is available
    };
    Row(const QString& title, Options options, QWidget* control, QWidget* parent = nullptr);

    QWidget* textPart() const { return m_textPart; }
    QWidget* control() const { return m_control; }
    // The texts wrap: a row narrows to what its layout needs at least.
    QSize minimumSizeHint() const override;

protected:
    QSizeF idealSize() const override;
    void paint(QPainter&, const QSizeF&) override {}
    void environmentChanged() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void textClicked();
    void arrange();

    Options m_options;
    QWidget* m_textPart;
    QWidget* m_control;
    QWidget* m_content;
    QBoxLayout* m_contentLayout;
    QWidget* m_soonCatcher = nullptr;
};

} // namespace nokto
