/*
 * Lists up to three names and counts the rest; an empty list gives empty text.
 */
#include "sampling/JoinedNames.h"

namespace tavimo {

QString joinedNames(const QStringList& names) {
    QString text = names.mid(0, 3).join(QStringLiteral(", "));
    if (names.size() > 3)
        text += QStringLiteral(" and ") + QString::number(names.size() - 3) + QStringLiteral(" more");
    return text;
}

} // namespace tavimo
