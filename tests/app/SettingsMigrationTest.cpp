/*
 * Checks the one-time copy of settings from the app's old domain into the current one. Each test
 * fills two separate settings files, calls migrateSettings() with the identifier the app runs
 * under, and looks at the keys left in the current file. A flag key written there marks the
 * migration as done and stops later launches from copying again.
 */
#include "app/SettingsMigration.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// The folder comes first because both settings files are placed in it. It is also destroyed last,
// after them.
struct Domains {
    test::TempDir dir;
    Defaults current{dir.file(QStringLiteral("current.ini"))};
    Defaults old{dir.file(QStringLiteral("old.ini"))};
};

const QString running = QString::fromLatin1(Defaults::appIdentifier);

} // namespace

TEST(SettingsMigration, CopiesOnlyMissingKeysAndNeverTheFlag) {
    Domains d;
    // The two domains disagree on this key, and the current value has to win.
    d.current.setBool(QStringLiteral("geekMode"), true);
    d.old.setBool(QStringLiteral("geekMode"), false);
    d.old.setString(QStringLiteral("ollamaLastModel"), QStringLiteral("llama3:8b"));
    d.old.setNumber(QStringLiteral("widgetX"), 120);
    d.old.setBool(QStringLiteral("settingsMigratedFromOldID"), false);

    migrateSettings(running, d.current, &d.old);

    EXPECT_EQ(d.current.boolValue(QStringLiteral("geekMode"), false), true);
    EXPECT_EQ(d.current.string(QStringLiteral("ollamaLastModel")), QStringLiteral("llama3:8b"));
    EXPECT_EQ(d.current.number(QStringLiteral("widgetX")), 120);
    // The flag is written by the migration itself, never taken from the old domain.
    EXPECT_EQ(d.current.optionalBool(QStringLiteral("settingsMigratedFromOldID")), true);
}

TEST(SettingsMigration, SecondLaunchCopiesNothingEvenWhenTheOldDomainGrew) {
    Domains d;
    d.old.setString(QStringLiteral("encryptedDNSProvider"), QStringLiteral("quad9"));
    migrateSettings(running, d.current, &d.old);
    d.old.setBool(QStringLiteral("widgetOn"), true);
    // A copied setting that has since been removed must stay removed. Copying again would bring it
    // back along with widgetOn.
    d.current.remove(QStringLiteral("encryptedDNSProvider"));

    migrateSettings(running, d.current, &d.old);

    EXPECT_FALSE(d.current.contains(QStringLiteral("widgetOn")));
    EXPECT_FALSE(d.current.contains(QStringLiteral("encryptedDNSProvider")));
}

TEST(SettingsMigration, WithoutAnIdentifierNothingIsWritten) {
    for (const std::optional<QString>& id : {std::optional<QString>(), std::optional<QString>(QString())}) {
        Domains d;
        d.old.setBool(QStringLiteral("geekMode"), true);
        migrateSettings(id, d.current, &d.old);
        // Not even the flag is written, so a launch without an identifier doesn't use up the
        // migration.
        EXPECT_TRUE(d.current.keys().isEmpty());
    }
}

TEST(SettingsMigration, MissingOldDomainStillWritesTheFlag) {
    Domains d;
    migrateSettings(running, d.current, nullptr);
    EXPECT_EQ(d.current.keys(), QStringList{QStringLiteral("settingsMigratedFromOldID")});
}

TEST(SettingsMigration, RunningUnderTheOldIdentifierCopiesNothing) {
    Domains d;
    d.old.setBool(QStringLiteral("geekMode"), true);
    // Here the app still runs under the old identifier, so there is nothing to carry over, but the
    // flag is set all the same.
    migrateSettings(QString::fromLatin1(oldAppIdentifier), d.current, &d.old);
    EXPECT_FALSE(d.current.contains(QStringLiteral("geekMode")));
    EXPECT_TRUE(d.current.boolValue(QStringLiteral("settingsMigratedFromOldID"), false));
}
