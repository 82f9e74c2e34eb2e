#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

// The system-symbol names the views use, and the emoji of the stage cards, mapped to
// glyphs of the Material Icons font.
class SymbolMap : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static bool isKnown(const QString& name);
    // The glyph for `name`; a neutral dot for a name without one.
    Q_INVOKABLE static QString glyph(const QString& name);
    static QStringList knownNames();
    // The font family the glyphs belong to, loaded once.
    Q_INVOKABLE static QString fontFamily();
};

} // namespace tavimo
