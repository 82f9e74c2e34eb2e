#include "ui/BundleImages.h"

#include <QFile>

namespace tavimo {

BundleImages::BundleImages(QString folder) : folder_(std::move(folder)) {}

BundleImages& BundleImages::shared() {
    static BundleImages images(QStringLiteral(":/bundle"));
    return images;
}

std::optional<QImage> BundleImages::image(const QString& name) {
    if (auto it = cache_.constFind(name); it != cache_.constEnd()) return *it;
    std::optional<QImage> picture = loadPNG(name);
    if (picture) cache_.insert(name, *picture);
    return picture;
}

std::optional<QImage> BundleImages::loadPNG(const QString& name) {
    const QString path = folder_ + u'/' + name + QStringLiteral(".png");
    if (name.isEmpty() || !QFile::exists(path)) return std::nullopt;
    ++fileLoads_;
    QImage picture;
    if (!picture.load(path, "PNG")) return std::nullopt;
    return picture;
}

std::optional<QImage> imageFromBundle(const QString& name) { return BundleImages::shared().image(name); }

std::optional<QImage> loadPNG(const QString& name) { return BundleImages::shared().loadPNG(name); }

} // namespace tavimo
