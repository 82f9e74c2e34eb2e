/*
 * Looks in the downloads folder for signed source packages newer than the running app and builds
 * the newest through its own install script. scan() repeats on a timer: it searches, copies and
 * checks on the background queue, then goes back to the main one for launch(). A pending entry in
 * the defaults marks a build under way and holds back further scans. checkResult() removes it once
 * the running version has caught up or the time is up; in the latter case the version joins a list
 * of failed ones that later searches pass over.
 */
#include "update/AutoInstaller.h"

#include "platform/AppSupportFolder.h"
#include "platform/BundleFiles.h"
#include "platform/Clock.h"
#include "platform/CommandRunner.h"
#include "platform/Defaults.h"
#include "platform/LocalNotifications.h"
#include "platform/StrictJson.h"
#include "platform/ZipArchiver.h"
#include "update/AppBundle.h"
#include "update/DropFiles.h"
#include "update/UpdateSigning.h"
#include "update/Updater.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>

namespace tavimo {

namespace {

using Services = AutoInstaller::Services;
using Manifest = AutoInstaller::Manifest;
using FileEntry = AutoInstaller::FileEntry;
using Found = AutoInstaller::Found;

constexpr double firstScanDelay = 60;
constexpr double scanInterval = 300;
// In seconds, so 25 minutes: a build begun at 10:00 is given up by the first check after 10:25.
constexpr double buildTimeLimit = 1500;
// A manifest lists every file of a source package; a megabyte holds thousands.
constexpr qint64 manifestLimit = 1 << 20;
constexpr qint64 signatureLimit = 1024;

// Digests are compared as plain text, so a single spelling is accepted: 64 hex digits in lower
// case.
bool isDigest(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(text).hasMatch();
}

// Takes "2.14", but neither "2" nor "2.14.1".
bool isTwoPartVersion(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+\\.[0-9]+$"));
    return pattern.match(text).hasMatch();
}

// A relative path of plain names: none empty, none "." or "..".
bool isPlainRelativePath(const QString& path) {
    if (path.isEmpty()) return false;
    // split() keeps empty parts, so a leading, trailing or doubled slash fails here as well: "/a"
    // gives "" and "a".
    for (const QStringView part : QStringView(path).split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..") return false;
    return true;
}

QString packageName(const QString& version) { return QLatin1String(AutoInstaller::namePrefix) + version; }

// The manifest beside the packages of `version`, read once and checked over exactly
// those bytes; it must be the app's and name that version.
std::optional<Manifest> verifiedManifest(const Services& s, const QString& version) {
    const QDir downloads(s.downloads);
    const QString base = packageName(version) + QStringLiteral(".manifest.");
    const std::optional<QByteArray> bytes = dropfiles::readSmall(downloads.filePath(base + QStringLiteral("json")), manifestLimit);
    if (!bytes) return std::nullopt;
    const std::optional<QByteArray> signature =
        dropfiles::readSmall(downloads.filePath(base + QStringLiteral("sig")), signatureLimit);
    if (!signature || !verifyUpdateSignature(*bytes, QString::fromUtf8(*signature), s.publicKey)) return std::nullopt;
    std::optional<Manifest> manifest = AutoInstaller::decodeManifest(*bytes);
    // A correctly signed manifest of another version, copied under this name, would pass the
    // signature check; its own version text gives it away here.
    if (!manifest || manifest->app != QLatin1String("Tavimo") || manifest->version != version) return std::nullopt;
    return manifest;
}

// A manifest may cover the zip, the folder or both; a package in a form it leaves out is not
// taken.
bool describes(const Manifest& m, bool isZip) { return isZip ? m.zip.has_value() : m.folder.has_value(); }

// Orders by UTF-8 bytes. QString's own order goes by UTF-16 units and differs for some characters,
// so both the listed and the found files must be compared through this.
bool byPath(const FileEntry& a, const FileEntry& b) { return a.path.toUtf8() < b.path.toUtf8(); }

// Every entry under the real folder `root` is a folder or a regular file (no link, no
// special file), and the regular files are exactly `expected`, by path, size and digest.
bool folderMatches(const QString& root, const QList<FileEntry>& expected) {
    if (!dropfiles::isRealFolder(root)) return false;
    QList<FileEntry> found;
    // Without Hidden and System the walk would pass over dotfiles, broken links and special files,
    // and a folder holding such extras would seem to match.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir top(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Links are tested first because isDir() and isFile() follow them and would report on the
        // target.
        if (info.isSymLink()) return false;
        if (info.isDir()) continue;
        // With three files expected, the fourth ends the walk before it is read.
        if (!info.isFile() || found.size() >= expected.size()) return false;
        const dropfiles::Streamed read = dropfiles::stream(path, {});
        if (read.status != dropfiles::Streamed::Status::done) return false;
        found << FileEntry{top.relativeFilePath(path), read.size, read.sha256};
    }
    // The walk comes in no fixed order, and lists are compared item by item. `expected` is in this
    // order already, since decodeManifest() refuses any other.
    std::sort(found.begin(), found.end(), byPath);
    return found == expected;
}

std::optional<Found> findIn(const Services& s, const QString& running, const QSet<QString>& failed) {
    // Hidden entries are left out; a folder that cannot be listed gives nothing.
    const QStringList entries = QDir(s.downloads).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QList<Found> kept;
    for (const QString& entry : entries) {
        const bool isZip = QFileInfo(entry).suffix().toLower() == QLatin1String("zip");
        // suffix() comes without its dot, so suffix and dot together make four characters.
        const QString name = isZip ? entry.chopped(4) : entry;
        if (!name.startsWith(QLatin1String(AutoInstaller::namePrefix))) continue;
        const QString version = name.mid(qsizetype(qstrlen(AutoInstaller::namePrefix)));
        // Tests on the name alone come first, so a manifest is read and verified only for a
        // version that is newer and has not failed before.
        if (!isTwoPartVersion(version) || AutoInstaller::compareVersions(version, running) <= 0 || failed.contains(version))
            continue;
        const std::optional<Manifest> manifest = verifiedManifest(s, version);
        if (!manifest || !describes(*manifest, isZip)) continue;
        kept << Found{QDir(s.downloads).filePath(entry), version, isZip};
    }
    return AutoInstaller::chooseNewest(kept);
}

// Gives the path of the install script, or nothing as soon as a step fails. What a failed try
// leaves in its "Incoming" folder stays there until the next try for that version, which begins by
// removing the folder.
std::optional<QString> prepareIn(const Services& s, const Found& found) {
    const QString destination = QDir(s.appFolder).filePath(QStringLiteral("Incoming") + found.version);
    s.files->removeItem(destination);
    QDir().mkpath(destination);
    // Checked against the manifest as it is now, on the copy that then runs.
    const std::optional<Manifest> manifest = verifiedManifest(s, found.version);
    if (!manifest || !describes(*manifest, found.isZip)) return std::nullopt;
    const QString name = packageName(found.version);
    const QString package = QDir(destination).filePath(name);

    if (found.isZip) {
        const QString copy = package + QStringLiteral(".zip");
        const dropfiles::Streamed read = dropfiles::stream(found.url, copy, manifest->zip->size);
        if (read.status != dropfiles::Streamed::Status::done || read.sha256 != manifest->zip->sha256) {
            s.files->removeItem(copy);
            return std::nullopt;
        }
        // Unpacked into an empty folder of its own, then its package folder moved up.
        const QString unpacked = QDir(destination).filePath(QStringLiteral(".unpacked"));
        if (!QDir().mkpath(unpacked) || !s.archiver->unpack(copy, unpacked)) return std::nullopt;
        // Only the folder named after the package moves up; anything else the archive held stays
        // behind in ".unpacked". Its files are not compared one by one, as the digest of the zip
        // already covers them.
        const QString top = QDir(unpacked).filePath(name);
        if (!dropfiles::isRealFolder(top) || !s.files->moveItem(top, package)) return std::nullopt;
    } else {
        if (!s.files->copyItem(found.url, package) || !folderMatches(package, *manifest->folder)) return std::nullopt;
    }

    const QDir folder(package);
    const QString script = folder.filePath(QStringLiteral("Install ") + found.version + QStringLiteral(".sh"));
    // A package can match its manifest and still lack what an install starts from; then no script
    // is handed out and nothing is launched.
    const bool complete = QFileInfo(script).isFile() && QFileInfo(folder.filePath(QStringLiteral("build-app.sh"))).isFile() &&
                          (QFileInfo(folder.filePath(QStringLiteral("Sources/Tavimo/AppModel.cpp"))).isFile() ||
                           QFileInfo(folder.filePath(QStringLiteral("Sources/Pellam/AppModel.cpp"))).isFile());
    if (!complete) return std::nullopt;
    return script;
}

// Fills in just what the caller left unset, so single services can be replaced while the rest stay
// the system's. An empty text counts as unset.
Services withSystemDefaults(Services s) {
    if (!s.defaults) s.defaults = &Defaults::shared();
    if (!s.clock) s.clock = &Clock::system();
    if (!s.runner) s.runner = &CommandRunner::system();
    if (!s.archiver) s.archiver = &ZipArchiver::system();
    if (!s.files) s.files = &BundleFiles::system();
    if (!s.notifications) s.notifications = &LocalNotifications::system();
    // The lambda puts the question off until it is called, so Updater::shared() is not touched
    // while the services are set up.
    if (!s.isPublisher) s.isPublisher = [] { return Updater::shared().isPublisher(); };
    if (s.runningVersion.isEmpty()) s.runningVersion = bundleShortVersion();
    if (!s.hasIdentity) s.hasIdentity = !AppBundle::running().path().isEmpty();
    if (s.downloads.isEmpty()) s.downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (s.appFolder.isEmpty()) s.appFolder = appSupportFolder();
    if (s.publicKey.isEmpty()) s.publicKey = QLatin1String(peerUpdatePublicKey);
    if (!s.queues) s.queues = systemUpdateQueues();
    return s;
}

} // namespace

AutoInstaller::AutoInstaller(QObject* parent) : AutoInstaller(Services{}, parent) {}

// The services are shared and const, filled in once here, so that background work can read them
// without this object.
AutoInstaller::AutoInstaller(Services services, QObject* parent)
    : QObject(parent), services_(std::make_shared<const Services>(withSystemDefaults(std::move(services)))) {}

AutoInstaller::~AutoInstaller() = default;

AutoInstaller& AutoInstaller::shared() {
    // Created at first use and not deleted, so no destructor runs for it while the program exits.
    static AutoInstaller* instance = new AutoInstaller;
    return *instance;
}

QString AutoInstaller::incomingFolder(const QString& version) const {
    return QDir(services_->appFolder).filePath(QStringLiteral("Incoming") + version);
}

QString AutoInstaller::logFile() const { return QDir(services_->appFolder).filePath(QStringLiteral("auto-install.log")); }

void AutoInstaller::start(Hub hub) {
    // A second call is ignored, its hub included. When this is no publisher, started_ stays false
    // and a later call can still succeed.
    if (started_ || !services_->isPublisher()) return;
    started_ = true;
    hub_ = std::move(hub);
    // A build that ended by restarting the app is reported here rather than at the first scan.
    checkResult();
    services_->queues->after(firstScanDelay, this, [this] { scan(); });
    services_->queues->every(scanInterval, this, [this] { scan(); });
}

void AutoInstaller::checkResult() {
    Defaults& d = *services_->defaults;
    const QVariant stored = d.value(QLatin1String(pendingKey));
    QVariantList items;
    // The ini backend hands a list back as text items, a one-item list as one text.
    if (stored.typeId() == QMetaType::QVariantList || stored.typeId() == QMetaType::QStringList) items = stored.toList();
    else if (stored.typeId() == QMetaType::QString) items = {stored};
    if (items.isEmpty() || items.first().typeId() != QMetaType::QString) return;
    const QString version = items.first().toString();
    // The last item is the start time from launch(), in seconds since 1970. If it can't be read as
    // a number, 0 makes the build overdue, so a spoiled entry doesn't hold back scans for good.
    const double started = Defaults::numberOf(items.last()).value_or(0);

    // A higher version counts too: if 2.5 is running while 2.4 is pending, the entry is settled.
    if (compareVersions(services_->runningVersion, version) >= 0) {
        d.remove(QLatin1String(pendingKey));
        if (hub_.log)
            hub_.log(QStringLiteral("checkmark.seal"), QStringLiteral("Installed ") + version + QStringLiteral(" by itself from Downloads"),
                     NoteKind::done);
        return;
    }
    const double now = double(services_->clock->now().toMSecsSinceEpoch()) / 1000.0;
    if (now - started > buildTimeLimit) {
        d.remove(QLatin1String(pendingKey));
        // findIn() skips the versions listed here, so a package that doesn't build is not started
        // again at every scan.
        d.setStringList(QLatin1String(failedKey), d.stringList(QLatin1String(failedKey)) << version);
        if (hub_.log)
            hub_.log(QStringLiteral("exclamationmark.triangle"),
                     QStringLiteral("Couldn't build ") + version + QStringLiteral(" – see auto-install.log"), NoteKind::warn);
    }
}

bool AutoInstaller::isEnabled() const { return services_->defaults->boolValue(QLatin1String(enabledKey), true); }

void AutoInstaller::scan() {
    if (!isEnabled() || !services_->isPublisher()) return;
    // Comes before the next test so that an entry just settled or overdue doesn't hold back this
    // scan.
    checkResult();
    if (services_->defaults->contains(QLatin1String(pendingKey))) return;
    // The hub's functions may be left unset; a missing one counts as "no".
    if ((hub_.isBusy && hub_.isBusy()) || (hub_.awayMode && hub_.awayMode())) return;

    const QString running = services_->runningVersion;
    const QStringList failedList = services_->defaults->stringList(QLatin1String(failedKey));
    const QSet<QString> failed(failedList.begin(), failedList.end());
    // The background job holds the services itself, so they stay alive even if the installer is
    // destroyed while a package is being copied.
    const std::shared_ptr<const Services> s = services_;
    const QPointer<AutoInstaller> self(this);
    s->queues->background([s, self, running, failed] {
        const std::optional<Found> found = findIn(*s, running, failed);
        if (!found) return;
        const std::optional<QString> script = prepareIn(*s, *found);
        if (!script) return;
        s->queues->main(self.data(), [self, script = *script, version = found->version] {
            if (self) self->launch(script, version);
        });
    });
}

std::optional<Found> AutoInstaller::findNewest(const QString& running, const QSet<QString>& failed) const {
    return findIn(*services_, running, failed);
}

std::optional<Found> AutoInstaller::chooseNewest(const QList<Found>& kept) {
    std::optional<Found> choice;
    for (const Found& entry : kept) {
        if (!choice) {
            choice = entry;
            continue;
        }
        const bool choiceNewer = compareVersions(choice->version, entry.version) > 0;
        const bool choiceFolderOfSame = choice->version == entry.version && !choice->isZip;
        // An entry takes over unless the choice is newer or is a folder of the same version. From
        // 2.9 as zip, 2.10 as folder and 2.10 as zip, the 2.10 folder replaces 2.9 and then holds
        // its place against the zip.
        if (!choiceNewer && !choiceFolderOfSame) choice = entry;
    }
    return choice;
}

std::optional<QString> AutoInstaller::prepare(const Found& found) const { return prepareIn(*services_, found); }

// After -c and the command, "sh" becomes $0, so script and log arrive as $1 and $2. Quoted there,
// a path with spaces such as "Install 2.4.sh" stays one word and is not read as shell code. nohup
// and the final & let the build run on after the shell and the app have ended, and nice lowers its
// priority.
QStringList AutoInstaller::launchArguments(const QString& script, const QString& log) {
    return {QStringLiteral("-c"), QStringLiteral("nohup /usr/bin/nice -n 10 /bin/bash \"$1\" >> \"$2\" 2>&1 &"),
            QStringLiteral("sh"), script, log};
}

void AutoInstaller::launch(const QString& script, const QString& version) {
    Defaults& d = *services_->defaults;
    // Asked again because the background work took time: another scan may have launched a build
    // meanwhile, or the app may have become busy.
    if (d.contains(QLatin1String(pendingKey)) || (hub_.isBusy && hub_.isBusy())) return;
    const double now = double(services_->clock->now().toMSecsSinceEpoch()) / 1000.0;
    // Stored before the script starts, since the build may restart the app; the next run needs the
    // entry to tell how it went.
    d.setValue(QLatin1String(pendingKey), QVariantList{version, now});
    QDir().mkpath(services_->appFolder);
    const ProcessResult shell = services_->runner->runProcess(QStringLiteral("/bin/sh"), launchArguments(script, logFile()));
    // The shell ends at once and leaves the build running, so its status says nothing of how the
    // build goes. Removing the entry after -1 lets a later scan try again without marking the
    // version as failed.
    if (shell.status == -1) {
        d.remove(QLatin1String(pendingKey));
        return;
    }
    if (hub_.log)
        hub_.log(QStringLiteral("arrow.down.circle"), QStringLiteral("Installing ") + version + QStringLiteral(" from Downloads – a few minutes"),
                 NoteKind::info);
    notify(QStringLiteral("Installing Tavimo+ ") + version,
           QStringLiteral("It builds in the background and restarts by itself in a few minutes."));
}

void AutoInstaller::notify(const QString& title, const QString& body) {
    // Unless the caller set it, this tells whether the program runs from an app folder; a run from
    // a build folder posts no notice.
    if (!services_->hasIdentity.value_or(false)) return;
    services_->notifications->post(QUuid::createUuid().toString(QUuid::WithoutBraces), title, body, NoticeSound::none);
}

// Compares number by number, with missing pieces as 0: "2.10" is above "2.9", and "2.1" equals
// "2.1.0". A piece that is no number is 0 as well, so the "?" of an unknown running version ranks
// below "0.1".
int AutoInstaller::compareVersions(QStringView a, QStringView b) {
    const auto pieces = [](QStringView text) {
        QList<qint64> numbers;
        for (const QStringView piece : text.split(u'.', Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 n = piece.toLongLong(&ok);
            numbers << (ok ? n : 0);
        }
        return numbers;
    };
    const QList<qint64> x = pieces(a), y = pieces(b);
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qint64 p = x.value(i, 0), q = y.value(i, 0);
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

// Faults don't end the decoding; they are noted in `json`, and ok() judges them all at the end.
// Nothing from `m` may be used before that.
std::optional<Manifest> AutoInstaller::decodeManifest(const QByteArray& bytes) {
    StrictJson json;
    const QJsonObject top = json.document(bytes);
    Manifest m;
    m.app = json.string(top, QLatin1String("app"));
    m.version = json.string(top, QLatin1String("version"));
    if (top.contains(QLatin1String("zip"))) {
        const QJsonObject zip = json.object(top, QLatin1String("zip"));
        Manifest::Zip z{json.integer(zip, QLatin1String("size")), json.string(zip, QLatin1String("sha256"))};
        if (z.size < 0 || !isDigest(z.sha256)) json.fail();
        m.zip = z;
    }
    if (top.contains(QLatin1String("folder"))) {
        // byPath() is strict, so a path listed twice fails just as "b" before "a" does.
        QList<FileEntry> files;
        for (const QJsonValue& value : json.array(top, QLatin1String("folder"))) {
            const QJsonObject file = json.object(value);
            FileEntry e{json.string(file, QLatin1String("path")), json.integer(file, QLatin1String("size")),
                        json.string(file, QLatin1String("sha256"))};
            // Paths stay inside the package folder and are listed once each, in order.
            if (!isPlainRelativePath(e.path) || e.path.contains(QChar(0)) || e.size < 0 || !isDigest(e.sha256) ||
                (!files.isEmpty() && !byPath(files.last(), e)))
                json.fail();
            files << e;
        }
        // Set for an empty list too, which describes a folder without files and is not the same as
        // no folder entry.
        m.folder = files;
    }
    if (!json.ok() || (!m.zip && !m.folder)) return std::nullopt;
    return m;
}

} // namespace tavimo
