/*
 * Hands out one fixed set of macOS desktop names and flags, built on first call and shared by
 * reference afterwards.
 */
#include "platform/macos/MacDesktopTerms.h"

namespace tavimo::macos {

const DesktopTerms& desktopTerms() {
    static const DesktopTerms terms{QStringLiteral("Finder"), QStringLiteral("Quick Look"), true, true, true,
                                     QStringLiteral("the Trash in the Dock"),
                                     QStringLiteral("the Dock"), true};
    return terms;
}

} // namespace tavimo::macos
