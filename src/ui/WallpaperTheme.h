#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace tavimo {

// The panels' background matched to the desktop picture. Not built yet: refresh
// samples nothing, so no colour is ever derived and the panels keep their plain
// background.
class WallpaperTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The colour derived from the desktop picture, or undefined while there is none.
    Q_PROPERTY(QVariant background READ backgroundValue NOTIFY changed)
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
public:
    explicit WallpaperTheme(QObject* parent = nullptr);

    static WallpaperTheme& shared();
    static WallpaperTheme* create(QQmlEngine*, QJSEngine*);

    void refresh();
    const std::optional<QColor>& background() const { return background_; }
    bool isDark() const { return isDark_; }

signals:
    void changed();

private:
    QVariant backgroundValue() const { return background_ ? QVariant(*background_) : QVariant(); }

    std::optional<QColor> background_;
    bool isDark_ = false;
};

} // namespace tavimo
