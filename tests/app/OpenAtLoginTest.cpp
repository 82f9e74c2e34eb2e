/*
 * Checks setOpenAtLogin() against a scripted login item that records its calls. The answer is
 * empty on success and otherwise a text for the user. The last argument says whether the app runs
 * from a USB stick, which blocks turning the setting on but not off.
 */
#include "app/OpenAtLogin.h"
#include "support/FakeLoginItem.h"

#include <gtest/gtest.h>

using namespace tavimo;

using ScriptedLoginItem = test::FakeLoginItem;

TEST(OpenAtLogin, Results) {
    {
        ScriptedLoginItem item;
        EXPECT_EQ(setOpenAtLogin(true, item, false), std::nullopt);
        EXPECT_EQ(item.current, LoginItem::Status::enabled);
        EXPECT_EQ(setOpenAtLogin(false, item, false), std::nullopt);
        EXPECT_EQ(item.calls, (QStringList{QStringLiteral("register"), QStringLiteral("unregister")}));
    }
    {
        ScriptedLoginItem item;
        EXPECT_EQ(setOpenAtLogin(true, item, true),
                  QStringLiteral("Open at login is off while Tavimo+ runs from a USB stick. Install it on this Mac to use it "
                                 "(About › Install on this Mac)."));
        EXPECT_TRUE(item.calls.isEmpty());  // nothing changed
        // Turning it off from a stick still works.
        EXPECT_EQ(setOpenAtLogin(false, item, true), std::nullopt);
    }
    {
        ScriptedLoginItem item;
        // Registering goes through but the system still wants the user's consent, so the settings
        // are opened and the text says where to allow it.
        item.afterRegister = LoginItem::Status::requiresApproval;
        EXPECT_EQ(setOpenAtLogin(true, item, false), QStringLiteral("Allow Tavimo+ in System Settings › General › Login Items."));
        EXPECT_EQ(item.calls, (QStringList{QStringLiteral("register"), QStringLiteral("open settings")}));
    }
    {
        ScriptedLoginItem item;
        // Both directions can fail, and each passes on its own reason behind the same opening
        // words.
        item.registerError = QStringLiteral("Permission denied");
        item.unregisterError = QStringLiteral("Busy");
        EXPECT_EQ(setOpenAtLogin(true, item, false), QStringLiteral("Couldn't change Open at login: Permission denied"));
        EXPECT_EQ(setOpenAtLogin(false, item, false), QStringLiteral("Couldn't change Open at login: Busy"));
    }
}
