/*
 * Words the Mac label's help from two hardware flags, plain “Mac” when neither holds.
 */
#include "ui/MenuPanelText.h"

namespace tavimo {

QString MenuPanelText::macHelp(const HardwareInfo& hardware) {
    if (hardware.isAppleSilicon) return QStringLiteral("Apple Silicon Mac");
    if (hardware.isIntel) return QStringLiteral("Intel Mac");
    return QStringLiteral("Mac");
}

} // namespace tavimo
