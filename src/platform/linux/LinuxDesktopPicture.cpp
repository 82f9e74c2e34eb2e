#include "platform/DesktopPicture.h"

#include "platform/CommandRunner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace tavimo {

namespace {

QString unquoted(const QString& output) {
    const QString text = output.trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('\'')) || !text.endsWith(QLatin1Char('\''))) return {};
    return text.mid(1, text.size() - 2);
}

std::optional<QString> localPath(const QString& value) {
    const QString text = value.trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (text.startsWith(QLatin1Char('/'))) return text;
    const QUrl url(text);
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(1 << 20));
}

// GNOME first (its settings tool answers on most desktops that carry it), then the
// config files of KDE Plasma and XFCE; none when no desktop names a picture.
class LinuxDesktopPicture final : public DesktopPicture {
public:
    explicit LinuxDesktopPicture(CommandRunner& runner) : runner_(runner) {}

    std::optional<Picture> current(bool dark) override {
        if (auto picture = fromGnome(dark)) return picture;
        const QString config = QDir::homePath() + QStringLiteral("/.config/");
        if (auto path = pathFromPlasmaConfig(readText(config + QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc"))))
            return Picture{*path, std::nullopt};
        if (auto path = pathFromXfceChannel(
                readText(config + QStringLiteral("xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"))))
            return Picture{*path, std::nullopt};
        return std::nullopt;
    }

private:
    QString gsetting(const QString& key) {
        const ProcessResult result = runner_.runProcess(
            QStringLiteral("/usr/bin/gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
        return result.status == 0 ? result.output : QString();
    }

    std::optional<Picture> fromGnome(bool dark) {
        std::optional<QString> path;
        if (dark) path = pathFromSettingsUri(gsetting(QStringLiteral("picture-uri-dark")));
        if (!path) path = pathFromSettingsUri(gsetting(QStringLiteral("picture-uri")));
        if (!path) return std::nullopt;
        return Picture{*path, colourFromSettings(gsetting(QStringLiteral("primary-color")))};
    }

    CommandRunner& runner_;
};

} // namespace

std::optional<QString> pathFromSettingsUri(const QString& output) {
    return localPath(unquoted(output));
}

std::optional<std::array<double, 3>> colourFromSettings(const QString& output) {
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"));
    const QString value = unquoted(output).trimmed();
    const auto match = hex.match(value);
    if (!match.hasMatch()) return std::nullopt;
    QString digits = match.captured(1);
    if (digits.size() == 3) digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    std::array<double, 3> rgb{};
    for (int i = 0; i < 3; ++i) rgb[i] = digits.mid(i * 2, 2).toInt(nullptr, 16) / 255.0;
    return rgb;
}

std::optional<QString> pathFromPlasmaConfig(const QString& text) {
    // The wallpaper plugin's section of a containment: "[...][Wallpaper][org.kde.image][General]".
    bool inWallpaper = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inWallpaper = line.contains(QLatin1String("[Wallpaper]"));
            continue;
        }
        if (inWallpaper && line.startsWith(QLatin1String("Image="))) {
            if (auto path = localPath(line.mid(6))) return path;
        }
    }
    return std::nullopt;
}

std::optional<QString> pathFromXfceChannel(const QString& text) {
    static const QRegularExpression image(
        QStringLiteral("<property\\s+name=\"last-image\"\\s+type=\"string\"\\s+value=\"([^\"]*)\""));
    auto it = image.globalMatch(text);
    while (it.hasNext()) {
        QString value = it.next().captured(1);
        value.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&quot;"), QLatin1String("\""));
        if (auto path = localPath(value)) return path;
    }
    return std::nullopt;
}

DesktopPicture& DesktopPicture::system() {
    static LinuxDesktopPicture picture(CommandRunner::system());
    return picture;
}

} // namespace tavimo
