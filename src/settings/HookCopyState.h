#pragma once

#include "platform/RunLoop.h"

#include <functional>
#include <memory>

namespace nokto {

// Which hook text was copied last; the numbers are those the settings view has always kept.
enum class HookCopyKind { none = 1, cliCommand = 2, claudeCode = 3, setupPrompt = 4, codex = 5, cursor = 6 };

// The "Copied" mark of the hook set-up panel: the last copied kind, back to none 2 s after its copy unless
// another copy came in between.
class HookCopyState {
public:
    static constexpr Seconds markSeconds = 2.0;

    HookCopyState(RunLoop& loop, std::function<void()> changed);

    HookCopyKind copied() const { return m_copied; }
    void noteCopied(HookCopyKind kind);

private:
    void set(HookCopyKind kind);

    RunLoop& m_loop;
    std::function<void()> m_changed;
    HookCopyKind m_copied = HookCopyKind::none;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // the delayed reset outliving this state
};

} // namespace nokto
