// The panel's desktop-picture sampling of one picture, as the desktop-matching
// background does it: the scaled decode, the colour conversion and the mean of the
// top-right quarter. Prints the mean colour and the milliseconds the sampling took
// inside the program, so scripts/bench-wallpaper.sh can time it beside ImageMagick.
#include "ui/WallpaperTheme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PICTURE\n", argv[0]);
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const auto sample = tavimo::WallpaperTheme::sampleTopRight(QString::fromLocal8Bit(argv[1]));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!sample) {
        std::fprintf(stderr, "%s: not a picture this build can read\n", argv[1]);
        return 1;
    }
    std::printf("%.4f %.4f %.4f %.2f\n", (*sample)[0], (*sample)[1], (*sample)[2], ms);
    return 0;
}
