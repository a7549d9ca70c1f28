#pragma once

#include "common/WakeEffect.h"

#include <QWidget>

namespace nokto {

class EffectSliderModel;
class KitText;
class PreviewPlayback;

// Under the effect slider's chips: the title and description of the effect in focus, "Replay preview" while
// films are on, and either the "In use" mark or the button that makes it the chosen effect, the one place
// the slider writes "wakeEffect".
class EffectDetailPanel final : public QWidget {
public:
    EffectDetailPanel(EffectSliderModel& slider, PreviewPlayback& playback, QWidget* parent = nullptr);

    // Builds the panel for the current focus and chosen effect.
    void rebuild();
    // The titles of the buttons and marks in the button row, in order (English or Spanish as shown).
    QStringList buttonTitles() const;

private:
    class CentredParagraph;

    EffectSliderModel& m_slider;
    PreviewPlayback& m_playback;
    KitText* m_title;
    CentredParagraph* m_description;
    QWidget* m_buttons;
    QStringList m_buttonTitles;
};

} // namespace nokto
