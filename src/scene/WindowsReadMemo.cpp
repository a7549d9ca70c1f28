#include "scene/WindowsReadMemo.h"

#include <algorithm>

namespace nokto {

std::shared_ptr<const Windows::Snapshot> WindowsReadMemo::read(const Windows::Context& context, const Value& list) {
    std::vector<WindowRect> screens = Windows::screenFrames(context, std::nullopt);
    if (holds(context, list, screens))
        return m_snapshot;
    std::vector<std::pair<pid_t, bool>> answers;
    Windows::Context noting = context;
    noting.appAnswers = &answers;
    m_snapshot = std::make_shared<const Windows::Snapshot>(Windows::readSnapshot(noting, *list.asArray(), screens));
    m_list = list;
    m_ownPid = context.ownPid;
    m_ownWindowNumbers = context.ownWindowNumbers;
    m_screens = std::move(screens);
    m_workspace = context.workspace;
    m_appAnswers = std::move(answers);
    return m_snapshot;
}

bool WindowsReadMemo::holds(const Windows::Context& context, const Value& list,
                            const std::vector<WindowRect>& screens) const {
    // The same records are the same array, not an equal one: a list read again is a new array.
    return m_snapshot && list.asArray() == m_list.asArray() && context.ownPid == m_ownPid &&
           context.ownWindowNumbers == m_ownWindowNumbers && screens == m_screens &&
           context.workspace == m_workspace && appsAnswerAlike(context);
}

bool WindowsReadMemo::appsAnswerAlike(const Windows::Context& context) const {
    if (!context.workspace)
        return m_appAnswers.empty();
    return std::all_of(m_appAnswers.begin(), m_appAnswers.end(), [&](const std::pair<pid_t, bool>& answer) {
        return Windows::isSystemAgentApp(*context.workspace, answer.first) == answer.second;
    });
}

} // namespace nokto
