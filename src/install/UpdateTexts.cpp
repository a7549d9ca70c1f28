/*
 * Supplies the updater's status messages in English or Spanish. Messages that contain a version
 * are stored as the text before and after it, the others as whole sentences. `updateText` looks
 * for the first kind and falls back to the second, so each message belongs in just one of the two
 * tables.
 */
#include "install/UpdateTexts.h"

#include "common/Localization.h"

namespace nokto {

namespace {

// Holds pointers to string literals, which live as long as the program, so returning a pair by
// value is enough.
struct Pair {
    const char* english;
    const char* spanish;
};

// Before and after the version, for the texts that hold one.
struct Around {
    Pair before;
    Pair after;
};

Pair plainText(UpdateText row) {
    switch (row) {
    case UpdateText::checking:
        return {"Checking for updates\u2026", "Buscando actualizaciones\u2026"};
    case UpdateText::checkFailed:
        return {"Could not check for updates right now.", "No se pudo buscar actualizaciones ahora."};
    case UpdateText::downloadFailed:
        return {"Update download failed.", "Fall\u00f3 la descarga de la actualizaci\u00f3n."};
    case UpdateText::verificationFailed:
        return {"Update verification failed (SHA-256 mismatch).", "Fall\u00f3 la verificaci\u00f3n (SHA-256 no coincide)."};
    case UpdateText::prepareFailed:
        return {"Could not prepare update file.", "No se pudo preparar el archivo de actualizaci\u00f3n."};
    case UpdateText::unpackFailed:
        return {"Could not unpack the update archive.", "No se pudo descomprimir el paquete de actualizaci\u00f3n."};
    case UpdateText::signatureFailed:
        return {"Update code signature verification failed.", "Fall\u00f3 la verificaci\u00f3n de firma digital."};
    case UpdateText::openedInstallPage:
        return {"Opened Nokto download page.", "Se abri\u00f3 la p\u00e1gina de descarga de Nokto."};
    case UpdateText::replaceFailed:
        return {"Could not replace application bundle.", "No se pudo reemplazar la aplicaci\u00f3n."};
    case UpdateText::quitToFinish:
        return {"Update installed. Quit Nokto, then open it again to finish.",
                "Actualizaci\u00f3n instalada. Sal de Nokto y vuelve a abrirlo para terminar."};
    // Reached by rows that hold a version, and by a new row until it gets a case in one of the
    // tables; the message is then empty.
    default:
        return {"", ""};
    }
}

Around versionText(UpdateText row) {
    switch (row) {
    case UpdateText::available:
        // An empty "after" is fine, because only the English "before" is tested to recognise a row
        // with a version.
        return {{"Update available: Nokto ", "Actualizaci\u00f3n disponible: Nokto "}, {"", ""}};
    case UpdateText::upToDate:
        return {{"Nokto ", "Nokto "}, {" is up to date.", " est\u00e1 actualizado."}};
    case UpdateText::downloading:
        return {{"Downloading Nokto ", "Descargando Nokto "}, {"\u2026", "\u2026"}};
    case UpdateText::openedInstaller:
        return {{"Opened verified Nokto ", "Se abri\u00f3 el instalador verificado de Nokto "}, {" installer.", "."}};
    case UpdateText::relaunching:
        return {{"Updated to Nokto ", "Actualizado a Nokto "}, {". Relaunching\u2026", ". Reiniciando\u2026"}};
    // The empty "before" tells `updateText` that this row has no version text.
    default:
        return {{"", ""}, {"", ""}};
    }
}

} // namespace

std::string updateText(UpdateText row, std::string_view language, std::string_view version) {
    const bool spanish = isSpanish(language);
    const Around around = versionText(row);
    // A row with a version must therefore have a non-empty English "before"; otherwise it is
    // looked up as plain text and its version is dropped.
    if (*around.before.english == '\0') {
        const Pair plain = plainText(row);
        return spanish ? plain.spanish : plain.english;
    }
    // For `upToDate` in English with version "1.2", "Nokto " + "1.2" + " is up to date." gives
    // "Nokto 1.2 is up to date." The version is inserted as given, without trimming.
    return std::string(spanish ? around.before.spanish : around.before.english) + std::string(version) +
           (spanish ? around.after.spanish : around.after.english);
}

} // namespace nokto
