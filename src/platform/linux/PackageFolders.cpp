/*
 * Tells by the extension alone whether a folder name belongs to a fixed set of package types,
 * ignoring case.
 */
#include "platform/linux/PackageFolders.h"

#include <QSet>
#include <QString>

namespace tavimo {

bool isPackageFolderName(QStringView name) {
    static const QSet<QString> extensions{
        QStringLiteral("app"),           QStringLiteral("bundle"),       QStringLiteral("framework"),
        QStringLiteral("photoslibrary"), QStringLiteral("musiclibrary"), QStringLiteral("tvlibrary"),
        QStringLiteral("fcpbundle"),     QStringLiteral("imovielibrary"), QStringLiteral("photolibrary"),
        QStringLiteral("aplibrary"),     QStringLiteral("logicx"),       QStringLiteral("band"),
        QStringLiteral("mlmodelc"),      QStringLiteral("mlpackage"),    QStringLiteral("pages"),
        QStringLiteral("key"),           QStringLiteral("numbers"),      QStringLiteral("sparsebundle"),
        QStringLiteral("mpkg"),
    };
    const qsizetype dot = name.lastIndexOf(u'.');
    // Text is needed on both sides of the last dot: ".app" (dot at 0), "app" (no dot, -1) and
    // "Foo." are refused, while "My.Tool.APP" is looked up as "app".
    if (dot <= 0 || dot + 1 == name.size()) return false;
    return extensions.contains(name.mid(dot + 1).toString().toLower());
}

} // namespace tavimo
