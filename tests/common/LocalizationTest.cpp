/*
 * Checks the path a visible text takes into Spanish. uiLanguageCode picks a code from the
 * environment, isSpanish decides whether it counts, and localized returns the Spanish wording or
 * the text it was given. Fixed texts come from a table of pairs, while texts with their values
 * already filled in go through the rules of translateBuiltText; formatText fills the placeholders
 * of a pattern. The tests check the table for consistency, then pin chosen wordings and rule
 * results written out here, so a change to one of those must be repeated in these lists.
 */
#include "common/Localization.h"
#include "common/SpanishTexts.h"
#include "common/TextFormat.h"

#include <gtest/gtest.h>

#include <map>

namespace nokto {
namespace {
namespace localization_test {

// Accepted spellings: the language alone, or followed by a region after '-' or '_', in upper or
// lower case. The region may be digits, as in es_419. These codes must all give the same Spanish
// text for a table row, so there is no regional wording.
const char* const spanishCodes[] = {"es", "es-MX", "ES_es", "Es", "es_419"};
// Other languages fall back to English. "e" guards against matching on a partial code, and "en-ES"
// against finding ES in the region: the part before the separator decides.
const char* const englishCodes[] = {"en", "fr", "", "e", "pt_BR", "en-ES"};

TEST(LocalizationTest, LanguageCodesChooseSpanishOrEnglish) {
    for (const char* code : spanishCodes)
        EXPECT_TRUE(isSpanish(code)) << code;
    for (const char* code : englishCodes)
        EXPECT_FALSE(isSpanish(code)) << code;
}

// Walks the whole table, so a new row is checked without touching this test. It proves that rows
// are reachable and well formed, not that the Spanish is right, because the expected text comes
// from the same table. FixedRowsAreExact covers the wording of the rows it lists.
TEST(LocalizationTest, EveryRowOfTheTableIsTranslatedAndEnglishStandsOtherwise) {
    // spanishTextPairs gives the rows as written and spanishTexts the lookup by English text, so
    // equal sizes mean that no key occurs twice. Ten rows with one key repeated would leave nine
    // entries.
    const auto pairs = spanishTextPairs();
    // A repeated English text would silently shadow a row.
    ASSERT_EQ(spanishTexts().size(), pairs.size());
    // Lists the placeholders of a text in order of appearance. The views stored are the literals
    // from the token list, not slices of text, so they stay valid after the call. "Efectos, %lld
    // de %lld: %@" gives %lld, %lld, %@.
    const auto placeholders = [](std::string_view text) {
        std::vector<std::string_view> found;
        // Moves from one percent sign to the next. In "Dim 75%" the sign is at index 6, no token
        // starts there, and the search from 7 finds nothing, so a lone percent sign isn't counted.
        // Inside the loop at is below the length, so substr can't throw.
        for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
            // None of these tokens is the start of another, so their order doesn't affect which
            // one matches. A token added here must keep that, or the longer one has to come first.
            for (std::string_view token : {"%@", "%lld", "%d", "%%"}) {
                if (text.substr(at).starts_with(token)) {
                    found.push_back(token);
                    // Leaves at on the token's last character, and the loop's at + 1 steps past
                    // it. Without this "%%d" would count twice: after "%%" at 0, the search from 1
                    // would find "%d". With it at becomes 1, the search starts at 2 and finds
                    // nothing.
                    at += token.size() - 1;
                    break;
                }
            }
        }
        return found;
    };
    for (const TextPair& pair : pairs) {
        for (const char* code : spanishCodes)
            ASSERT_EQ(localized(pair.english, code), pair.spanish) << pair.english << " / " << code;
        // The key must come back untouched for these codes, so a caller can pass the English text
        // whatever the language is.
        for (const char* code : englishCodes)
            ASSERT_EQ(localized(pair.english, code), pair.english) << pair.english << " / " << code;
        // Order counts, not just number, because formatText hands out arguments by position. If a
        // Spanish row swapped %lld and %@, the number would appear where the name belongs. Spanish
        // wording therefore has to be built around the English order of values.
        EXPECT_EQ(placeholders(pair.english), placeholders(pair.spanish)) << pair.english;
        // The translation must hold as many line breaks as the English text, though their places
        // in the sentence may differ.
        EXPECT_EQ(std::count(pair.english.begin(), pair.english.end(), '\n'),
                  std::count(pair.spanish.begin(), pair.spanish.end(), '\n'))
            << pair.english;
    }
}

// Rows whose wording is fixed by the product's vocabulary.
const std::pair<const char*, const char*> fixedRows[] = {
    {"Away", "Ausente"},
    {"Work Focus", "Work Focus"},
    {"Custom", "Personalizado"},
    {"Follow the mouse", "Seguir el puntero"},
    {"Only the video", "Solo el video"},
    {"Wake now", "Despertar ahora"},
    {"Black out now", "Poner en negro ahora"},
    {"Keep", "Mantener"},
    {"Vanish", "Ocultar"},
    {"Kept", "Mantenida"},
    {"Vanished", "Oculta"},
    {"Pinned", "Fijada"},
    {"Pin Front Window", "Fijar la ventana del frente"},
    {"Unpin All", "Soltar todas"},
    {"Pause", "Pausar"},
    {"Paused", "En pausa"},
    {"Resume", "Reanudar"},
    {"Ready", "Listo"},
    {"Resting", "Descansando"},
    {"Settings…", "Ajustes…"},
    {"Quit Nokto", "Salir de Nokto"},
    {"Home", "Inicio"},
    {"What stays lit", "Qué queda encendido"},
    {"Going dark", "Al apagarse"},
    {"Alerts", "Avisos"},
    {"More", "Más"},
    {"Stay lit", "Quedan encendidas"},
    {"Go dark", "Se apagan"},
    {"Black", "Negro"},
    {"Accessibility", "Accesibilidad"},
    {"until you resume", "hasta que reanudes"},
    {"Today", "Hoy"},
    {"All time", "Total"},
    {"Instant", "Instantáneo"},
    {"Fade", "Fundido"},
    {"Dissolve", "Disolver"},
    {"Snap", "Chasquido"},
    {"Melt", "Derretir"},
    {"Fluid", "Fluido"},
    {"TV Off", "Apagado de TV"},
    {"Aperture", "Apertura"},
    {"Burn", "Brasa"},
    {"Eclipse", "Eclipse"},
    {"Black Hole", "Agujero negro"},
    {"15 min", "15 min"},
    {"1 hour", "1 hora"},
    {"For 15 minutes", "15 minutos"},
    {"For 1 hour", "1 hora"},
    {"For 15 Minutes", "15 minutos"},
    {"For 1 Hour", "1 hora"},
    {"15m", "15m"},
    {"1h", "1h"},
    {"Pause for 15 minutes", "Pausar por 15 minutos"},
    {"Pause for 1 hour", "Pausar por 1 hora"},
    {"Dim 75%", "Atenuado 75%"},
    {"Dim 50%", "Atenuado 50%"},
    {"no input for 10 s", "sin entrada durante 10 s"},
    {"30 Hz", "30 Hz"},
    {"60 Hz", "60 Hz"},
    {"120 Hz", "120 Hz"},
    {"STEP 1 OF 4", "PASO 1 DE 4"},
    {"Protecting 1 screen", "Protegiendo 1 pantalla"},
    {"Protecting 2 screens", "Protegiendo 2 pantallas"},
    {"1 pinned", "1 fijada"},
    {"1 pinned window", "1 ventana fijada"},
    {"2 pinned windows", "2 ventanas fijadas"},
    {"1 saved choice", "1 elección guardada"},
    {"2 saved choices", "2 elecciones guardadas"},
    {"1. In System Settings › %@, switch Nokto off, then on again.", "1. En Ajustes del Sistema › %@, desactiva Nokto y vuelve a activarlo."},
    {"Needs %@ to find where the video sits on screen.", "Necesita %@ para encontrar dónde está el video en la pantalla."},
    {"Allow %@ for Custom, Work Focus and Follow", "Permitir %@ para Personalizado, Work Focus y Seguir"},
    {"Needs %@", "Necesita %@"},
    {"Needs %@ to choose your windows.", "Necesita %@ para elegir tus ventanas."},
    {"Needs %@ to watch for Esc three times.", "Necesita %@ para detectar Esc tres veces."},
    {"Needs %@ to read the badges on the Dock.", "Necesita %@ para leer los globos del Dock."},
    {"STEP %lld OF 4", "PASO %lld DE 4"},
    {"It's running from %@. In your Applications folder it keeps working after you eject the disk image or clean up Downloads.", "Se está ejecutando desde %@. En tu carpeta Aplicaciones seguirá funcionando después de expulsar la imagen de disco o limpiar Descargas."},
    {"It's running from %@. In your Applications folder it keeps working after you clean up Downloads or the folder it was unpacked in.", "Se está ejecutando desde %@. En tu carpeta Aplicaciones seguirá funcionando después de limpiar Descargas o la carpeta donde se descomprimió."},
    {"This copy keeps running. Recoverable files are at %@. %@", "Esta copia sigue en ejecución. Los archivos recuperables están en %@. %@"},
    {"This copy keeps running and the installation was restored to its previous state. You can retry now, or the Move offer will appear the next time you open this copy. (%@)", "Esta copia sigue en ejecución y la instalación se restauró a su estado anterior. Puedes volver a intentarlo ahora, o la opción de mover aparecerá la próxima vez que abras esta copia. (%@)"},
    {"%@ Recovery could not finish: %@. Recoverable files remain at %@.", "%@ La recuperación no pudo completarse: %@. Los archivos recuperables permanecen en %@."},
    {"Stop Work Focus (%lld min left)", "Detener Work Focus (%lld min restantes)"},
    {"Stop Work Focus (%d min left)", "Detener Work Focus (%d min restantes)"},
    {"Work Focus · %lld min left", "Work Focus · %lld min restantes"},
    {"Work Focus · %d min left", "Work Focus · %d min restantes"},
    {"Media playing: %@", "Multimedia en reproducción: %@"},
    {"Media playing: %@ – screen stays on", "Multimedia en reproducción: %@ – la pantalla permanece encendida"},
    {"Paused %@", "En pausa %@"},
    {"Paused %@. Nothing goes black until then.", "En pausa %@. Nada se pondrá en negro hasta entonces."},
    {"until %@", "hasta las %@"},
    {"until tomorrow, %@", "hasta mañana a las %@"},
    {"Allow %@?", "¿Permitir %@?"},
    {"Open System Settings, then Privacy & Security › %@, and choose Nokto.", "Abre Ajustes del Sistema, luego Privacidad y seguridad › %@, y elige Nokto."},
    {"%@ (called Accessibility on earlier macOS)", "%@ (llamado Accesibilidad en versiones anteriores de macOS)"},
    {"%lld pinned", "%lld fijadas"},
    {"%d pinned", "%d fijadas"},
    {"%lld pinned window", "%lld ventana fijada"},
    {"%lld pinned windows", "%lld ventanas fijadas"},
    {"%d pinned windows", "%d ventanas fijadas"},
    {"%lld saved choice", "%lld elección guardada"},
    {"%lld saved choices", "%lld elecciones guardadas"},
    {"Pin “%@”", "Fijar “%@”"},
    {"Unpin “%@”", "Soltar “%@”"},
    {"Rested today, %@", "Descansado hoy, %@"},
    {"Screens rested today: %@", "Pantallas descansadas hoy: %@"},
    {"Pause until tomorrow, resumes at %@", "Pausar hasta mañana, se reanuda a las %@"},
    {"Until tomorrow resumes at %@", "Hasta mañana se reanuda a las %@"},
    {"%@. Allow Accessibility", "%@. Permitir Accesibilidad"},
    {"%@. Open Settings", "%@. Abrir Ajustes"},
    {"All windows (%lld)… (L)", "Todas las ventanas (%lld)… (L)"},
    {"All windows (%d)… (L)", "Todas las ventanas (%d)… (L)"},
    {"All %lld windows, including covered windows", "Las %lld ventanas, incluidas las cubiertas"},
    {"All %d windows, including covered windows", "Las %d ventanas, incluidas las cubiertas"},
    {"%@ · One window", "%@ · Una ventana"},
    {"%@ · Whole app", "%@ · Toda la app"},
    {"Kept %@ · One window", "Mantenida %@ · Una ventana"},
    {"Kept %@ · Whole app", "Mantenida %@ · Toda la app"},
    {"Vanished %@ · One window", "Oculta %@ · Una ventana"},
    {"Vanished %@ · Whole app", "Oculta %@ · Toda la app"},
    {"Restored previous choice for %@", "Se restauró la opción anterior para %@"},
    {"Removed choice for %@", "Se eliminó la opción para %@"},
    {"all %@ windows", "todas las ventanas de %@"},
    {"Undo this choice for %@", "Deshacer esta opción para %@"},
    {"Keep all %@ windows lit", "Mantener encendidas todas las ventanas de %@"},
    {"Vanish all %@ windows", "Ocultar todas las ventanas de %@"},
    {"Keep %@, lit", "Mantener %@, encendida"},
    {"Keep %@ lit", "Mantener %@ encendida"},
    {"Keep %@, %@, lit", "Mantener %@, %@, encendida"},
    {"Vanish %@", "Ocultar %@"},
    {"Remove this %@ mark", "Quitar esta marca de %@"},
    {"%@ · K: Keep · V: Vanish · U: Undo", "%@ · K: Mantener · V: Ocultar · U: Deshacer"},
    {"Keep · %@", "Mantener · %@"},
    {"Vanish · %@", "Ocultar · %@"},
    {"Remove this choice for %@, all windows", "Quitar esta opción para %@, todas las ventanas"},
    {"Remove this choice for %@", "Quitar esta opción para %@"},
    {"Action for %@, all windows", "Acción para %@, todas las ventanas"},
    {"Action for %@", "Acción para %@"},
    {"No window matches “%@”.", "Ninguna ventana coincide con “%@”."},
    {"Play %@ preview", "Reproducir vista previa de %@"},
    {"Show %@ preview", "Mostrar vista previa de %@"},
    {"Show %@ preview, %@", "Mostrar vista previa de %@, %@"},
    {"Use %@", "Usar %@"},
    {"Try saved effect: %@", "Probar efecto guardado: %@"},
    {"Effects, %lld of %lld: %@", "Efectos, %lld de %lld: %@"},
    {" Last checked %@.", " Última comprobación: %@."},
    {"Last checked %@.", "Última comprobación: %@."},
    {"Server returned HTTP %lld.", "El servidor devolvió HTTP %lld."},
    {"Server returned HTTP %d.", "El servidor devolvió HTTP %d."},
    {"Couldn't change Open at login. %@", "No se pudo cambiar Abrir al iniciar sesión. %@"},
    {"Couldn't open %@", "No se pudo abrir %@"},
    {"no input for %lld s", "sin entrada durante %lld s"},
    {"Black out after %@ without mouse or keyboard.\nThe video you're watching stays lit.", "En negro tras %@ sin ratón ni teclado.\nEl video que estás viendo permanece iluminado."},
    {"Then the lit windows go dark too. Now %lld minutes.", "Después las ventanas iluminadas también se oscurecen. Ahora %lld minutos."},
    {" Step away now and that's at %@.", " Si te alejas ahora, será a las %@."},
    {"Nokto for Mac %@", "Nokto para Mac %@"},
    {"Nokto %@ · %@", "Nokto %@ · %@"},
    {"Nokto needs %@ to find where the video you're watching sits on screen, and to watch for Esc three times. It never clicks, types or reads what you write.", "Nokto necesita %@ para encontrar dónde está el video que ves en pantalla y detectar Esc tres veces. Nunca hace clic, escribe ni lee lo que escribes."},
    {"PRIVACY & SECURITY › %@", "PRIVACIDAD Y SEGURIDAD › %@"},
    {"%@ options", "Opciones de %@"},
    {"Remove %@", "Quitar %@"},
    {"Protecting %lld screens", "Protegiendo %lld pantallas"},
    {"Nokto needs %@ to find where your video and windows sit on screen, and to notice Esc three times, the exit that always works. It never clicks, types or reads what you write.\n\nNext, macOS shows a prompt: open System Settings and switch on \"Nokto\" under Privacy & Security → %@.", "Nokto necesita %@ para encontrar dónde están tu video y tus ventanas en pantalla, y para detectar Esc tres veces, la salida que siempre funciona. Nunca hace clic, escribe ni lee lo que escribes.\n\nA continuación, macOS mostrará un aviso: abre Ajustes del Sistema y activa \"Nokto\" en Privacidad y seguridad → %@."},
    {"Live smoothness witness: %lld Hz, %@ ms/frame", "Testigo de fluidez en vivo: %lld Hz, %@ ms/cuadro"},
};

// Here the expected Spanish is written out, so an edit to the table or to a rule that alters one
// of these wordings fails. Rows with %@ or %lld are compared unfilled, since the pattern is
// translated before its values go in. Rows equal in both languages, such as "Eclipse" or "30 Hz",
// would also pass if localized found no translation and returned its input.
TEST(LocalizationTest, FixedRowsAreExact) {
    for (const auto& [english, spanish] : fixedRows)
        EXPECT_EQ(localized(english, "es"), spanish) << english;
}

// These texts arrive with their values in place, so they no longer equal a pattern in the table,
// and a rule must recognise the words around the value. "STEP 7 OF 4" is "STEP " and " OF 4"
// around "7", which gives "PASO 7 DE 4". The value is translated too when it is a known text: "Use
// Fade" becomes "Usar Fundido", while the Slack in "Remove Slack" stays.
TEST(LocalizationTest, BuiltTextsFollowThePatternRules) {
    // Several cases guard the choice between rules. "Media playing: Music – screen stays on" also
    // fits the shorter "Media playing: %@", which would leave its tail in English. "3 pinned
    // window" gets the plural because the number decides, and "1 kept · 3 vanished" picks its two
    // forms separately: "1 mantenida", "3 ocultas". A plus sign is dropped from "+5 minutes",
    // while the minus of "-3 seconds" is kept. The last group must be refused: "many hours" has no
    // number, and "Page 2 of 3 pinned" has words before the count.
    const std::pair<const char*, const char*> cases[] = {
        {"To stop Work Focus, click Wake now or press F5. Press Esc three times quickly to stop it.",
         "Para detener Work Focus, pulsa Despertar ahora o F5. Pulsa Esc tres veces rápidamente para detenerlo."},
        {"\nWake now", "\nDespertar ahora"},
        {"Rested today, 2 h 5 min", "Descansado hoy, 2 h 5 min"},
        {"Screens rested today: 1 hour", "Pantallas descansadas hoy: 1 hora"},
        {"STEP 7 OF 4", "PASO 7 DE 4"},
        {"Stop Work Focus (12 min left)", "Detener Work Focus (12 min restantes)"},
        {"Work Focus · 3 min left", "Work Focus · 3 min restantes"},
        {"Media playing: Music – screen stays on", "Multimedia en reproducción: Music – la pantalla permanece encendida"},
        {"Media playing: Podcasts", "Multimedia en reproducción: Podcasts"},
        {"Paused until you resume. Nothing goes black until then.",
         "En pausa hasta que reanudes. Nada se pondrá en negro hasta entonces."},
        {"Paused until you resume", "En pausa hasta que reanudes"},
        {"Paused until 14:30", "En pausa hasta las 14:30"},
        {"until tomorrow, 08:00", "hasta mañana a las 08:00"},
        {"12 hours", "12 horas"},
        {"+5 minutes", "5 minutos"},
        {"1 minute", "1 minuto"},
        {"-3 seconds", "-3 segundos"},
        {"1 kept · 3 vanished", "1 mantenida · 3 ocultas"},
        {"2 kept · 1 vanished", "2 mantenidas · 1 oculta"},
        {"Wake now is paused while a password is typed", "Despertar ahora está en pausa mientras escribes una contraseña"},
        {"Secure typing is on in Passwords. Wake now stays active; Esc ×3 is paused by macOS (use Wake now or "
         "triple-click black).",
         "La escritura segura está activa en Passwords. Despertar ahora sigue activo; Esc ×3 está pausado por macOS "
         "(usa Despertar ahora o triple clic en negro)."},
        {"Secure typing is on. Wake now stays active; Esc ×3 is paused by macOS (use Wake now or triple-click "
         "black).",
         "La escritura segura está activa. Despertar ahora sigue activo; Esc ×3 está pausado por macOS (usa "
         "Despertar ahora o triple clic en negro)."},
        {"Follow the mouse is on, but needs Accessibility to work",
         "Seguir el puntero está activado, pero necesita Accesibilidad para funcionar"},
        {"Pause until tomorrow, resumes at 9:00", "Pausar hasta mañana, se reanuda a las 9:00"},
        {"Until tomorrow resumes at 9:00", "Hasta mañana se reanuda a las 9:00"},
        {"7 pinned windows", "7 ventanas fijadas"},
        {"3 pinned window", "3 ventanas fijadas"},
        {"1 pinned window", "1 ventana fijada"},
        {"5 pinned", "5 fijadas"},
        {"4 saved choices", "4 elecciones guardadas"},
        {"4 saved choice", "4 elección guardada"},
        {"Pin “Notes — Draft”", "Fijar “Notes — Draft”"},
        {"Unpin “Inbox”", "Soltar “Inbox”"},
        {"All windows (12)… (L)", "Todas las ventanas (12)… (L)"},
        {"All 12 windows, including covered windows", "Las 12 ventanas, incluidas las cubiertas"},
        {"Kept Safari · One window", "Mantenida Safari · Una ventana"},
        {"Vanished Mail · Whole app", "Oculta Mail · Toda la app"},
        {"Slack · Whole app", "Slack · Toda la app"},
        {"Nokto 2.0 is available", "Nokto 2.0 está disponible"},
        {"Nokto 2.0 is up to date.", "Nokto 2.0 está actualizado."},
        {"Update available: Nokto 2.1", "Actualización disponible: Nokto 2.1"},
        {"Downloading Nokto 2.1…", "Descargando Nokto 2.1…"},
        {"Updated to Nokto 2.1. Relaunching…", "Actualizado a Nokto 2.1. Reiniciando…"},
        {"Update to Nokto 2.1 & Relaunch", "Actualizar a Nokto 2.1 y reiniciar"},
        {"Opened verified Nokto 2.1 installer.", "Se abrió el instalador verificado de Nokto 2.1."},
        {"Undo this choice for all Terminal windows", "Deshacer esta opción para todas las ventanas de Terminal"},
        {"Keep all Zed windows lit", "Mantener encendidas todas las ventanas de Zed"},
        {"Vanish all Zed windows", "Ocultar todas las ventanas de Zed"},
        {"Keep Notes, Draft, lit", "Mantener Notes, Draft, encendida"},
        {"Keep Zed lit", "Mantener Zed encendida"},
        {"Vanish Zed", "Ocultar Zed"},
        {"Zed · K: Keep · V: Vanish · U: Undo", "Zed · K: Mantener · V: Ocultar · U: Deshacer"},
        {"No window matches “abc”.", "Ninguna ventana coincide con “abc”."},
        {"Remove this choice for Zed, all windows", "Quitar esta opción para Zed, todas las ventanas"},
        {"Action for Zed", "Acción para Zed"},
        {"Use Fade", "Usar Fundido"},
        {"Try saved effect: Black Hole", "Probar efecto guardado: Agujero negro"},
        {"Play Melt preview", "Reproducir vista previa de Derretir"},
        {"Show Eclipse preview", "Mostrar vista previa de Eclipse"},
        {"Remove Slack", "Quitar Slack"},
        {"Work Focus options", "Opciones de Work Focus"},
        {" Last checked 5 min ago.", " Última comprobación: 5 min ago."},
        {"Server returned HTTP 503.", "El servidor devolvió HTTP 503."},
        {"Couldn't change Open at login. Denied", "No se pudo cambiar Abrir al iniciar sesión. Denied"},
        {"Couldn't open Settings…", "No se pudo abrir Ajustes…"},
        {"no input for 45 s", "sin entrada durante 45 s"},
        {"Protecting 4 screens", "Protegiendo 4 pantallas"},
        {"Nokto for Mac 2.0", "Nokto para Mac 2.0"},
        {"Nokto for Linux 0.1.0", "Nokto para Linux 0.1.0"},
        {"It's running from /tmp. In your Applications folder it keeps working after you eject the disk image or "
         "clean up Downloads.",
         "Se está ejecutando desde /tmp. En tu carpeta Aplicaciones seguirá funcionando después de expulsar la "
         "imagen de disco o limpiar Descargas."},
        {"It's running from /tmp. In your Applications folder it keeps working after you clean up Downloads or the "
         "folder it was unpacked in.",
         "Se está ejecutando desde /tmp. En tu carpeta Aplicaciones seguirá funcionando después de limpiar Descargas "
         "o la carpeta donde se descomprimió."},
        // Texts that no rule takes come back unchanged.
        {"Terminal — zsh — 80×24", "Terminal — zsh — 80×24"},
        {"many hours", "many hours"},
        {"1 kept · 2 kept · 3 vanished", "1 kept · 2 kept · 3 vanished"},
        {"Vanish this choice now", "Vanish this choice now"},
        {"Page 2 of 3 pinned", "Page 2 of 3 pinned"},
    };
    for (const auto& [english, spanish] : cases) {
        // A regional code is used here, which shows that the rules accept more than plain "es".
        EXPECT_EQ(localized(english, "es-MX"), spanish) << english;
        // English must bypass the rules, or "+5 minutes" could lose its plus sign.
        EXPECT_EQ(localized(english, "en"), english) << english;
    }
    // An empty optional means that no rule applied, which differs from a translation equal to its
    // source. localized hides that difference by returning its input, so translateBuiltText is
    // called directly.
    EXPECT_FALSE(translateBuiltText("Terminal — zsh", "es").has_value());
    // Where a prefix and a suffix overlap, nothing lies between them and the rule still applies.
    EXPECT_EQ(translateBuiltText("STEP OF 4", "es"), "PASO  DE 4");
}

// formatText reads patterns of its own: %@, %d and %lld take the next argument, %% gives a percent
// sign, and other sequences are copied. A mismatch between pattern and arguments therefore has a
// defined result, which the cases pin down.
TEST(TextFormatTest, PlaceholdersAreFilledWithoutPrintf) {
    struct Case {
        const char* format;
        std::vector<FormatArgument> arguments;
        const char* expected;
    };
    // "Atenuado %d%%" uses one argument: %d prints 50, and %% prints its sign without taking one.
    // The argument "a%n" is inserted as it is and not scanned again, while %s, %n and %x in the
    // pattern are copied through. With too few arguments the placeholder remains, so %lld stays
    // visible after "uno". A percent sign at the end stands for itself, and a string given to %d
    // is printed as "tres".
    const Case cases[] = {
        {"Necesita %@", {std::string("Accesibilidad")}, "Necesita Accesibilidad"},
        {"Efectos, %lld de %lld: %@", {std::int64_t{2}, std::int64_t{9}, std::string("Fundido")},
         "Efectos, 2 de 9: Fundido"},
        {"Atenuado %d%%", {std::int64_t{50}}, "Atenuado 50%"},
        {"%@ %s %n %x", {std::string("a%n")}, "a%n %s %n %x"},
        {"Faltan %@ y %lld", {std::string("uno")}, "Faltan uno y %lld"},
        {"100%", {}, "100%"},
        {"%d ventanas", {std::string("tres")}, "tres ventanas"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatText(c.format, c.arguments), c.expected) << c.format;
    // The steps in order: translate the pattern with its placeholders still in it, translate the
    // value by itself, then fill. Filling first would give "Effects, 1 of 9: Melt", which no
    // longer equals the table's key and would depend on a rule.
    EXPECT_EQ(formatText(localized("Effects, %lld of %lld: %@", "es"),
                         {std::int64_t{1}, std::int64_t{9}, localized("Melt", "es")}),
              "Efectos, 1 de 9: Derretir");
}

// The variables rank LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and a higher one wins even when it isn't
// Spanish: LC_ALL=fr_FR.UTF-8 beats LC_MESSAGES=es_ES. With none of them set the answer is "en".
TEST(LocalizationTest, LanguageComesFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> environment;
        const char* expected;
    };
    // The encoding and the modifier are cut off, so "es_MX.UTF-8" gives "es_MX" and "es_ES@euro"
    // gives "es_ES". The region is kept, in the underscore form that isSpanish accepts. LANGUAGE
    // may hold a list, and its first entry is taken: "es:en" gives "es".
    const Case cases[] = {
        {{}, "en"},
        {{{"LANG", "es_MX.UTF-8"}}, "es_MX"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "es_ES@euro"}}, "es_ES"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "es_ES"}}, "fr_FR"},
        {{{"LANGUAGE", "es:en"}, {"LC_ALL", "fr_FR.UTF-8"}}, "es"},
        {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "de_DE"}}, "de_DE"},
    };
    for (const auto& c : cases) {
        // Stands in for getenv, so the case doesn't depend on the real environment of the test
        // run. A missing name gives nullptr, as getenv does, and the pointer into the map stays
        // valid because the case outlives the call.
        auto lookup = [&](const char* name) -> const char* {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(uiLanguageCode(lookup), c.expected);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
