/*
 * Works out what the shared panel components show from values that may be absent: ring text and
 * arc, symbols, tips, a tinted picture, panel heights and the version line. Except for the
 * heights, results depend only on the arguments and on build constants. The heights share one
 * state, panelRoomHeight: setPanelRoomHeight writes it, visibleFrameHeight prefers it to the
 * screen, and the shorter fittedPanelHeight reads it through that.
 */
#include "ui/PanelComponents.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace tavimo {

QString ringCenterText(std::optional<double> fraction, const std::optional<QString>& center) {
    if (center) return *center;
    // A reading that is not a number shows as none, not as a rounded garbage integer.
    if (!fraction || !std::isfinite(*fraction)) return QStringLiteral("–");
    // Not clamped, unlike the arc: 1.2 reads 120 while the arc stops at a full ring.
    return QString::number(std::llround(*fraction * 100));
}

std::optional<double> ringArcTrim(std::optional<double> fraction) {
    // No arc for a reading that is not a number: the gauge's stepping counts on a real length.
    if (!fraction || !std::isfinite(*fraction)) return std::nullopt;
    // A reading of 0 still leaves a sliver of 0.005, so an empty ring differs from one without a
    // reading.
    return std::clamp(*fraction, 0.005, 1.0);
}

AppIconFallback appIconFallback(std::optional<std::int32_t> pid) {
    if (pid) return {QStringLiteral("terminal.fill"), true};
    return {QStringLiteral("brain"), false};
}

bool artButtonLit(bool selected, bool dimWhenOff) { return selected || !dimWhenOff; }

QString artButtonTip(const QString& title, const std::optional<QString>& tip) { return tip.value_or(title); }

QString emojiButtonTip(const QString& title) { return title + QStringLiteral(": Autopilot does the rest"); }

QImage templateTinted(const QImage& picture, const QColor& colour) {
    if (picture.isNull()) return {};
    // This format keeps colour apart from alpha and takes 32 bits a pixel, which the QRgb cast and
    // the separate writing of both below rely on.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb ink = colour.rgb();
    const int inkAlpha = colour.alpha();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Adding 127 before the division rounds to the nearest step: alphas 200 and 150 give 30127
        // / 255 = 118, where plain division gives 117.
        for (int x = 0; x < image.width(); ++x)
            line[x] = (ink & 0x00ffffffu) | QRgb((qAlpha(line[x]) * inkAlpha + 127) / 255) << 24;
    }
    return image;
}

double fittedPanelHeight(double ideal, double margin, std::optional<double> availableHeight) {
    const double available = availableHeight.value_or(900);
    // The floor is applied last and so wins over both other limits: with a margin of 200, an ideal
    // of 600 gets 500 in a frame of 700, but 140 in one of 300.
    return std::max(std::min(ideal, available - margin), fittedPanelFloor);
}

namespace {
std::optional<double> panelRoomHeight;
} // namespace

void setPanelRoomHeight(std::optional<double> height) { panelRoomHeight = height; }

std::optional<double> visibleFrameHeight() {
    if (panelRoomHeight) return panelRoomHeight;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().first();
    if (!screen) return std::nullopt;
    return screen->availableGeometry().height();
}

double fittedPanelHeight(double ideal, double margin) { return fittedPanelHeight(ideal, margin, visibleFrameHeight()); }

QString versionLine(const std::optional<QString>& shortVersion, const std::optional<QString>& build) {
    if (!shortVersion) return QStringLiteral("Development build");
    if (build) return QStringLiteral("Version ") + *shortVersion + QStringLiteral(" (") + *build + u')';
    return QStringLiteral("Version ") + *shortVersion;
}

QString versionLine() {
    // The build's own version facts, set by the build system; empty means not set.
    const QString shortVersion = QStringLiteral(TAVIMO_SHORT_VERSION);
    const QString build = QStringLiteral(TAVIMO_BUILD_NUMBER);
    // An empty string has to become none here, as the other overload tests only for presence and
    // would print a bare "Version ".
    return versionLine(shortVersion.isEmpty() ? std::nullopt : std::optional(shortVersion),
                       build.isEmpty() ? std::nullopt : std::optional(build));
}

} // namespace tavimo
