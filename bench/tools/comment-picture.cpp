// Writes the small PNG that carries many compressed comments (8 × 8 pixels, 50 comments
// of 7.9 MB each, some 386 KB of file), so scripts/bench-wallpaper-files.sh can time the
// desktop-picture sampling of it.
#include "support/PngFile.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    const QByteArray picture = tavimo::test::png::commentPicture();
    if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size()) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    return 0;
}
