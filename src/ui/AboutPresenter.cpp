/*
 * Backs three on/off switches with stored settings. Getters read the store each time and keep no
 * copy; setters write first, then run any side effect, then emit the one signal all three
 * properties share.
 */
#include "ui/AboutPresenter.h"

#include "platform/Defaults.h"
#include "ui/AppShell.h"
#include "ui/PanelComponents.h"
#include "ui/WidgetController.h"
#include "update/Updater.h"

namespace tavimo {

namespace {
const QString dockKey = QStringLiteral("showInDock");
const QString widgetKey = QStringLiteral("widgetOn");
const QString autoInstallKey = QStringLiteral("autoInstallNewVersions");
} // namespace

// The publisher flag is read once here, which fits its CONSTANT property.
AboutPresenter::AboutPresenter(QObject* parent)
    : AboutPresenter(Services{&Defaults::shared(), Updater::shared().isPublisher(), &applyDockIconSetting,
                              [](bool on) {
                                  if (on) WidgetController::shared().show();
                                  else WidgetController::shared().hide();
                              }},
                     parent) {}

AboutPresenter::AboutPresenter(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

bool AboutPresenter::showInDock() const { return services_.defaults->boolValue(dockKey, true); }

void AboutPresenter::setShowInDock(bool on) {
    // An unset key reads as true, so setting true on a fresh store still gets past this check and
    // writes the choice down.
    if (on == showInDock() && services_.defaults->contains(dockKey)) return;
    services_.defaults->setBool(dockKey, on);
    // Must follow the write: applyDockIconSetting takes no argument and reads the shared settings
    // itself.
    services_.applyDockIconSetting();
    emit changed();
}

bool AboutPresenter::widgetOn() const { return services_.defaults->boolValue(widgetKey, false); }

void AboutPresenter::setWidgetOn(bool on) {
    if (on == widgetOn() && services_.defaults->contains(widgetKey)) return;
    services_.defaults->setBool(widgetKey, on);
    services_.showWidget(on);
    emit changed();
}

bool AboutPresenter::autoInstall() const { return services_.defaults->boolValue(autoInstallKey, true); }

void AboutPresenter::setAutoInstall(bool on) {
    if (on == autoInstall() && services_.defaults->contains(autoInstallKey)) return;
    services_.defaults->setBool(autoInstallKey, on);
    emit changed();
}

// The qualifier picks the namespace's function; unqualified, the name would find this method and
// recurse forever.
QString AboutPresenter::versionLine() { return tavimo::versionLine(); }

} // namespace tavimo
