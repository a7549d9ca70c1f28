#pragma once

#include <QString>

namespace nokto {

// A visible title looked up as a localisable key in the program's text table, in the UI language; the key
// itself (English) when the table has no entry.
QString localizable(const QString& key);

} // namespace nokto
