#include "platform/DesktopTerms.h"

namespace tavimo {

// The desktop's file manager differs from desktop to desktop (Files, Dolphin, Thunar…);
// the preview is the session's previewer or the file's own app.
const DesktopTerms& DesktopTerms::system() {
    static const DesktopTerms terms{QStringLiteral("the file manager"), QStringLiteral("Preview"), false, false, false,
                                     QStringLiteral("the Trash in the file manager"),
                                     QStringLiteral("the taskbar")};
    return terms;
}

} // namespace tavimo
