#pragma once

#include <QObject>

namespace tavimo {

// The panels' background matched to the desktop picture. Not built yet: refresh
// samples nothing and the panels keep their plain background.
class WallpaperTheme : public QObject {
    Q_OBJECT
public:
    explicit WallpaperTheme(QObject* parent = nullptr);

    static WallpaperTheme& shared();

    void refresh();

signals:
    void changed();
};

} // namespace tavimo
