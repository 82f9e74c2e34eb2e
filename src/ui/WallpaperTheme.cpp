#include "ui/WallpaperTheme.h"

#include <QQmlEngine>

namespace tavimo {

WallpaperTheme::WallpaperTheme(QObject* parent) : QObject(parent) {}

WallpaperTheme& WallpaperTheme::shared() {
    static WallpaperTheme* instance = new WallpaperTheme;
    return *instance;
}

WallpaperTheme* WallpaperTheme::create(QQmlEngine*, QJSEngine*) {
    WallpaperTheme* theme = &shared();
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

void WallpaperTheme::refresh() {}

} // namespace tavimo
