/*
 * Holds the panel's values and tells observers which one changed. Each setter stores before it
 * notifies, so a handler reads the new value.
 */
#include "status/StatusPopoverModel.h"

#include <algorithm>
#include <cmath>

namespace nokto {

StatusPopoverModel::StatusPopoverModel(std::function<bool()> readPlain)
    : m_readPlain(std::move(readPlain)), m_plain(m_readPlain ? m_readPlain() : false) {}

void StatusPopoverModel::update(const StatusPopoverSnapshot& snapshot) {
    if (!(snapshot == m_snapshot)) {
        m_snapshot = snapshot;
        m_observers.notify(Field::snapshot);
    }
    const bool plain = m_readPlain ? m_readPlain() : false;
    if (plain != m_plain) {
        m_plain = plain;
        m_observers.notify(Field::plain);
    }
}

void StatusPopoverModel::setAvailableHeight(double height) {
    // Room rounds down and content rounds up, so 412.5 becomes 412 here and 413 there; NaN or
    // infinity becomes 1.
    const double stored = std::max(std::floor(std::isfinite(height) ? height : 1.0), 1.0);
    if (stored == m_availableHeight)
        return;
    m_availableHeight = stored;
    m_observers.notify(Field::availableHeight);
}

void StatusPopoverModel::setContentHeight(double height) {
    const double stored = std::max(std::ceil(std::isfinite(height) ? height : 1.0), 1.0);
    // Empty until the first measurement, which is therefore published whatever its value. Equal
    // rounded heights stop here, without another resize call.
    if (m_contentHeight == stored)
        return;
    m_contentHeight = stored;
    m_observers.notify(Field::contentHeight);
    if (onContentHeightChange)
        onContentHeightChange();
}

void StatusPopoverModel::renewFocusToken() {
    ++m_focusToken;
    m_observers.notify(Field::focusToken);
}

} // namespace nokto
