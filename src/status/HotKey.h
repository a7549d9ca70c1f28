#pragma once

#include "platform/Input.h"

#include <cstdint>
#include <functional>

namespace nokto {

// What registering a shortcut gives back: its status and whether it is live.
class ShortcutRegistration {
public:
    virtual ~ShortcutRegistration() = default;
    // 0 when registered, else the refusal's status.
    virtual std::int32_t status() const = 0;
    virtual bool isRegistered() const = 0;
};

// One global shortcut: a grab of the desktop's input that runs `action` on each press. Registration happens
// at construction and never fails outright (the outcome is in `status`); destruction releases the grab.
class HotKey final : public ShortcutRegistration {
public:
    // The status of a key code outside 0 to 127 or negative modifiers; nothing is grabbed then.
    static constexpr std::int32_t paramError = -50;

    // `modifiers` is a chord's mask (status/ShortcutChord.h).
    HotKey(Input& input, int keyCode, std::int64_t modifiers, std::uint32_t id, std::function<void()> action);
    ~HotKey() override;
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    std::int32_t status() const override { return m_status; }
    bool isRegistered() const override { return m_status == 0 && m_grab.has_value(); }
    std::uint32_t id() const { return m_id; }

private:
    Input& m_input;
    std::optional<HotKeyId> m_grab;
    std::function<void()> m_action;
    std::uint32_t m_id;
    std::int32_t m_status = 0;
};

} // namespace nokto
