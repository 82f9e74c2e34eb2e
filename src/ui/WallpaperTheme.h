#pragma once

#include "platform/Dispatch.h"

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;
class QTimer;

namespace tavimo {

class DesktopPicture;
class ScreenState;

// The menu-bar panel's background matched to the desktop picture: the mean colour of
// the picture's top-right quarter, darkened or lightened until text on it reads well.
// It samples whether or not the panel uses the result.
class WallpaperTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The colour derived from the desktop picture, or undefined while there is none.
    Q_PROPERTY(QVariant background READ backgroundValue NOTIFY changed)
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
public:
    using Sample = std::array<double, 3>;  // r, g, b from 0 to 1
    struct Derived {
        Sample colour;
        bool dark = true;
    };

    struct Deps {
        DesktopPicture* picture = nullptr;
        ScreenState* screen = nullptr;
        std::function<bool()> hasScreen;     // whether any screen is attached
        std::function<bool()> systemIsDark;  // the appearance the app's views follow
        dispatch::Queues queues;
        bool watch = true;                   // the 20 s timer and the appearance notice
    };

    explicit WallpaperTheme(Deps deps, QObject* parent = nullptr);
    ~WallpaperTheme() override;

    // The app's theme, created on first use. Tests install their own (nullptr puts the app's back).
    static WallpaperTheme& shared();
    static void setShared(WallpaperTheme* replacement);
    static WallpaperTheme* create(QQmlEngine*, QJSEngine*);

    // Asks the desktop for its picture and samples it again when its path or
    // modification time changed. Returns at once.
    void refresh();
    // Derives the colour again from the last sample for the current appearance.
    void reapply();
    void apply(std::optional<Sample> sample);

    static Derived derive(Sample sample, bool dark);
    // The mean colour of the picture's top-right quarter; none when it cannot be read.
    static std::optional<Sample> sampleTopRight(const QString& path);
    // The appearance of the application's palette (the one the views draw in).
    static bool systemIsDark();

    const std::optional<QColor>& background() const { return background_; }
    bool isDark() const { return isDark_; }
    const QString& lastKey() const { return lastKey_; }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVariant backgroundValue() const { return background_ ? QVariant(*background_) : QVariant(); }
    void clearBackground();
    void pictureFound(bool found, const QString& path, const QString& key, std::optional<Sample> fill);

    Deps deps_;
    std::optional<QColor> background_;
    bool isDark_ = true;
    QString lastKey_;
    std::optional<Sample> lastSample_;
    QTimer* timer_ = nullptr;
};

} // namespace tavimo
