#pragma once

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <optional>

namespace tavimo {

// The optional artwork shipped with the app: PNG files by name in one folder (the
// app's resource folder ":/bundle"). A loaded picture is kept for the rest of the
// run; a missing one is looked up again next time. Main thread only.
class BundleImages {
public:
    explicit BundleImages(QString folder);

    static BundleImages& shared();
    // Tests put a folder of their own in its place (nullptr puts the app's back).
    static void setShared(BundleImages* replacement);

    // The picture "<name>.png", kept for later calls; none when the folder has no such
    // file or it is no image.
    std::optional<QImage> image(const QString& name);
    // The same read every time, without the cache (for callers that keep what they load).
    std::optional<QImage> loadPNG(const QString& name);
    // Whether "<name>.png" is there and reads as a PNG, from its header alone (the
    // picture is not decoded for this); a present answer is kept.
    bool contains(const QString& name);
    // How many times a file was read; the cache keeps this at one per present picture.
    int fileLoads() const { return fileLoads_; }

private:
    QString folder_;
    QHash<QString, QImage> cache_;
    QSet<QString> present_;
    int fileLoads_ = 0;
};

// The shared loader's picture of that name, cached.
std::optional<QImage> imageFromBundle(const QString& name);
// The shared loader's picture of that name, read afresh.
std::optional<QImage> loadPNG(const QString& name);

} // namespace tavimo
