#pragma once

#include "scene/DisplayIdentity.h"

#include <QWidget>

#include <string>

class QLineEdit;

namespace nokto {

class ScreenNames;

// The row editor of one screen's user-given name: a text field, Save and Reset. The field shows the
// stored name, cleaned as it was stored, or nothing when the screen shows its system name.
class ScreenNameEditor : public QWidget {
public:
    ScreenNameEditor(DisplayIdentity screen, ScreenNames& names, const std::string& languageCode,
                     QWidget* parent = nullptr);

    void save();
    void reset();
    QLineEdit* field() const { return m_field; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();

    DisplayIdentity m_screen;
    ScreenNames& m_names;
    QLineEdit* m_field;
    QWidget* m_save;
    QWidget* m_reset;
};

} // namespace nokto
