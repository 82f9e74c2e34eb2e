/*
 * Checks the switches of the About view: what they read when nothing is stored, what they write,
 * and which actions they set off. Most tests inject the settings and two callbacks that log into a
 * list, so the order of store and action can be compared as text. The last test uses the shared
 * settings and widget controller instead, which must be set before the presenter is built.
 */
#include "platform/Defaults.h"
#include "support/AppModelFixture.h"
#include "support/TempDir.h"
#include "ui/AboutPresenter.h"
#include "ui/WidgetController.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// The callbacks made here capture this fixture, so it must outlive each presenter and must not be
// moved. They read the settings at the moment they are called, which shows whether the value was
// stored first.
struct AboutFixture {
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    QStringList actions;

    AboutPresenter make(bool publisher) {
        return AboutPresenter(AboutPresenter::Services{
            &defaults, publisher,
            [this] {
                actions << (defaults.boolValue(QStringLiteral("showInDock"), true) ? QStringLiteral("dock shown")
                                                                                     : QStringLiteral("dock hidden"));
            },
            [this](bool on) {
                // The setting is already written when the widget is told.
                actions << QStringLiteral("widget %1, stored %2")
                               .arg(on ? "on" : "off")
                               .arg(defaults.boolValue(QStringLiteral("widgetOn"), false) ? "on" : "off");
            }});
    }
};

} // namespace

TEST(AboutPresenter, DefaultsWhenNothingIsStored) {
    AboutFixture f;
    AboutPresenter about = f.make(false);
    EXPECT_TRUE(about.showInDock());
    EXPECT_FALSE(about.widgetOn());
    EXPECT_TRUE(about.autoInstall());
}

TEST(AboutPresenter, SwitchesWriteTheirSettingsAndAct) {
    AboutFixture f;
    AboutPresenter about = f.make(false);
    about.setShowInDock(false);
    about.setWidgetOn(true);
    about.setWidgetOn(false);
    about.setShowInDock(true);
    EXPECT_EQ(f.actions, (QStringList{QStringLiteral("dock hidden"), QStringLiteral("widget on, stored on"),
                                      QStringLiteral("widget off, stored off"), QStringLiteral("dock shown")}));
    // optionalBool tells a stored value from a missing one, so a fallback cannot pass for a write
    // here.
    EXPECT_EQ(f.defaults.optionalBool(QStringLiteral("showInDock")), true);
    EXPECT_EQ(f.defaults.optionalBool(QStringLiteral("widgetOn")), false);

    // The third switch only stores its choice.
    about.setAutoInstall(false);
    EXPECT_EQ(f.defaults.optionalBool(QStringLiteral("autoInstallNewVersions")), false);
    EXPECT_EQ(f.actions.size(), 4);
}

TEST(AboutPresenter, PublisherSwitchOnlyOnTheMachineWithTheKey) {
    AboutFixture f;
    EXPECT_FALSE(f.make(false).publisherSwitchShown());
    EXPECT_TRUE(f.make(true).publisherSwitchShown());
    // Absent on other machines, and the stored value stays as it was.
    f.defaults.setBool(QStringLiteral("autoInstallNewVersions"), false);
    // The unset value reads as true, so a false here can only come from the store, even though
    // this presenter does not show the switch.
    AboutPresenter about = f.make(false);
    EXPECT_FALSE(about.autoInstall());
    EXPECT_EQ(f.defaults.optionalBool(QStringLiteral("autoInstallNewVersions")), false);
}

TEST(AboutPresenter, AppWidgetSwitchShowsAndHidesTheSharedWidget) {
    test::TempDir dir;
    Defaults defaults(dir.file(QStringLiteral("defaults.ini")));
    Defaults::setShared(&defaults);
    test::AppModelFixture app;
    std::unique_ptr<AppModel> model = app.make();
    WidgetController widget(WidgetController::Deps{&defaults, model.get(), {}});
    WidgetController::setShared(&widget);
    {
        // Built without services, the presenter works on the shared objects set above. The block
        // ends its life before they are taken away.
        AboutPresenter about;
        about.setWidgetOn(true);
        EXPECT_TRUE(WidgetController::shared().isShown());
        about.setWidgetOn(false);
        EXPECT_FALSE(WidgetController::shared().isShown());
        EXPECT_EQ(defaults.optionalBool(QStringLiteral("widgetOn")), false);
    }
    // The shared pointers refer to locals of this test and must be cleared before those are
    // destroyed, or later tests would find dangling ones. The checks above are EXPECT, not ASSERT,
    // since an ASSERT that fails returns early and would skip this.
    WidgetController::setShared(nullptr);
    Defaults::setShared(nullptr);
}
