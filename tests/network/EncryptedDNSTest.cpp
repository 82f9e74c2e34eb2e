/*
 * Checks the list of encrypted DNS services and the settings profile that install writes for one
 * of them. The fixture gives each of its tests a folder, defaults and a fake that stands in for
 * the system's handling of profiles. Its helper runs an install, reads the written file back as a
 * property list and returns a map, so the tests compare what is on disk. Side effects are judged
 * afterwards, through the paths the fake was asked to open and the service id kept in the
 * defaults.
 */
#include "network/EncryptedDNS.h"
#include "platform/Defaults.h"
#include "platform/macos/PropertyList.h"
#include "support/FakeSettingsProfiles.h"
#include "support/TempDir.h"

#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

struct DNSTest : ::testing::Test {
    test::TempDir dir;
    // Built from dir, so dir has to stay declared above it: members are made in the order of their
    // declaration.
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeSettingsProfiles profiles;

    QVariantMap installed(const EncryptedDNS::Provider& provider) {
        // No value means that the install went well; a failure returns the text to show. EXPECT is
        // used because ASSERT can't stand in a function that returns something.
        EXPECT_EQ(EncryptedDNS::install(provider, dir.path(), defaults, profiles), std::nullopt);
        QFile file(dir.file(EncryptedDNS::fileName(provider)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // A file that doesn't parse ends up as an empty map, so the caller's comparisons fail one
        // by one instead of crashing.
        return parsePropertyList(file.readAll()).value_or(QVariant()).toMap();
    }
};

bool isFreshUuid(const QVariant& value) {
    const QString text = value.toString();
    // QUuid also reads the form in braces, which is 38 characters long, so the length of 36 is
    // what rules it out. Only the form is tested here; that two ids differ is for the caller to
    // compare.
    return text == text.toUpper() && !QUuid(text).isNull() && text.size() == 36;
}

} // namespace

TEST(EncryptedDNSProviders, FiveServicesWithTheirResolversIPv4First) {
    const auto& list = EncryptedDNS::providers();
    // Stops the test here, as the loop below would index past the end of a shorter list.
    ASSERT_EQ(list.size(), 5u);
    const char* ids[] = {"cloudflare", "quad9", "mullvad", "adguard", "google"};
    const int counts[] = {4, 4, 2, 4, 4};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].id, ids[i]);
        EXPECT_TRUE(list[i].url.startsWith("https://") && list[i].url.endsWith("/dns-query")) << ids[i];
        ASSERT_EQ(list[i].addresses.size(), counts[i]) << ids[i];
        // Only IPv6 addresses contain a colon, so looking at the first and the last entry shows
        // which family leads.
        EXPECT_FALSE(list[i].addresses.first().contains(':'));
        EXPECT_TRUE(list[i].addresses.last().contains(':'));
    }
    EXPECT_EQ(list[2].detail, "Privacy-focused, from the makers of Mullvad VPN.");
}

TEST_F(DNSTest, TheProfileCarriesTheServiceWithFreshUuids) {
    const EncryptedDNS::Provider& quad9 = EncryptedDNS::providers()[1];
    const QVariantMap profile = installed(quad9);
    EXPECT_EQ(profile.value("PayloadDisplayName"), QStringLiteral("Tavimo+ \u2013 Encrypted DNS (Quad9)"));
    EXPECT_EQ(profile.value("PayloadDescription"),
              QStringLiteral("Sends this Mac's DNS lookups encrypted to Quad9. Remove this profile to go back to normal DNS."));
    EXPECT_EQ(profile.value("PayloadIdentifier"), QStringLiteral("com.Quorvia.TavimoPlus.dns"));
    EXPECT_EQ(profile.value("PayloadRemovalDisallowed"), false);
    EXPECT_EQ(profile.value("PayloadType"), QStringLiteral("Configuration"));
    EXPECT_EQ(profile.value("PayloadVersion").toLongLong(), 1);
    ASSERT_EQ(profile.value("PayloadContent").toList().size(), 1);
    const QVariantMap payload = profile.value("PayloadContent").toList().first().toMap();
    EXPECT_EQ(payload.value("PayloadDisplayName"), QStringLiteral("Encrypted DNS \u2013 Quad9"));
    EXPECT_EQ(payload.value("PayloadIdentifier"), QStringLiteral("com.Quorvia.TavimoPlus.dns.quad9.settings"));
    EXPECT_EQ(payload.value("PayloadType"), QStringLiteral("com.apple.dnsSettings.managed"));
    EXPECT_EQ(payload.value("PayloadVersion").toLongLong(), 1);
    const QVariantMap settings = payload.value("DNSSettings").toMap();
    EXPECT_EQ(settings.value("DNSProtocol"), QStringLiteral("HTTPS"));
    EXPECT_EQ(settings.value("ServerURL"), quad9.url);
    EXPECT_EQ(settings.value("ServerAddresses").toStringList(), quad9.addresses);
    EXPECT_TRUE(isFreshUuid(profile.value("PayloadUUID")) && isFreshUuid(payload.value("PayloadUUID")));
    EXPECT_NE(profile.value("PayloadUUID"), payload.value("PayloadUUID"));

    EXPECT_EQ(profiles.opened, QStringList{dir.file(QStringLiteral("Encrypted DNS \u2013 Quad9.mobileconfig"))});
    EXPECT_EQ(defaults.string(QStringLiteral("encryptedDNSProvider")), QStringLiteral("quad9"));

    // The same service again: the same file, new UUIDs.
    const QVariantMap again = installed(quad9);
    EXPECT_NE(again.value("PayloadUUID"), profile.value("PayloadUUID"));
    EXPECT_EQ(profiles.opened.size(), 2);
    // The path depends on the service and not on the UUIDs, so a second install reuses it and
    // leaves no second profile file behind.
    EXPECT_EQ(profiles.opened[0], profiles.opened[1]);
}

// The defaults start with another service than the one installed. Its id must survive and no
// profile may be opened, which holds only if the save comes before both steps.
TEST_F(DNSTest, AProfileThatCannotBeSavedSaysSoAndKeepsTheChoice) {
    defaults.setString(QStringLiteral("encryptedDNSProvider"), QStringLiteral("google"));
    EXPECT_EQ(EncryptedDNS::install(EncryptedDNS::providers()[0], dir.file(QStringLiteral("missing/folder")), defaults,
                                    profiles),
              QStringLiteral("Couldn't save the settings profile."));
    EXPECT_TRUE(profiles.opened.isEmpty());
    EXPECT_EQ(defaults.string(QStringLiteral("encryptedDNSProvider")), QStringLiteral("google"));
}
