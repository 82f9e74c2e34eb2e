/*
 * Finds PNG pictures by name in one folder and remembers what it found. image() goes through the
 * cache and falls back to loadPNG(), while contains() answers from the cache or the file's header
 * and keeps its own set of names. The free functions at the end go to the shared instance, which
 * setShared can swap.
 */
#include "ui/BundleImages.h"

#include <QFile>
#include <QImageReader>

namespace tavimo {

BundleImages::BundleImages(QString folder) : folder_(std::move(folder)) {}

namespace {
// Not owned: a replacement has to stay alive until another one or nullptr is set.
BundleImages* imagesOverride = nullptr;
} // namespace

void BundleImages::setShared(BundleImages* replacement) { imagesOverride = replacement; }

BundleImages& BundleImages::shared() {
    if (imagesOverride) return *imagesOverride;
    static BundleImages images(QStringLiteral(":/bundle"));
    return images;
}

std::optional<QImage> BundleImages::image(const QString& name) {
    if (auto it = cache_.constFind(name); it != cache_.constEnd()) return *it;
    std::optional<QImage> picture = loadPNG(name);
    if (picture) cache_.insert(name, *picture);
    return picture;
}

bool BundleImages::contains(const QString& name) {
    if (name.isEmpty()) return false;
    if (present_.contains(name) || cache_.contains(name)) return true;
    QImageReader reader(folder_ + u'/' + name + QStringLiteral(".png"), "PNG");
    if (!reader.canRead()) return false;
    present_.insert(name);
    return true;
}

std::optional<QImage> BundleImages::loadPNG(const QString& name) {
    const QString path = folder_ + u'/' + name + QStringLiteral(".png");
    if (name.isEmpty() || !QFile::exists(path)) return std::nullopt;
    // Counted before decoding, so a file that exists but fails to load counts too.
    ++fileLoads_;
    QImage picture;
    if (!picture.load(path, "PNG")) return std::nullopt;
    return picture;
}

std::optional<QImage> imageFromBundle(const QString& name) { return BundleImages::shared().image(name); }

std::optional<QImage> loadPNG(const QString& name) { return BundleImages::shared().loadPNG(name); }

} // namespace tavimo
