#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace tavimo {

struct ServerInfo;
struct ServerUse;

// Every address the apps have used, numbered once, with the domain and the country code
// it groups under kept from the moment its name or place arrives; and per app the
// numbers and last-seen instants of its servers in one flat list in address order. The
// monitor keeps it beside its server histories and name tables, so a list that groups
// tens of thousands of servers walks contiguous numbers instead of hashing and naming
// every address again on each redraw. Main thread.
class ServerIndex {
public:
    using History = std::map<QString, std::map<QString, ServerUse>>;
    using Names = std::map<QString, QString>;
    using Infos = std::map<QString, ServerInfo>;

    // An address without a name, i.e. grouped under "IP Addresses".
    static constexpr int noDomain = -1;
    // An address in this network, and one whose country is not known (yet).
    static constexpr int thisNetwork = -2;
    static constexpr int noCountry = -1;

    // One server of one app.
    struct Use {
        std::int32_t address;
        std::int64_t lastSeen;  // milliseconds since the epoch
    };

    // Everything again from the tables.
    void rebuild(const History& history, const Names& names, const Infos& infos);
    // The domains and countries of every address again, after the name tables changed as a whole.
    void renameAll(const Names& names, const Infos& infos);
    // An app used (or used again) an address, last seen at `lastSeen`.
    void noteUse(const QString& appID, const QString& address, std::int64_t lastSeen, const Names& names,
                 const Infos& infos);
    // The address's reverse name or place changed.
    void noteNames(const QString& address, const Names& names, const Infos& infos);

    int addressCount() const { return int(addresses_.size()); }
    const QString& address(int number) const { return addresses_[std::size_t(number)].text; }
    // The app's servers in address order; none for an app without any.
    const std::vector<Use>* usesOf(const QString& appID) const;
    // The number of the domain the address groups under, or `noDomain`.
    int domainOf(int number) const { return addresses_[std::size_t(number)].domain; }
    // The number of the address's country code, or `thisNetwork` or `noCountry`.
    int countryOf(int number) const { return addresses_[std::size_t(number)].country; }
    int domainCount() const { return int(domains_.texts.size()); }
    const QString& domain(int number) const { return domains_.texts[std::size_t(number)]; }
    int countryCount() const { return int(countries_.texts.size()); }
    const QString& countryCode(int number) const { return countries_.texts[std::size_t(number)]; }

private:
    struct Address {
        QString text;
        int domain = noDomain;
        int country = noCountry;
    };
    // Numbers texts as they are first met.
    struct Numbering {
        std::vector<QString> texts;
        QHash<QString, int> numbers;
        int of(const QString& text);
    };
    int numberOf(const QString& address, const Names& names, const Infos& infos);
    void name(Address& address, const Names& names, const Infos& infos);

    std::vector<Address> addresses_;
    QHash<QString, int> numbers_;
    Numbering domains_;
    Numbering countries_;
    std::vector<std::vector<Use>> apps_;
    QHash<QString, int> appNumbers_;
};

} // namespace tavimo
