/*
 * Builds one dark look in two forms, a palette and a style sheet, and puts both on a window. Each
 * form is made at its first use and then shared by reference. Several colours stand in both, such
 * as the selection's 60, 86, 128 and the field ground's 18, 19, 24, so a change to one has to be
 * made in the other as well.
 */
#include "ui/NightControls.h"

#include "ui/NightPalette.h"

#include <QPalette>
#include <QString>
#include <QWidget>

namespace nokto::NightControls {

namespace {

QPalette makePalette() {
    using NightPalette::white;
    QPalette p;
    const QColor ground = NightPalette::ink();
    const QColor button(30, 32, 38);
    // A palette keeps separate colours for each group, so every role is set three times. Only the
    // words and the highlight differ when disabled; the grounds stay the same.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor words = disabled ? NightPalette::textTertiary() : NightPalette::text();
        p.setColor(group, QPalette::Window, ground);
        p.setColor(group, QPalette::WindowText, words);
        p.setColor(group, QPalette::Base, NightPalette::inkElevated());
        p.setColor(group, QPalette::AlternateBase, QColor(24, 25, 31));
        p.setColor(group, QPalette::Text, words);
        p.setColor(group, QPalette::PlaceholderText, NightPalette::textTertiary());
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, words);
        p.setColor(group, QPalette::BrightText, white(1));
        p.setColor(group, QPalette::Light, QColor(62, 65, 74));
        p.setColor(group, QPalette::Midlight, QColor(46, 48, 56));
        p.setColor(group, QPalette::Mid, QColor(24, 25, 30));
        p.setColor(group, QPalette::Dark, QColor(14, 15, 18));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::Highlight, disabled ? QColor(46, 48, 56) : QColor(60, 86, 128));
        p.setColor(group, QPalette::HighlightedText, words);
        p.setColor(group, QPalette::Link, NightPalette::accent());
        p.setColor(group, QPalette::LinkVisited, NightPalette::accent());
        p.setColor(group, QPalette::ToolTipBase, NightPalette::inkElevated());
        // Tool tips keep full white words in the disabled group too, unlike the other texts.
        p.setColor(group, QPalette::ToolTipText, NightPalette::text());
    }
    return p;
}

} // namespace

const QString& styleSheet() {
    // Where two rules set the same property with equal weight, the later one wins: pressed stands
    // after hover because a pressed button is usually hovered as well. The pieces are joined with
    // nothing between them, so one that continues a rule begins with a space. The last figure of
    // rgba is out of 255: 40 is about 16% white.
    static const QString rules = QStringLiteral(
        "QLabel { color: white; }"
        "QPushButton { color: white; background: rgb(30, 32, 38); border: 1px solid rgba(255, 255, 255, 40);"
        " border-radius: 7px; padding: 4px 12px; min-height: 20px; }"
        "QPushButton:hover { background: rgb(40, 42, 50); }"
        "QPushButton:pressed { background: rgb(22, 23, 28); }"
        "QPushButton:focus, QPushButton:default { border-color: rgba(158, 197, 255, 170); }"
        "QPushButton:disabled { color: rgba(255, 255, 255, 110); }"
        "QLineEdit, QAbstractSpinBox { color: white; background: rgb(18, 19, 24); border: 1px solid"
        " rgba(255, 255, 255, 40); border-radius: 6px; padding: 3px 6px; selection-background-color: rgb(60, 86, 128); }"
        "QComboBox { color: white; background: rgb(20, 21, 26); border: 1px solid rgba(255, 255, 255, 40);"
        " border-radius: 6px; padding: 3px 8px; }"
        "QAbstractItemView { color: white; background: rgb(18, 19, 24); alternate-background-color: rgb(24, 25, 31);"
        " selection-background-color: rgb(60, 86, 128); selection-color: white; border: none; }"
        "QHeaderView::section { color: white; background: rgb(24, 25, 31); border: none; padding: 3px 6px; }"
        "QToolButton { color: white; background: transparent; border: none; }"
        "QToolTip { color: white; background: rgb(18, 19, 24); border: 1px solid rgba(255, 255, 255, 40); }");
    return rules;
}

const QPalette& palette() {
    static const QPalette night = makePalette();
    return night;
}

// The style sheet replaces one set on the window before, while sheets set on its children stay.
void dress(QWidget& window) {
    window.setPalette(palette());
    window.setStyleSheet(styleSheet());
}

} // namespace nokto::NightControls
