#pragma once

#include <QQuickImageProvider>

namespace tavimo {

// "image://fileicon/<MIME type>": the icon theme's picture for files of that type,
// made once per type; a plain page where the theme has none.
class FileIconProvider final : public QQuickImageProvider {
public:
    FileIconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The source of the icon of the file at `path`, by the MIME type its name gives;
    // the file itself is not touched.
    static QString sourceFor(const QString& path);
};

} // namespace tavimo
