#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QColor;
class QImage;

namespace tavimo {

// --- RingGauge ---
// The text inside the ring: `center` when given, "–" without a reading, else the
// unclamped percentage rounded half away from zero, without a percent sign.
QString ringCenterText(std::optional<double> fraction, const std::optional<QString>& center);
// How much of the ring the arc covers: the fraction clamped to 0.005…1; none
// without a reading (no arc).
std::optional<double> ringArcTrim(std::optional<double> fraction);

// --- AppIcon ---
// The symbol drawn when the process shows no app icon: "terminal.fill" in the
// accent orange for a process, "brain" in the secondary colour without one.
struct AppIconFallback {
    QString symbol;
    bool accent = false;
};
AppIconFallback appIconFallback(std::optional<std::int32_t> pid);

// --- ArtButton and EmojiButton ---
// Lit: drawn at full saturation and opacity.
bool artButtonLit(bool selected, bool dimWhenOff);
QString artButtonTip(const QString& title, const std::optional<QString>& tip);
QString emojiButtonTip(const QString& title);

// --- bundle pictures ---
// A picture drawn as a template: every pixel takes `colour`, at the picture's own
// coverage (its alpha times the colour's).
QImage templateTinted(const QImage& picture, const QColor& colour);

// --- panel sizing and the version line ---
// The least height a tab panel's fitted part takes in the menu-bar panel.
constexpr double fittedPanelFloor = 140;
// The height a tab panel takes inside the menu-bar panel, given the height of the
// screen's visible frame (none without any screen).
double fittedPanelHeight(double ideal, double margin, std::optional<double> availableHeight);
// The visible frame's height: that of the room the menu-bar panel has beside its icon
// once it has opened (the work area less the tray), before that the main screen's (else
// the first screen's) work area; none without any screen.
std::optional<double> visibleFrameHeight();
// None: the screen's work area again.
void setPanelRoomHeight(std::optional<double> height);
// fittedPanelHeight with that frame.
double fittedPanelHeight(double ideal, double margin);
// From the app's short version and build number, each only when it is text.
QString versionLine(const std::optional<QString>& shortVersion, const std::optional<QString>& build);
// This build's line.
QString versionLine();

} // namespace tavimo
