/*
 * Keeps the last copied kind and tells the owner through `changed` when it really changes; each
 * copy posts its own delayed reset.
 */
#include "settings/HookCopyState.h"

namespace nokto {

HookCopyState::HookCopyState(RunLoop& loop, std::function<void()> changed)
    : m_loop(loop), m_changed(std::move(changed)) {}

void HookCopyState::noteCopied(HookCopyKind kind) {
    set(kind);
    std::weak_ptr<bool> alive = m_alive;
    m_loop.postAfter(markSeconds, [this, alive, kind] {
        // The weak pointer is tested first because `this` may be gone by then.
        if (alive.lock() && m_copied == kind)
            set(HookCopyKind::none);
    });
}

void HookCopyState::set(HookCopyKind kind) {
    if (m_copied == kind)
        return;
    m_copied = kind;
    if (m_changed)
        m_changed();
}

} // namespace nokto
