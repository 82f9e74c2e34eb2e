#include "ui/WallpaperTheme.h"

namespace tavimo {

WallpaperTheme::WallpaperTheme(QObject* parent) : QObject(parent) {}

WallpaperTheme& WallpaperTheme::shared() {
    static WallpaperTheme* instance = new WallpaperTheme;
    return *instance;
}

void WallpaperTheme::refresh() {}

} // namespace tavimo
