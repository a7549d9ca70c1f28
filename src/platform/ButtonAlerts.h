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
};

// Shows alerts with buttons. `answered` is told on the main thread, once, with the index of the button
// chosen, or none when the window was closed without one.
class ButtonAlerts {
public:
    virtual ~ButtonAlerts() = default;
    virtual void ask(const ButtonAlert& alert, std::function<void(std::optional<std::size_t> button)> answered) = 0;
};

// Where no alert can be shown: every question is closed unanswered at once.
class NoButtonAlerts final : public ButtonAlerts {
public:
    void ask(const ButtonAlert&, std::function<void(std::optional<std::size_t>)> answered) override {
        answered(std::nullopt);
    }
};

} // namespace nokto
