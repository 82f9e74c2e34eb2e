#include "ui/PanelKit.h"

#include "platform/AppIconSource.h"
#include "ui/BundleImages.h"
#include "ui/MenuBarLabel.h"
#include "ui/PanelComponents.h"
#include "ui/ReadableColour.h"
#include "ui/disk/FileIconProvider.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QIcon>
#include <QQmlEngine>
#include <QQuickImageProvider>

namespace tavimo {

namespace {

// Text that does not parse as a number counts as absent too, just like undefined and null.
std::optional<double> optionalNumber(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

std::optional<QString> optionalText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.toString();
}

// The way through a double loses nothing, since a double holds every 32-bit integer exactly.
std::optional<std::int32_t> optionalPID(const QVariant& value) {
    const std::optional<double> number = optionalNumber(value);
    if (!number) return std::nullopt;
    return std::int32_t(*number);
}

// An app's icon: a file path, or a name in the desktop's icon theme.
QImage loadAppIcon(const QString& icon, const QSize& size) {
    // A view that sets no source size asks with an invalid or empty one, and 64 by 64 stands in.
    const QSize wanted = size.isValid() && !size.isEmpty() ? size : QSize(64, 64);
    if (QFileInfo(icon).isAbsolute()) {
        QImage image(icon);
        // The proportions are kept, so a 128 by 64 picture asked for at 64 by 64 comes out 64 by
        // 32.
        return image.isNull() ? image : image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const QIcon themed = QIcon::fromTheme(icon);
    return themed.isNull() ? QImage() : themed.pixmap(wanted).toImage();
}

const QString dimmedPrefix = QStringLiteral("dimmed/");
// "template/<colour>/<name>": the picture as a template in that colour.
const QString templatePrefix = QStringLiteral("template/");
const QString bundlePrefix = QStringLiteral("image://bundle/");

// Halves the colour saturation of every pixel, keeping its alpha.
QImage halfSaturated(const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QColor c = QColor::fromRgba(line[x]);
            // A grey pixel has the hue -1, which setHsvF accepts, and stays as it is; pure red
            // turns to about (255, 128, 128).
            c.setHsvF(c.hsvHueF(), c.hsvSaturationF() * 0.5f, c.valueF(), c.alphaF());
            line[x] = c.rgba();
        }
    }
    return image;
}

// Reads one prefix per id, so dimming and tinting do not combine: after "dimmed/" the whole rest
// is taken as the picture's name. An unknown name gives a null image.
class BundleImageProvider final : public QQuickImageProvider {
public:
    BundleImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize&) override {
        QImage image;
        if (id.startsWith(templatePrefix)) {
            const QString rest = id.mid(templatePrefix.size());
            // Only the first slash splits, so a picture's name may hold slashes itself. Without a
            // slash, or with no colour before it, the image stays null.
            const qsizetype slash = rest.indexOf(u'/');
            if (slash > 0) image = templateTinted(imageFromBundle(rest.mid(slash + 1)).value_or(QImage()),
                                                  QColor(u'#' + rest.left(slash)));
        } else {
            const bool dimmed = id.startsWith(dimmedPrefix);
            image = imageFromBundle(dimmed ? id.mid(dimmedPrefix.size()) : id).value_or(QImage());
            if (dimmed && !image.isNull()) image = halfSaturated(image);
        }
        if (size) *size = image.size();
        return image;
    }
};

// Looks the process up anew when the view loads the address, apart from the check appIconSource
// made when it built it.
class AppIconProvider final : public QQuickImageProvider {
public:
    AppIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override {
        QImage image;
        if (const std::optional<QString> icon = AppIconSource::system().iconFor(id.toInt()))
            image = loadAppIcon(*icon, requested);
        if (size) *size = image.size();
        return image;
    }
};

// The app's icon and its menu-bar pictures, drawn in code.
class MenuBarImageProvider final : public QQuickImageProvider {
public:
    MenuBarImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override {
        QImage image;
        // Other ids are read by their ends: "on-dark" is the lit icon for a dark ground, and an id
        // that does not end in "dark" gets the light one.
        if (id == QLatin1String("app"))
            image = appIconImage(requested.isValid() && requested.width() > 0 ? requested.width() : 128);
        else
            image = menuBarIcon(id.startsWith(QLatin1String("on")),
                                id.endsWith(QLatin1String("dark")) ? IconGround::dark : IconGround::light);
        if (size) *size = image.size();
        return image;
    }
};

} // namespace

QString PanelKit::ringCenterText(const QVariant& fraction, const QVariant& center) {
    return tavimo::ringCenterText(optionalNumber(fraction), optionalText(center));
}

double PanelKit::ringArcTrim(const QVariant& fraction) {
    // Real lengths lie between 0.005 and 1, so -1 cannot be mistaken for one.
    return tavimo::ringArcTrim(optionalNumber(fraction)).value_or(-1);
}

QString PanelKit::bundleImage(const QString& name) {
    if (name.isEmpty() || !BundleImages::shared().contains(name)) return {};
    return bundlePrefix + name;
}

QString PanelKit::dimmedImage(const QString& source) {
    // Any other source passes unchanged, including the "" that bundleImage gives for a missing
    // picture, so the calls can be chained.
    if (!source.startsWith(bundlePrefix)) return source;
    return bundlePrefix + dimmedPrefix + source.mid(bundlePrefix.size());
}

// The colour goes in as alpha, red, green, blue without its "#", which would start a fragment in
// an address; the provider puts it back. Opaque red gives "template/ffff0000/<name>".
QString PanelKit::templateImage(const QString& source, const QColor& colour) {
    if (!source.startsWith(bundlePrefix)) return source;
    // The colour is part of the address, so a change of the text colour loads the picture anew.
    return bundlePrefix + templatePrefix + colour.name(QColor::HexArgb).mid(1) + u'/' + source.mid(bundlePrefix.size());
}

QString PanelKit::appIconSource(const QVariant& pid) {
    const std::optional<std::int32_t> id = optionalPID(pid);
    if (!id) return {};
    const std::optional<QString> icon = AppIconSource::system().iconFor(*id);
    // A trial load at a small size: an icon that is named but cannot be loaded gives "" too, so
    // the view can fall back to appIconSymbol instead of an empty picture.
    if (!icon || loadAppIcon(*icon, QSize(24, 24)).isNull()) return {};
    return QStringLiteral("image://appicon/") + QString::number(*id);
}

QString PanelKit::appIconSymbol(const QVariant& pid) { return appIconFallback(optionalPID(pid)).symbol; }

bool PanelKit::appIconAccent(const QVariant& pid) { return appIconFallback(optionalPID(pid)).accent; }

bool PanelKit::artButtonLit(bool selected, bool dimWhenOff) { return tavimo::artButtonLit(selected, dimWhenOff); }

QString PanelKit::artButtonTip(const QString& title, const QVariant& tip) {
    return tavimo::artButtonTip(title, optionalText(tip));
}

QString PanelKit::emojiButtonTip(const QString& title) { return tavimo::emojiButtonTip(title); }

namespace {
// One per QML engine.
QList<PanelKit*> panelKits;
} // namespace

PanelKit::PanelKit(QObject* parent) : QObject(parent) { panelKits.append(this); }

// Leaving the list here keeps setVisibleFrameHeight from emitting on a destroyed object.
PanelKit::~PanelKit() { panelKits.removeOne(this); }

QVariant PanelKit::visibleFrameHeight() const {
    const std::optional<double> height = tavimo::visibleFrameHeight();
    return height ? QVariant(*height) : QVariant();
}

double PanelKit::fittedFloor() { return fittedPanelFloor; }

void PanelKit::setVisibleFrameHeight(std::optional<double> height) {
    // Compares the heights in effect, not the value passed: setting a room of 1040 where the
    // screen already gave 1040 emits nothing. The new height is stored before the signals, as
    // bindings read it again at once.
    const std::optional<double> before = tavimo::visibleFrameHeight();
    setPanelRoomHeight(height);
    if (tavimo::visibleFrameHeight() == before) return;
    for (PanelKit* kit : panelKits) emit kit->visibleFrameHeightChanged();
}

// Reads the frame out of QML's sight, so a binding on this overload alone is not evaluated again
// when the room changes.
double PanelKit::fittedPanelHeight(double ideal, double margin) { return tavimo::fittedPanelHeight(ideal, margin); }

double PanelKit::fittedPanelHeight(double ideal, double margin, const QVariant& frame) {
    // An undefined frame is passed on as none, for which the height of 900 is assumed.
    return tavimo::fittedPanelHeight(ideal, margin, optionalNumber(frame));
}

QColor PanelKit::readableLabel(const QColor& colour, const QColor& ground, const QColor& text, double ratio) {
    return readableOn(colour, ground, text, ratio);
}

QColor PanelKit::readableDimmed(const QColor& text, double alpha, const QColor& ground, double ratio) {
    return tavimo::readableDimmed(text, alpha, ground, ratio);
}

QString PanelKit::versionLine() { return tavimo::versionLine(); }

QString PanelKit::viewSource(const QString& name) {
    const QString file = name + QStringLiteral(".qml");
    // The first file whose whole name matches wins, so view names should be unique across the
    // module's folders. The path begins with ":/", and "qrc" before it makes the address a view
    // can load.
    for (QDirIterator it(QStringLiteral(":/Tavimo"), QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (it.fileName() == file) return QStringLiteral("qrc") + path;
    }
    return {};
}

// Call this before loading views that use these addresses. The engine takes ownership of the
// providers, so nothing here deletes them.
void registerImageProviders(QQmlEngine& engine) {
    engine.addImageProvider(QStringLiteral("bundle"), new BundleImageProvider);
    engine.addImageProvider(QStringLiteral("appicon"), new AppIconProvider);
    engine.addImageProvider(QStringLiteral("menubar"), new MenuBarImageProvider);
    engine.addImageProvider(QStringLiteral("fileicon"), new FileIconProvider);
}

} // namespace tavimo
