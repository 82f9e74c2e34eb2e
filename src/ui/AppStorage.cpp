/*
 * Passes two switches through to the defaults store and keeps no copy, so a getter reads what the
 * store holds now. The setters write first and then emit the one shared signal.
 */
#include "ui/AppStorage.h"

#include "platform/Defaults.h"

#include <QQmlEngine>

namespace tavimo {

AppStorage& AppStorage::shared() {
    // Created on first use and not deleted here.
    static AppStorage* instance = new AppStorage;
    return *instance;
}

AppStorage* AppStorage::create(QQmlEngine*, QJSEngine*) {
    AppStorage* storage = &shared();
    // Without this the QML engine could take ownership and delete the shared object.
    QQmlEngine::setObjectOwnership(storage, QQmlEngine::CppOwnership);
    return storage;
}

namespace {
const QString geekKey = QStringLiteral("geekMode");
const QString matchKey = QStringLiteral("matchDesktopBackground");
} // namespace

bool AppStorage::geekMode() const { return Defaults::shared().boolValue(geekKey, false); }

void AppStorage::setGeekMode(bool on) {
    Defaults::shared().setBool(geekKey, on);
    emit changed();
}

bool AppStorage::matchDesktopBackground() const { return Defaults::shared().boolValue(matchKey, true); }

void AppStorage::setMatchDesktopBackground(bool on) {
    Defaults::shared().setBool(matchKey, on);
    emit changed();
}

} // namespace tavimo
