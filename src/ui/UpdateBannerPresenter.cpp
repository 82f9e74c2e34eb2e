/*
 * Relays one Updater to the banner: its changed signal is passed on as this object's own, and each
 * getter then reads the updater afresh. An offer takes precedence over the status sentence, so at
 * most one of the two shows.
 */
#include "ui/UpdateBannerPresenter.h"

#include "update/Updater.h"

namespace tavimo {

UpdateBannerPresenter::UpdateBannerPresenter(QObject* parent) : UpdateBannerPresenter(nullptr, parent) {}

UpdateBannerPresenter::UpdateBannerPresenter(Updater* updater, QObject* parent) : QObject(parent) { setUpdater(updater); }

// A null pointer means the shared updater, so the getters need no null test.
Updater& UpdateBannerPresenter::updater() const { return updater_ ? *updater_ : Updater::shared(); }

QObject* UpdateBannerPresenter::updaterObject() const { return &updater(); }

void UpdateBannerPresenter::setUpdater(QObject* updater) {
    // An object of another type casts to null and so selects the shared updater too.
    Updater* chosen = qobject_cast<Updater*>(updater);
    // The test of watch_ lets the constructor's first call through: with null given, chosen
    // already equals updater_, yet nothing is connected.
    if (watch_ && chosen == updater_) return;
    // The old link goes first, else the former updater would keep refreshing the banner.
    disconnect(watch_);
    updater_ = chosen;
    watch_ = connect(&this->updater(), &Updater::changed, this, &UpdateBannerPresenter::changed);
    emit changed();
}

bool UpdateBannerPresenter::offerShown() const { return updater().available().has_value() && !updater().isPublisher(); }

QString UpdateBannerPresenter::offerText() const {
    return offerShown() ? QStringLiteral("Update ") + updater().available()->version + QStringLiteral(" available") : QString();
}

QString UpdateBannerPresenter::buttonTitle() const {
    return updater().installing() ? QStringLiteral("Installing…") : QStringLiteral("Install");
}

bool UpdateBannerPresenter::buttonEnabled() const { return !updater().installing(); }

bool UpdateBannerPresenter::statusShown() const { return !offerShown() && updater().statusText().has_value(); }

QString UpdateBannerPresenter::status() const { return statusShown() ? *updater().statusText() : QString(); }

void UpdateBannerPresenter::install() { updater().installAvailable(); }

} // namespace tavimo
