/*
 * Joins a WebUpdater and the stored settings into one update row. The updater's changed signal is
 * relayed, while the switch is read from Defaults on each call and announced by its setter. Both
 * constructors go through setUpdater, so the signal is connected from the start.
 */
#include "ui/UpdateRowPresenter.h"

#include "platform/Defaults.h"
#include "update/WebUpdater.h"

namespace tavimo {

namespace {
const QString autoUpdateKey = QStringLiteral("autoUpdate");
} // namespace

UpdateRowPresenter::UpdateRowPresenter(QObject* parent) : UpdateRowPresenter(nullptr, &Defaults::shared(), parent) {}

// `defaults` is kept as a plain pointer and not owned; it must not be null and must outlive this
// object.
UpdateRowPresenter::UpdateRowPresenter(WebUpdater* updater, Defaults* defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    setUpdater(updater);
}

WebUpdater& UpdateRowPresenter::updater() const { return updater_ ? *updater_ : WebUpdater::shared(); }

QObject* UpdateRowPresenter::updaterObject() const { return &updater(); }

void UpdateRowPresenter::setUpdater(QObject* updater) {
    WebUpdater* chosen = qobject_cast<WebUpdater*>(updater);
    // While nothing is connected yet, even an unchanged null must go on, to connect the shared
    // updater.
    if (watch_ && chosen == updater_) return;
    disconnect(watch_);
    updater_ = chosen;
    watch_ = connect(&this->updater(), &WebUpdater::changed, this, &UpdateRowPresenter::changed);
    emit changed();
}

bool UpdateRowPresenter::autoUpdate() const { return defaults_->boolValue(autoUpdateKey, true); }

void UpdateRowPresenter::setAutoUpdate(bool on) {
    // Equal is not enough to stop: with no stored key the switch already reads on, and setting it
    // on must still write the key, so that the choice is stored explicitly.
    if (on == autoUpdate() && defaults_->contains(autoUpdateKey)) return;
    defaults_->setBool(autoUpdateKey, on);
    emit changed();
}

bool UpdateRowPresenter::downloadShown() const { return updater().available().has_value(); }
bool UpdateRowPresenter::statusShown() const { return updater().status().has_value(); }
// No status gives an empty string, so a view can bind to it without asking statusShown first.
QString UpdateRowPresenter::status() const { return updater().status().value_or(QString()); }

void UpdateRowPresenter::checkForUpdates() { updater().check(true); }
void UpdateRowPresenter::download() { updater().openDownloadPage(); }

} // namespace tavimo
