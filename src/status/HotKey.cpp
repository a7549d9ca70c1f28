#include "status/HotKey.h"

#include "status/ShortcutChord.h"

namespace nokto {

HotKey::HotKey(Input& input, int keyCode, std::int64_t modifiers, std::uint32_t id, std::function<void()> action)
    : m_input(input), m_action(std::move(action)), m_id(id) {
    if (keyCode < 0 || keyCode > 127 || modifiers < 0) {
        m_status = paramError;
        return;
    }
    // The press runs a copy of the action, so releasing the key from inside the action is safe.
    const HotKeyRegistration grab =
        m_input.registerHotKey(static_cast<std::uint16_t>(keyCode),
                               inputModifiersForChord(static_cast<std::uint32_t>(modifiers)), [action = m_action] {
                                   if (action)
                                       action();
                               });
    m_grab = grab.id;
    m_status = grab.id ? 0 : (grab.status != 0 ? grab.status : -1);
}

HotKey::~HotKey() {
    if (m_grab)
        m_input.unregisterHotKey(*m_grab);
}

} // namespace nokto
