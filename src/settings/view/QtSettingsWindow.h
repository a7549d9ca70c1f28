#pragma once

// The settings window's views (src/settings/view/): the window, its sidebar and pages and the page switch
// that builds them; the home page it shows first is below it in src/settings/home/, the kit they are made of in
// src/ui/, and the model they observe in src/settings/.

#include "common/WindowButtonLayout.h"
#include "platform/Screens.h"
#include "platform/SettingsWindowHost.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace nokto {

class SettingsRootView;

// The settings window on the X desktop: one frameless Qt top-level holding the root view, built once and kept.
// The keys reach the settings window's handler before any control of the view, and a close asked by the window
// manager is handed to it too. Frames are converted between screen coordinates and Qt's against the first screen
// of the program's own screen list: the list the window is fitted to, which may learn of a new screen size before
// Qt does or after.
class QtSettingsWindow final : public QObject, public SettingsWindowHost {
public:
    explicit QtSettingsWindow(const Screens& screens);
    ~QtSettingsWindow() override;

    bool exists() const override { return m_window != nullptr; }
    void create(SettingsViewContext& context, const Rect& frame) override;
    Rect frame() const override;
    void setFrame(const Rect& frame, bool animate) override;
    void orderFront() override;
    void orderOut() override;
    void destroy() override;
    bool isVisible() const override;
    bool isKey() const override;
    std::uint32_t windowNumber() const override;
    void setLayout(double contentWidth, double zoom) override;
    void setKeyHandler(std::function<bool(const SettingsKeyPress&)> handler) override { m_keys = std::move(handler); }
    void setCloseRequestHandler(std::function<void()> handler) override { m_closeRequest = std::move(handler); }
    void setScreenChangeHandler(std::function<void()> handler) override { m_screenChange = std::move(handler); }
    void setAttentionHandler(std::function<void()> handler) override { m_attention = std::move(handler); }

    // Where the title band puts its window buttons; the standard layout until told.
    void setButtonLayout(const WindowButtonLayout& buttons);
    // Reads the desktop's button layout when the window is first made, not before: reading it loads the
    // desktop's settings library, which a program that never opens this window does without.
    void readButtonLayoutOnFirstOpen(std::function<std::optional<WindowButtonLayout>()> read) {
        m_readButtons = std::move(read);
    }

    // Ends the Qt window; called before the program whose model the view observes goes.
    void destroyWindow();

    QWidget* window() const { return m_window.get(); }
    SettingsRootView* rootView() const { return m_root; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchScreens();
    void unwatchScreens();
    void screenChanged();
    bool isAttention(QObject* watched, const QEvent& event) const;

    void keepLayoutWhole(QSize frame);
    double referenceHeight() const;

    const Screens& m_screens;
    std::unique_ptr<QWidget> m_window;
    WindowButtonLayout m_buttons = WindowButtonLayout::standard();
    std::function<std::optional<WindowButtonLayout>()> m_readButtons;
    SettingsRootView* m_root = nullptr;
    // The layout the view was last given: the window keeps at least its width (see keepLayoutWhole).
    double m_contentWidth = 0;
    double m_zoom = 1;
    std::function<bool(const SettingsKeyPress&)> m_keys;
    std::function<void()> m_closeRequest;
    std::function<void()> m_screenChange;
    std::function<void()> m_attention;
};

} // namespace nokto
