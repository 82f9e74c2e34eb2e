/*
 * Builds an Apple configuration profile that points a Mac at a DNS-over-HTTPS service, and hands
 * it to the system. install() drives the rest: profile() forms the nested property list from a
 * Provider, xmlPropertyList() turns it into bytes, fileName() names the file, and the saved file
 * is opened through SettingsProfiles. The provider's id is stored last, after every step that can
 * report a failure.
 */
#include "network/EncryptedDNS.h"

#include "platform/Defaults.h"
#include "platform/PropertyListWriter.h"
#include "platform/SettingsProfiles.h"

#include <QDir>
#include <QSaveFile>
#include <QUuid>

namespace tavimo {

namespace {

// Gives the 36-character form in upper case, hyphens kept and braces dropped.
QString freshUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace

// An id ends up in the payload identifier and in the stored setting, so changing one means that a
// choice saved earlier no longer matches any entry.
const std::vector<EncryptedDNS::Provider>& EncryptedDNS::providers() {
    static const std::vector<Provider> list{
        {QStringLiteral("cloudflare"), QStringLiteral("Cloudflare"),
         QStringLiteral("Fastest in most places. Doesn't keep your lookups."),
         QStringLiteral("https://cloudflare-dns.com/dns-query"),
         {"1.1.1.1", "1.0.0.1", "2606:4700:4700::1111", "2606:4700:4700::1001"}},
        {QStringLiteral("quad9"), QStringLiteral("Quad9"),
         QStringLiteral("Also blocks known malware sites. Non-profit, based in Switzerland."),
         QStringLiteral("https://dns.quad9.net/dns-query"), {"9.9.9.9", "149.112.112.112", "2620:fe::fe", "2620:fe::9"}},
        {QStringLiteral("mullvad"), QStringLiteral("Mullvad"),
         QStringLiteral("Privacy-focused, from the makers of Mullvad VPN."),
         QStringLiteral("https://dns.mullvad.net/dns-query"), {"194.242.2.2", "2a07:e340::2"}},
        {QStringLiteral("adguard"), QStringLiteral("AdGuard"), QStringLiteral("Also blocks ads and trackers for every app."),
         QStringLiteral("https://dns.adguard-dns.com/dns-query"),
         {"94.140.14.14", "94.140.15.15", "2a10:50c0::ad1:ff", "2a10:50c0::ad2:ff"}},
        {QStringLiteral("google"), QStringLiteral("Google"), QStringLiteral("Google Public DNS."),
         QStringLiteral("https://dns.google/dns-query"),
         {"8.8.8.8", "8.8.4.4", "2001:4860:4860::8888", "2001:4860:4860::8844"}},
    };
    return list;
}

QVariantMap EncryptedDNS::profile(const Provider& provider) {
    const QVariantMap settings{
        {QStringLiteral("DNSProtocol"), QStringLiteral("HTTPS")},
        {QStringLiteral("ServerURL"), provider.url},
        {QStringLiteral("ServerAddresses"), QVariant(provider.addresses).toList()},
    };
    // The inner payload carries the DNS settings themselves; its identifier includes the
    // provider's id, as in "dns.quad9.settings".
    const QVariantMap payload{
        {QStringLiteral("DNSSettings"), settings},
        {QStringLiteral("PayloadDisplayName"), QStringLiteral("Encrypted DNS \u2013 ") + provider.name},
        {QStringLiteral("PayloadIdentifier"), QStringLiteral("com.Quorvia.TavimoPlus.dns.%1.settings").arg(provider.id)},
        {QStringLiteral("PayloadType"), QStringLiteral("com.apple.dnsSettings.managed")},
        {QStringLiteral("PayloadUUID"), freshUuid()},
        {QStringLiteral("PayloadVersion"), 1},
    };
    // The outer identifier is the same for every provider. macOS replaces an installed profile
    // whose identifier matches, so going from Cloudflare to Quad9 swaps the profile instead of
    // adding a second one.
    return {
        {QStringLiteral("PayloadContent"), QVariantList{payload}},
        {QStringLiteral("PayloadDisplayName"), QStringLiteral("Tavimo+ \u2013 Encrypted DNS (%1)").arg(provider.name)},
        {QStringLiteral("PayloadDescription"),
         QStringLiteral("Sends this Mac's DNS lookups encrypted to %1. Remove this profile to go back to normal DNS.")
             .arg(provider.name)},
        {QStringLiteral("PayloadIdentifier"), QStringLiteral("com.Quorvia.TavimoPlus.dns")},
        {QStringLiteral("PayloadRemovalDisallowed"), false},
        {QStringLiteral("PayloadType"), QStringLiteral("Configuration")},
        {QStringLiteral("PayloadUUID"), freshUuid()},
        {QStringLiteral("PayloadVersion"), 1},
    };
}

// install() uses the result as a single path component, so a provider's name must not hold a "/".
QString EncryptedDNS::fileName(const Provider& provider) {
    return QStringLiteral("Encrypted DNS \u2013 %1.mobileconfig").arg(provider.name);
}

std::optional<QString> EncryptedDNS::install(const Provider& provider, const QString& folder, Defaults& defaults,
                                             SettingsProfiles& profiles) {
    const std::optional<QByteArray> data = xmlPropertyList(profile(provider));
    if (!data) return QStringLiteral("Couldn't make the settings profile.");
    const QString path = QDir(folder).filePath(fileName(provider));
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed or short write
    // leaves an earlier profile of the same name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit())
        return QStringLiteral("Couldn't save the settings profile.");
    // Has to follow commit(): before that, the path does not hold the new profile.
    profiles.open(path);
    // Records whose profile was handed over, not that the user went on to install it.
    defaults.setString(QString::fromLatin1(providerKey), provider.id);
    return std::nullopt;
}

} // namespace tavimo
