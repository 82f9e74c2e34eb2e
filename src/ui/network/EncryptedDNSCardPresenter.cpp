/*
 * Holds the state of a card that picks an encrypted DNS provider and makes a settings profile for
 * it. The choice is an index into the provider list, restored from the stored id at construction
 * and then used to look up the detail text, the help text and the provider to install. Setting up
 * records the outcome and signals the change.
 */
#include "EncryptedDNSCardPresenter.h"

#include "network/EncryptedDNS.h"
#include "platform/Defaults.h"
#include "platform/SettingsProfiles.h"

#include <QDir>

namespace tavimo {

EncryptedDNSCardPresenter::EncryptedDNSCardPresenter(QObject* parent)
    : EncryptedDNSCardPresenter(Defaults::shared(), SettingsProfiles::system(), QDir::tempPath(), parent) {}

EncryptedDNSCardPresenter::EncryptedDNSCardPresenter(Defaults& defaults, SettingsProfiles& profiles, QString folder,
                                                     QObject* parent)
    : QObject(parent), defaults_(defaults), profiles_(profiles), folder_(std::move(folder)) {
    const std::optional<QString> stored = defaults_.string(QString::fromLatin1(EncryptedDNS::providerKey));
    const auto& list = EncryptedDNS::providers();
    for (std::size_t i = 0; stored && i < list.size(); ++i) {
        // Matching by id keeps the choice right if the list's order changes. Without a match
        // `provider_` keeps its initial value.
        if (list[i].id == *stored) {
            provider_ = int(i);
            break;
        }
    }
    // A stored choice, even one no longer offered, means a profile was made before.
    opened_ = stored.has_value();
}

QStringList EncryptedDNSCardPresenter::providerNames() const {
    QStringList names;
    for (const EncryptedDNS::Provider& p : EncryptedDNS::providers()) names << p.name;
    return names;
}

void EncryptedDNSCardPresenter::setProviderIndex(int index) {
    // The other methods index the list with `provider_` unchecked, so an index out of range must
    // be dropped here. Setting the current index again emits nothing.
    if (index < 0 || index >= int(EncryptedDNS::providers().size()) || index == provider_) return;
    provider_ = index;
    emit changed();
}

QString EncryptedDNSCardPresenter::detail() const { return EncryptedDNS::providers()[std::size_t(provider_)].detail; }

QString EncryptedDNSCardPresenter::setUpHelp() const {
    return QStringLiteral("Makes a settings profile for %1 and opens it. Then install it in System Settings.")
        .arg(EncryptedDNS::providers()[std::size_t(provider_)].name);
}

bool EncryptedDNSCardPresenter::available() const { return profiles_.available(); }

void EncryptedDNSCardPresenter::setUp() {
    const std::optional<QString> failure =
        EncryptedDNS::install(EncryptedDNS::providers()[std::size_t(provider_)], folder_, defaults_, profiles_);
    // `install` returns a text only on failure, so a success also clears the error left by an
    // earlier attempt.
    error_ = failure.value_or(QString());
    opened_ = !failure;
    emit changed();
}

void EncryptedDNSCardPresenter::openProfiles() { profiles_.openProfilesPane(); }

} // namespace tavimo
