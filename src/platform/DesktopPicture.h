#pragma once

#include <QString>
#include <array>
#include <optional>

namespace tavimo {

class CommandRunner;

// The picture the desktop shows behind the windows, as the desktop itself reports it.
class DesktopPicture {
public:
    struct Picture {
        QString path;                             // local file; may be missing or unreadable
        std::optional<std::array<double, 3>> fill; // the desktop's fill colour (sRGB, 0 to 1), if it has one
    };

    virtual ~DesktopPicture() = default;

    // The picture for the given appearance, or none when the desktop reports none.
    // Blocks (it may run a tool or read files): call it off the main thread.
    virtual std::optional<Picture> current(bool dark) = 0;

    static DesktopPicture& system();
};

// A gsettings string value ("'file:///a%20b.jpg'") as a local path; none for an empty
// value, a value that is not a local file address, or output that is not a string.
std::optional<QString> pathFromSettingsUri(const QString& output);
// A gsettings colour value ("'#023c88'", also "#rgb") as sRGB channels; none when unreadable.
std::optional<std::array<double, 3>> colourFromSettings(const QString& output);
// The picture named in a KDE Plasma desktop config ("Image=file:///..." of a wallpaper
// section) or an XFCE desktop channel ("last-image" property); none when neither holds one.
std::optional<QString> pathFromPlasmaConfig(const QString& text);
std::optional<QString> pathFromXfceChannel(const QString& text);

} // namespace tavimo
