#pragma once

#include <QLocale>
#include <QString>

namespace tavimo {

// The name `locale` gives the region with this code ("DE" → "Germany", "Deutschland"),
// or the code itself when the locale has no name for it.
QString regionName(const QString& code, const QLocale& locale = QLocale());

} // namespace tavimo
