#include "platform/PlatformProcessNames.h"

namespace tavimo {

// Executable names as Debian ships them (the name a process is sampled by). Debian's
// GNOME display manager runs as "gdm3"; other systems call it "gdm".
const std::vector<QString>& platformProtectedProcesses() {
    static const std::vector<QString> names{
        "Xorg",        "Xwayland",       "gnome-shell", "mutter",      "kwin_x11",       "kwin_wayland",
        "plasmashell", "xfwm4",          "pipewire",    "pipewire-pulse", "wireplumber", "pulseaudio",
        "systemd",     "systemd-logind", "dbus-daemon", "dbus-broker", "gdm",            "gdm3",
        "sddm",        "lightdm",        "polkitd",     "NetworkManager"};
    return names;
}

const std::vector<std::pair<QString, QString>>& platformHelpers() {
    static const std::vector<std::pair<QString, QString>> helpers{
        {"tracker-miner-fs-3", "File indexing"},
        {"tracker-extract-3", "File indexing"},
        {"baloo_file", "File indexing"},
        {"baloo_file_extractor", "File indexing"},
        {"packagekitd", "Software updates"},
        {"gnome-software", "Software updates"},
        {"fwupd", "Firmware updates"},
    };
    return helpers;
}

} // namespace tavimo
