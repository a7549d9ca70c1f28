/*
 * Converts a page's title from UTF-8 by its explicit length, then passes it to localizable.
 */
#include "settings/view/PageTitleText.h"

#include "ui/Localizable.h"

namespace nokto {

QString pageTitleText(Page page) {
    const std::string_view title = pageTitle(page);
    return localizable(QString::fromUtf8(title.data(), qsizetype(title.size())));
}

} // namespace nokto
