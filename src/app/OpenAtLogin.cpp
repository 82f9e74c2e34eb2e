/*
 * Switches the login item on or off and returns a sentence for the user when that failed or needs
 * another step, or nothing when it is done.
 */
#include "app/OpenAtLogin.h"

#include "update/Portable.h"

namespace tavimo {

std::optional<QString> setOpenAtLogin(bool on, LoginItem& item, bool fromStick) {
    const QString failed = QStringLiteral("Couldn't change Open at login: ");
    if (!on) {
        if (const std::optional<QString> error = item.unregisterItem()) return failed + *error;
        return std::nullopt;
    }
    // Checked only when turning on, so an existing item can still be removed while running from a
    // stick.
    if (fromStick)
        return QStringLiteral("Open at login is off while Tavimo+ runs from a USB stick. Install it on this Mac to use it "
                              "(About › Install on this Mac).");
    if (const std::optional<QString> error = item.registerItem()) return failed + *error;
    // Registering can succeed and still wait for the user's approval, so this returns a message
    // without an error.
    if (item.status() == LoginItem::Status::requiresApproval) {
        item.openLoginItemsSettings();
        return QStringLiteral("Allow Tavimo+ in System Settings › General › Login Items.");
    }
    return std::nullopt;
}

std::optional<QString> setOpenAtLogin(bool on) {
    return setOpenAtLogin(on, LoginItem::system(), Portable::shared().isRunningFromStick());
}

} // namespace tavimo
