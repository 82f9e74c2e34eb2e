#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace tavimo {

class Defaults;
class SettingsProfiles;

// Sends the whole machine's name lookups encrypted to a public DNS-over-HTTPS service,
// through a settings profile the user installs; the program changes no setting itself.
class EncryptedDNS {
public:
    struct Provider {
        QString id;
        QString name;
        QString detail;
        QString url;  // the service's DNS-over-HTTPS address
        QStringList addresses;  // its resolvers, IPv4 first
        bool operator==(const Provider&) const = default;
    };

    static constexpr const char* providerKey = "encryptedDNSProvider";

    // The five services; the first is the default.
    static const std::vector<Provider>& providers();
    // The profile for `provider`, with two fresh UUIDs.
    static QVariantMap profile(const Provider& provider);
    // "Encrypted DNS – Cloudflare.mobileconfig".
    static QString fileName(const Provider& provider);
    // Writes the profile into `folder`, hands it to the system and remembers the
    // choice; none on success, else the sentence to show.
    static std::optional<QString> install(const Provider& provider, const QString& folder, Defaults& defaults,
                                          SettingsProfiles& profiles);
};

} // namespace tavimo
