/*
 * Works out from the properties of the volume it runs on whether the app was opened from a
 * removable stick, and copies the app bundle to the Applications folder or to another stick.
 * Volume questions start from the bundle path, or from the executable's folder when there is no
 * bundle. Both kinds of copy share one routine that builds the new bundle under a hidden name
 * before it touches an older one. Paths are compared as text, so both sides have to be
 * standardized first. The system's parts are reached through the services given at construction.
 */
#include "update/Portable.h"

#include "platform/ApplicationsFolder.h"
#include "platform/BundleFiles.h"
#include "platform/DesktopTerms.h"
#include "platform/LoginItem.h"
#include "platform/Trash.h"
#include "platform/UnmountWatch.h"
#include "update/AppBundle.h"
#include "update/Relaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace tavimo {

namespace {

// Not owned here. While it is set, shared() returns it instead of the built-in instance; setting
// null brings that one back.
Portable* replacement = nullptr;

// QFileInfo::exists follows links and says false for one whose target is gone, so the link itself
// is asked about too.
bool existsOrLinks(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

Portable::Services systemServices() {
    Portable::Services s;
    s.volumes = &MountedVolumes::system();
    s.files = &BundleFiles::system();
    s.trash = &Trash::system();
    s.loginItem = &LoginItem::system();
    s.unmounts = &UnmountWatch::system();
    s.applications = &ApplicationsFolder::system();
    s.bundlePath = AppBundle::running().path();
    s.executableFolder = QCoreApplication::applicationDirPath();
    s.startRelaunch = [](const QString& app, QString* error) { return startRelaunchShell(app, QStringLiteral("1.5"), error); };
    // Queued, so the caller finishes its work and returns before the event loop handles the quit.
    s.quit = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
    return s;
}

} // namespace

Portable::Portable() : Portable(systemServices()) {}

Portable::Portable(Services services) : services_(std::move(services)) {
    // Done once here because isInApplications, copyApp and others compare this path with
    // standardized ones.
    if (!services_.bundlePath.isEmpty()) services_.bundlePath = standardized(services_.bundlePath);
}

Portable& Portable::shared() {
    if (replacement) return *replacement;
    // Left undeleted, so no destructor runs while the program's statics are torn down.
    static Portable* instance = new Portable;
    return *instance;
}

void Portable::setShared(Portable* portable) { replacement = portable; }

QString Portable::standardized(const QString& path) {
    // Tidies the text without resolving links: "/Volumes/KEY/" becomes "/Volumes/KEY". Empty stays
    // empty, as it would otherwise turn into the current folder.
    return path.isEmpty() ? QString() : QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// The properties are optional, and an unset one equals neither true nor false. Unknown values
// therefore pass the three exclusions, but a volume is accepted only if it is known to be external
// or known to be removable. An internal card reader with a removable card counts; a volume with
// nothing known doesn't.
bool Portable::isStickVolume(const MountedVolumes::Properties& v) {
    if (v.isReadOnly == true) return false;
    if (v.isLocal == false) return false;
    if (v.isBrowsable == false) return false;
    if (v.isInternal == false) return true;
    return v.isRemovable == true;
}

std::optional<MountedVolumes::Properties> Portable::facts(const QString& path) const {
    if (path.isEmpty()) return std::nullopt;
    return services_.volumes->properties(path);
}

std::optional<MountedVolumes::Properties> Portable::runningFacts() const {
    return facts(services_.bundlePath.isEmpty() ? services_.executableFolder : services_.bundlePath);
}

bool Portable::isRunningFromStick() const {
    const auto v = runningFacts();
    return v && isStickVolume(*v);
}

bool Portable::isRunningFromReadOnlyVolume() const {
    const auto v = runningFacts();
    return v && v->isReadOnly == true;
}

std::optional<QString> Portable::runningVolumeURL() const {
    const auto v = runningFacts();
    return v ? v->url : std::nullopt;
}

QString Portable::runningVolumeName() const {
    const auto v = runningFacts();
    return v && v->localizedName ? *v->localizedName : QStringLiteral("USB stick");
}

void Portable::start() {
    // The flag is set only once the app is found on a stick, so a call made elsewhere leaves a
    // later call free to check again.
    if (started_ || !isRunningFromStick()) return;
    started_ = true;
    // The off side of the open-at-login switch; what it says is not shown at launch.
    if (services_.loginItem->status() == LoginItem::Status::enabled) services_.loginItem->unregisterItem();
    const std::optional<QString> volume = runningVolumeURL();
    if (!volume) return;
    const QString noted = standardized(*volume);
    // The callback holds its own copies of the path and the quit function, so it doesn't depend on
    // this object. Both paths are standardized, since a trailing slash would make them differ.
    services_.unmounts->watch([noted, quit = services_.quit](const QString& leaving) {
        if (standardized(leaving) == noted) quit();
    });
}

std::optional<Portable::Stick> Portable::stick(const QString& volume) const {
    const auto v = facts(volume);
    if (!v || !isStickVolume(*v)) return std::nullopt;
    const QString path = standardized(volume);
    const std::optional<QString> running = runningVolumeURL();
    // The stick the app runs from is no target for a copy, so it is left out.
    if (running && standardized(*running) == path) return std::nullopt;
    if (path == QLatin1String("/")) return std::nullopt;
    return Stick{v->localizedName.value_or(QFileInfo(path).fileName()), path};
}

QList<Portable::Stick> Portable::sticks() const {
    QList<Stick> found;
    for (const QString& volume : services_.volumes->mountedVolumes())
        if (std::optional<Stick> s = stick(volume)) found << *s;
    return found;
}

QString Portable::applicationsCopyURL() const {
    return standardized(QDir(services_.applications->path()).filePath(QFileInfo(services_.bundlePath).fileName()));
}

bool Portable::isInApplications() const {
    // An empty bundle path is ruled out first, because applicationsCopyURL would then give the
    // Applications folder itself.
    return !services_.bundlePath.isEmpty() && services_.bundlePath == applicationsCopyURL();
}

Portable::Copy Portable::copyApp(const QString& folder) {
    const QString& bundle = services_.bundlePath;
    if (bundle.isEmpty())
        return {{}, QStringLiteral("This Tavimo+ doesn't run from an app folder, so there is nothing to copy")};
    const QString name = QFileInfo(bundle).fileName();
    const QString destination = standardized(QDir(folder).filePath(name));
    // Copying onto itself counts as success. Going on would move the running bundle to the Trash.
    if (destination == bundle) return {destination, std::nullopt};
    if (!QDir().mkpath(folder)) return {{}, QStringLiteral("The folder %1 can't be created").arg(folder)};

    // The new copy is made complete in a hidden sibling first, so a copy that fails
    // half-way leaves the older copy where it was.
    const QString staging = QDir(folder).filePath(QLatin1Char('.') + name + QStringLiteral(".partial"));
    // A leftover of an interrupted copy would stand in the way of the new one. For "Tavimo+.app"
    // the hidden name is ".Tavimo+.app.partial".
    if (existsOrLinks(staging)) services_.files->removeItem(staging);
    QString error;
    if (!services_.files->copyItem(bundle, staging, &error)) {
        services_.files->removeItem(staging);
        return {{}, error};
    }
    // The older copy leaves its place only after the new one is complete. If it can't be moved to
    // the Trash, it stays and the staged copy is removed.
    if (existsOrLinks(destination) && !services_.trash->moveToTrash(destination, &error)) {
        services_.files->removeItem(staging);
        return {{}, error};
    }
    if (!services_.files->moveItem(staging, destination, &error)) {
        services_.files->removeItem(staging);
        return {{}, error};
    }
    return {destination, std::nullopt};
}

std::optional<QString> Portable::installToApplications() {
    const auto failure = [](const QString& reason) {
        return QStringLiteral("Couldn't copy it to Applications (") + reason +
               QStringLiteral("). Drag Tavimo onto the Applications folder in ") + DesktopTerms::system().fileManager +
               QStringLiteral(" instead.");
    };
    // When the app already runs from Applications, this gives back its own path without an error,
    // and the rest amounts to a restart.
    const Copy copy = copyApp(services_.applications->path());
    if (copy.error) return failure(*copy.error);
    // Listing it in the app menu is a courtesy: the installed copy runs without it.
    services_.applications->addToMenu(copy.path);
    QString error;
    // The relaunch has to be started before quitting; if it fails, the app keeps running and can
    // show the reason.
    if (!services_.startRelaunch(copy.path, &error)) return failure(error);
    services_.quit();
    return std::nullopt;
}

// Returns a sentence for the user in both cases, so the caller can't tell success from failure by
// an empty result.
QString Portable::putOnStick(const Stick& stick) {
    const Copy copy = copyApp(stick.url);
    if (copy.error)
        return QStringLiteral("Couldn't copy it to “") + stick.name + QStringLiteral("”: ") + *copy.error;
    return QStringLiteral("Done – Tavimo+ is on “") + stick.name +
           QStringLiteral("”. Plug the stick into any Mac and open it from there.");
}

} // namespace tavimo
