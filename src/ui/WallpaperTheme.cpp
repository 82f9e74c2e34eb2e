#include "ui/WallpaperTheme.h"

#include "platform/DesktopPicture.h"
#include "sampling/ScreenState.h"
#include "ui/PngThumbnail.h"
#include "ui/ReadableColour.h"

#include <QColorSpace>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QPointer>
#include <QQmlEngine>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace tavimo {

WallpaperTheme::WallpaperTheme(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    refresh();
    if (!deps_.watch) return;
    timer_ = new QTimer(this);
    timer_->setInterval(20000);
    connect(timer_, &QTimer::timeout, this, &WallpaperTheme::refresh);
    timer_->start();
    // A switch between light and dark re-derives the colour without sampling again.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool WallpaperTheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) reapply();
    return QObject::eventFilter(watched, event);
}

WallpaperTheme::~WallpaperTheme() = default;

namespace {
WallpaperTheme* themeOverride = nullptr;
} // namespace

void WallpaperTheme::setShared(WallpaperTheme* replacement) { themeOverride = replacement; }

WallpaperTheme& WallpaperTheme::shared() {
    if (themeOverride) return *themeOverride;
    static WallpaperTheme* instance = new WallpaperTheme(Deps{
        &DesktopPicture::system(), &ScreenState::shared(),
        [] { return !QGuiApplication::screens().isEmpty(); }, &WallpaperTheme::systemIsDark, {}, true});
    return *instance;
}

WallpaperTheme* WallpaperTheme::create(QQmlEngine*, QJSEngine*) {
    WallpaperTheme* theme = &shared();
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

bool WallpaperTheme::systemIsDark() {
    // The same rule as the views' Theme.dark: a dark window colour.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

void WallpaperTheme::clearBackground() {
    if (!background_) return;
    background_.reset();
    emit changed();
}

void WallpaperTheme::refresh() {
    if (deps_.screen && deps_.screen->isIdle()) return;
    if (deps_.hasScreen && !deps_.hasScreen()) {
        clearBackground();
        return;
    }
    DesktopPicture* picture = deps_.picture;
    if (!picture) {
        clearBackground();
        return;
    }
    const bool dark = deps_.systemIsDark ? deps_.systemIsDark() : true;
    auto queues = deps_.queues;
    QPointer<WallpaperTheme> self(this);
    queues.background([picture, dark, queues, self] {
        const std::optional<DesktopPicture::Picture> found = picture->current(dark);
        QString key;
        if (found) {
            key = found->path;
            // An unreadable date only shortens the key.
            const QDateTime modified = QFileInfo(found->path).lastModified();
            if (modified.isValid()) key += QString::number(modified.toMSecsSinceEpoch() / 1000.0, 'f', 3);
        }
        queues.main(self.data(), [self, found, key] {
            if (!self) return;
            self->pictureFound(found.has_value(), found ? found->path : QString(), key,
                               found ? found->fill : std::nullopt);
        });
    });
}

void WallpaperTheme::pictureFound(bool found, const QString& path, const QString& key, std::optional<Sample> fill) {
    if (!found) {
        clearBackground();
        return;
    }
    if (key == lastKey_) return;
    lastKey_ = key;
    auto queues = deps_.queues;
    QPointer<WallpaperTheme> self(this);
    queues.background([path, key, fill, queues, self] {
        std::optional<Sample> sample = sampleTopRight(path);
        if (!sample) sample = fill;
        queues.main(self.data(), [self, key, sample] {
            // A slow sampling of an older picture must not overwrite the newer one's colour.
            if (!self || self->lastKey_ != key) return;
            self->apply(sample);
        });
    });
}

void WallpaperTheme::apply(std::optional<Sample> sample) {
    lastSample_ = sample;
    if (!sample) {
        clearBackground();
        return;
    }
    reapply();
}

void WallpaperTheme::reapply() {
    if (!lastSample_) return;
    const bool dark = deps_.systemIsDark ? deps_.systemIsDark() : true;
    const Derived derived = derive(*lastSample_, dark);
    const QColor colour = QColor::fromRgbF(float(derived.colour[0]), float(derived.colour[1]), float(derived.colour[2]));
    if (background_ == colour && isDark_ == derived.dark) return;
    background_ = colour;
    isDark_ = derived.dark;
    emit changed();
}

WallpaperTheme::Derived WallpaperTheme::derive(Sample sample, bool dark) {
    const double target = dark ? 0.0 : 1.0;
    const double text = dark ? 1.0 : 0.0;
    double mix = dark ? 0.5 : 0.7;
    Sample mixed{};
    while (true) {
        for (int i = 0; i < 3; ++i) mixed[i] = sample[i] + (target - sample[i]) * mix;
        if (mix >= 0.95) break;
        const double l = relativeLuminance(mixed[0], mixed[1], mixed[2]);
        if ((std::max(l, text) + 0.05) / (std::min(l, text) + 0.05) >= 10) break;
        mix += 0.05;
    }
    return {mixed, dark};
}

namespace {

QPixelFormat::ColorModel colourModel(QImage::Format format) { return QImage::toPixelFormat(format).colorModel(); }

// Pixels that carry their own red, green and blue.
bool hasColourChannels(QImage::Format format) {
    const QPixelFormat::ColorModel model = colourModel(format);
    return model == QPixelFormat::RGB || model == QPixelFormat::BGR;
}

// The pixel kind the decoder found in the file's header; Format_Invalid where it read none
// or does not say. A decoder that failed to read the header leaves the kind it would
// answer unwritten (Qt's JPEG reader does), and Qt takes the kind as a table index, so it
// is asked only once the picture's size was read, and a value outside the kinds Qt has
// counts as none.
QImage::Format headerFormat(QImageReader& reader, QSize size) {
    if (!size.isValid()) return QImage::Format_Invalid;
    const int format = reader.imageFormat();
    return format > QImage::Format_Invalid && format < QImage::NImageFormats ? QImage::Format(format) : QImage::Format_Invalid;
}

} // namespace

std::optional<WallpaperTheme::Sample> WallpaperTheme::sampleTopRight(const QString& path) {
    QImage image;
    if (isPng(path)) {
        // Every PNG is read row by row by our own reader, which skips the chunks the sample
        // does not need (Qt's inflates every compressed comment while it reads the header),
        // holds one row at a time whatever the pixel kind, keeps a one-bit picture's colour
        // table, and takes a 16-bit picture's transparent colour as it is (Qt 6.4 reads its
        // alpha from memory it never wrote).
        std::optional<QImage> thumbnail = pngThumbnail(path, 96);
        if (!thumbnail) return std::nullopt;
        image = *std::move(thumbnail);
    } else {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        const QImage::Format format = headerFormat(reader, size);
        // A decoder that can scale (JPEG) reads only the thumbnail's pixels. Pixels
        // without colour or grey of their own (a colour table, alpha alone) are made full
        // colour before any scaling, so that colours are blended, not table entries.
        const bool keepsColour = hasColourChannels(format) || colourModel(format) == QPixelFormat::Grayscale;
        if (size.isValid() && (size.width() > 96 || size.height() > 96) && keepsColour)
            reader.setScaledSize(size.scaled(96, 96, Qt::KeepAspectRatio));
        image = reader.read();
        if (image.isNull()) return std::nullopt;
        if (!keepsColour)
            image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (image.width() > 96 || image.height() > 96)
            image = image.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) return std::nullopt;
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < 16; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 16; x < 32; ++x) {
            for (int c = 0; c < 3; ++c) sums[c] += row[x * 4 + c];
        }
    }
    return Sample{sums[0] / 256.0 / 255.0, sums[1] / 256.0 / 255.0, sums[2] / 256.0 / 255.0};
}

} // namespace tavimo
