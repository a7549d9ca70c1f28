/*
 * Looks a title up in the text table, with the UI language read once, at the first call.
 */
#include "ui/Localizable.h"

#include "common/Localization.h"

namespace nokto {

QString localizable(const QString& key) {
    static const std::string language = uiLanguageCode();
    return QString::fromStdString(localized(key.toStdString(), language));
}

} // namespace nokto
