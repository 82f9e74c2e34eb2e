/*
 * Checks two static helpers that turn desktop signals into screen state: one maps a power-save
 * mode to asleep, awake or unknown, the other picks one property out of a change signal.
 */
#include "platform/linux/LinuxScreenWatch.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

using namespace tavimo;

TEST(LinuxScreenWatch, PowerSaveModes) {
    const std::vector<std::pair<int, std::optional<bool>>> cases = {
        {0, false}, {1, true}, {2, true}, {3, true}, {-1, std::nullopt}, {4, std::nullopt},
    };
    for (const auto& [mode, asleep] : cases) EXPECT_EQ(LinuxScreenWatch::displaysAsleepForPowerSaveMode(mode), asleep) << mode;
}

TEST(LinuxScreenWatch, ChangedPropertyReadsOnlyItsInterface) {
    const QString session = QStringLiteral("org.freedesktop.login1.Session");
    const QString active = QStringLiteral("Active");
    const QVariantMap changed{{active, QVariant::fromValue(QDBusVariant(false))},
                              {QStringLiteral("IdleHint"), true}};

    const auto value = LinuxScreenWatch::changedProperty(session, changed, session, active);
    ASSERT_TRUE(value);
    // The type is checked before the value because a QDBusVariant left wrapped would also turn
    // into false, and the next check alone would not notice.
    EXPECT_EQ(value->typeId(), QMetaType::Bool);
    EXPECT_FALSE(value->toBool());

    EXPECT_FALSE(LinuxScreenWatch::changedProperty(QStringLiteral("org.freedesktop.login1.User"), changed, session, active));
    EXPECT_FALSE(LinuxScreenWatch::changedProperty(session, {{QStringLiteral("IdleHint"), true}}, session, active));
}
