#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// A question put to the user in a small window of its own: a message, a longer explanation and the
// buttons, the first of them the default. A warning tells of something that went wrong.
struct ButtonAlert {
    enum class Kind { question, warning };
    std::string message;
    std::string informativeText;
    std::vector<std::string> buttons;
    Kind kind = Kind::question;
    // Above 0, the level the alert keeps among the program's panels (Panels::placeOwnWindow), so that it
    // shows above the black; 0 leaves it to the window manager.
    int level = 0;
};

// Shows alerts with buttons, and sounds the desktop's bell. `answered` is told on the main thread, once,
// with the index of the button chosen, or none when the window was closed without one.
class ButtonAlerts {
public:
    virtual ~ButtonAlerts() = default;
    virtual void ask(const ButtonAlert& alert, std::function<void(std::optional<std::size_t> button)> answered) = 0;
    // Whether an alert is on screen, waiting for its answer.
    virtual bool showing() const = 0;
    // Whether any modal window of the program is open: an alert, or another dialog that holds the program's
    // windows until it is answered (a file chooser).
    virtual bool modalWindowShown() const { return showing(); }
    // The desktop's bell, for a request refused without a window to say so.
    virtual void beep() = 0;
};

// Where no alert can be shown: every question is closed unanswered at once, and the bell is silent.
class NoButtonAlerts final : public ButtonAlerts {
public:
    void ask(const ButtonAlert&, std::function<void(std::optional<std::size_t>)> answered) override {
        answered(std::nullopt);
    }
    bool showing() const override { return false; }
    void beep() override {}
};

} // namespace nokto
