#pragma once

#include <QWidget>

#include <optional>

namespace nokto {

// The small upper-case caption above a group of rows, with an optional note at the far end of its line.
class SectionLabel : public QWidget {
public:
    SectionLabel(const QString& text, std::optional<QString> trailing, double topPadding, QWidget* parent = nullptr);
};

} // namespace nokto
