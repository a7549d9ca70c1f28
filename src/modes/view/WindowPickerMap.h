#pragma once

#include "modes/WindowPickerModel.h"

#include <QWidget>

#include <cstdint>
#include <optional>

namespace nokto {

class WindowPickerWindow;

// The picker's small map: every screen as a dark rounded plate with its name, every offered window as a tile
// at its place (front windows over back ones), pinned tiles filled in the accent colour. A click on a tile
// pins or unpins its window; resting on a tile outlines the real window.
class WindowPickerMap final : public QWidget {
public:
    WindowPickerMap(WindowPickerWindow& picker, QWidget* parent = nullptr);

    // Reads the picker again and redraws.
    void refresh();
    // The item whose tile lies under `at` (map coordinates), the frontmost first.
    std::optional<PickerItem> itemAt(QPointF at) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF tileRect(const PickerItem& item) const;
    void hoverAt(QPointF at);

    WindowPickerWindow& m_picker;
    std::optional<std::uint32_t> m_hovered;
};

} // namespace nokto
