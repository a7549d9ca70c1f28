/*
 * Holds the guided tour's texts and moves the settings model through its steps. The step number is
 * both the index into the texts and what Back and Next count down and up, so the enum, the table
 * and tourStepCount have to change together. Next on the last step and Skip both finish through
 * endTour, which records that the user has been onboarded.
 */
#include "settings/GuidedTour.h"

#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "settings/SettingsModel.h"

#include <array>

namespace nokto {

namespace {

struct StepTexts {
    const char* title;
    const char* titleEs;
    const char* body;
    const char* bodyEs;
};

// Entries stand in the order of GuidedTourStep. One entry too many fails to compile, but one too
// few leaves null pointers at the end, and building a std::string from those is undefined.
const std::array<StepTexts, tourStepCount>& stepTexts() {
    static const std::array<StepTexts, tourStepCount> texts = {{
        {"Choose your screens", "Elige tus pantallas",
         "Click a screen to choose whether it goes dark. Naming it is optional.",
         "Pulsa una pantalla para elegir si se apaga. Ponerle nombre es opcional."},
        {"Try a short blackout", "Prueba un apagado breve",
         "Click the circle to try a blackout. Your screens return after 8 seconds; Wake now ends it sooner.",
         "Pulsa el círculo para probar un apagado. Tus pantallas vuelven tras 8 segundos; Despertar ahora termina "
         "antes."},
        {"Choose Away’s delay", "Elige la espera de Ausente",
         "Choose how long Away waits without input. Move or type on a covered screen to return.",
         "Elige cuánto espera Ausente sin actividad. Mueve el ratón o escribe en una pantalla apagada para volver."},
        {"Try Work Focus", "Prueba Work Focus",
         "Click Start to try Work Focus, then Stop to end it. You can continue without trying it.",
         "Pulsa Iniciar para probar Work Focus y Detener para terminar. Puedes continuar sin probarlo."},
        {"Point or click", "Apunta o haz clic",
         "Choose hover or click to reveal a window. Click Choose only if you want to use this mode.",
         "Elige revelar una ventana al pasar el puntero o hacer clic. Pulsa Elegir solo si quieres usar este modo."},
        {"Keep or Vanish", "Mantener u Ocultar", "Click Choose on screen to mark a window Keep or Vanish. This is optional.",
         "Pulsa Elegir en pantalla para marcar una ventana Mantener u Ocultar. Es opcional."},
        {"Only the video · optional", "Solo el video · opcional",
         "Turn this on if you want tabs and comments to go dark too. Leave it off to keep the whole video window.",
         "Actívalo si quieres apagar también las pestañas y los comentarios. Déjalo desactivado para conservar toda "
         "la ventana del video."},
        {"Centering · optional", "Centrar · opcional",
         "Turn this on only if you want the video moved to the middle of your main screen.",
         "Actívalo solo si quieres mover el video al centro de tu pantalla principal."},
        {"Choose your shortcuts", "Elige tus atajos",
         "Click a shortcut and press your keys. Reset restores its default. You can keep the existing shortcuts.",
         "Pulsa un atajo y presiona tus teclas. Restablecer recupera el valor original. Puedes conservar los atajos "
         "actuales."},
        {"Come back any time", "Vuelve cuando quieras",
         "Take a tour opens this guide again. Done closes the guide and keeps your choices.",
         "Hacer un recorrido vuelve a abrir esta guía. Listo cierra la guía y conserva tus elecciones."},
    }};
    return texts;
}

} // namespace

// Checks a plain number before it becomes a step. The title and body lookups index the table
// without a check of their own, so an unchecked cast could read past its end.
std::optional<GuidedTourStep> tourStepFromRaw(int raw) {
    if (raw < 0 || raw >= tourStepCount)
        return std::nullopt;
    return GuidedTourStep(raw);
}

// Only tells what a step is; tourNext does not ask it and moves on from any step alike.
bool isOptional(GuidedTourStep step) { return step == GuidedTourStep::video || step == GuidedTourStep::center; }

std::string tourTitle(GuidedTourStep step, const std::string& language) {
    const StepTexts& texts = stepTexts()[std::size_t(step)];
    // Every language other than Spanish gets the English text.
    return isSpanish(language) ? texts.titleEs : texts.title;
}

std::string tourBody(GuidedTourStep step, const std::string& language) {
    const StepTexts& texts = stepTexts()[std::size_t(step)];
    return isSpanish(language) ? texts.bodyEs : texts.body;
}

// Both parts are needed: endTour clears tutorialActive but does not reset tutorialStep, so the
// step alone may be left from a tour that is over.
bool tourStandsOn(const SettingsModel& model, GuidedTourStep step) {
    return model.tutorialActive && model.tutorialStep == step;
}

// Does not check that a tour is running; it goes through all its steps either way. The preview is
// ended while tutorialActive is still set, and the flag is cleared before changed() and setPage(),
// so code they call finds the tour over and `onboarded` already stored.
void endTour(SettingsModel& model, Defaults& defaults) {
    model.actions().endTutorialPreview();
    settings::onboarded.write(defaults, true);
    model.tutorialActive = false;
    model.changed();
    model.setPage(Page::home);
}

void tourBack(SettingsModel& model) {
    // Stops at the first step, where counting down would leave the range of the texts.
    if (!model.tutorialActive || model.tutorialStep == GuidedTourStep::screens)
        return;
    model.setTutorialStep(GuidedTourStep(int(model.tutorialStep) - 1));
}

void tourNext(SettingsModel& model, Defaults& defaults) {
    if (!model.tutorialActive)
        return;
    // Handled before the count goes up, so Next never makes a step beyond the last text.
    if (model.tutorialStep == GuidedTourStep::finish) {
        endTour(model, defaults);
        return;
    }
    model.setTutorialStep(GuidedTourStep(int(model.tutorialStep) + 1));
}

void skipTour(SettingsModel& model, Defaults& defaults) { endTour(model, defaults); }

} // namespace nokto
