/*
 * Passes app updates between machines through a drop folder on a shared volume. Each check
 * searches the mounted volumes for marker folders; an instance that holds the signing key then
 * publishes its own build there, and one without it looks for the newest signed build above its
 * own. Blocking work runs on the background queue with a shared copy of the services, and results
 * return to the main thread, where status, offer and the installing flag change. An install
 * copies, hashes, unpacks and swaps in the app, stores the version and relaunches; the next start
 * reports it.
 */
#include "update/Updater.h"

#include "platform/AppSupportFolder.h"
#include "platform/BundleFiles.h"
#include "platform/Clock.h"
#include "platform/CodeSigning.h"
#include "platform/Defaults.h"
#include "platform/PeerVolumes.h"
#include "platform/StrictJson.h"
#include "platform/ZipArchiver.h"
#include "update/AppBundle.h"
#include "update/AppReplacement.h"
#include "update/DropFiles.h"
#include "update/Relaunch.h"
#include "update/SigningKey.h"
#include "update/UpdateSigning.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstdio>

namespace tavimo {

namespace {

// Carries the version across the relaunch: `finishInstall` writes it, and the next `start` reads
// and removes it.
const QString installedKey = QStringLiteral("updaterInstalledVersion");
// Both times are in seconds.
constexpr double firstPollDelay = 20;
constexpr double pollInterval = 600;
// Bounds the marker search in each folder; plain files count towards it too.
constexpr int entriesPerFolder = 80;
// A manifest and its signature are small; nothing longer is read.
constexpr qint64 manifestLimit = 64 * 1024;
// Roomy for a signature, which is 128 hex digits plus any white space.
constexpr qint64 signatureLimit = 1024;

using Manifest = Updater::Manifest;
using Publication = Updater::Publication;
using Services = Updater::Services;

QString dropFolderOf(const QString& marker) { return QDir(marker).filePath(QLatin1String(Updater::dropFolderName)); }

// Version 1.4 with build 52 gives "Tavimo_1.4_b52.zip". `prune` relies on this prefix and
// extension, and `Updater::build` on the "_b" before the number, so they must change together.
QString zipName(const AppBundle& bundle) {
    return QStringLiteral("Tavimo_") + bundle.shortVersion() + QStringLiteral("_b") + QString::number(bundle.buildNumber()) +
           QStringLiteral(".zip");
}

// The verified manifest of a drop folder: read once, checked over exactly those
// bytes, and decoded from the same bytes.
std::optional<Manifest> verifiedManifest(const QString& dropFolder, const QString& publicKey) {
    const QDir d(dropFolder);
    const std::optional<QByteArray> bytes = dropfiles::readSmall(d.filePath(QStringLiteral("latest.json")), manifestLimit);
    if (!bytes) return std::nullopt;
    const std::optional<QByteArray> signature = dropfiles::readSmall(d.filePath(QStringLiteral("latest.sig")), signatureLimit);
    if (!signature) return std::nullopt;
    // The signature is checked before decoding, so fields from a manifest that fails it never
    // reach the caller. A missing, oversized or badly signed file all end the same way: none.
    if (!verifyUpdateSignature(*bytes, QString::fromUtf8(*signature), publicKey)) return std::nullopt;
    return Updater::decodeManifest(*bytes);
}

// True when the folder already offers this build or a newer one under a valid signature. An equal
// build counts, which is what keeps each poll from packing and sending the same version again.
bool isCurrent(const Services& s, const QString& dropFolder) {
    const std::optional<QByteArray> bytes =
        dropfiles::readSmall(QDir(dropFolder).filePath(QStringLiteral("latest.json")), manifestLimit);
    if (!bytes) return false;
    const std::optional<Manifest> manifest = Updater::decodeManifest(*bytes);
    return manifest && manifest->build >= s.bundle->buildNumber() && verifiedManifest(dropFolder, s.publicKey).has_value();
}

// Keeps this build's archive, the two build numbers below it and anything newer: with build 52,
// archives numbered below 50 go. A matching name without a readable number counts as build 0.
// Files that are not "Tavimo_" zips are left alone.
void prune(const QString& dropFolder, qint64 ownBuild) {
    const QDir d(dropFolder);
    if (!d.exists()) return;
    const QStringList names = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String("Tavimo_")) || QFileInfo(name).suffix() != QLatin1String("zip")) continue;
        if (Updater::build(name) < ownBuild - 2) QFile::remove(d.filePath(name));
    }
}

Publication failed(QString sentence) { return {Publication::Kind::failed, std::move(sentence)}; }

// Packs the running app into scratch space, describes it in a signed manifest, then writes
// archive, signature and manifest to the drop folder. Nothing is packed when the folder is already
// current. `place` only serves the failure sentences.
Publication publishTo(const Services& s, const QString& marker, const QString& place) {
    const QString drop = dropFolderOf(marker);
    // A drop folder that is a link (left by another machine) would lead the writes elsewhere.
    const bool made = dropfiles::isRealFolder(drop) || (!QFileInfo(drop).isSymLink() && QDir().mkpath(drop) && dropfiles::isRealFolder(drop));
    if (!made)
        return failed(QStringLiteral("Couldn't write to ") + place + QStringLiteral(", so the update wasn't sent."));
    if (isCurrent(s, drop)) return {Publication::Kind::skipped, {}};

    const AppBundle& bundle = *s.bundle;
    const QString name = zipName(bundle);
    const QString packFailure = QStringLiteral("Couldn't pack the update for your other Macs.");
    // A fresh private scratch folder, removed with the archive whatever the result.
    QTemporaryDir scratch(QDir(s.tempFolder).filePath(QStringLiteral("tavimo-publish-XXXXXX")));
    if (!scratch.isValid()) return failed(packFailure);
    const QString archive = scratch.filePath(name);
    if (!s.archiver->pack(bundle.path(), archive)) return failed(packFailure);
    // This pass measures the finished archive; its digest and size go into the manifest, and the
    // size is used again for the copy to the volume.
    const dropfiles::Streamed packed = dropfiles::stream(archive, {});
    if (packed.status != dropfiles::Streamed::Status::done) return failed(packFailure);

    // The values are positional and must follow the order of the fields in `Manifest`.
    const Manifest manifest{QStringLiteral("Tavimo"), bundle.shortVersion(), bundle.buildNumber(), name, packed.sha256,
                            packed.size, s.clock->local(s.clock->now()).toString(QStringLiteral("yyyy-MM-dd HH:mm"))};
    // Encoded once: the signature covers exactly these bytes, so the same array must be both
    // signed and written.
    const QByteArray encoded = Updater::encodeManifest(manifest);
    std::optional<QString> signature;
    // The key exists only for this statement, and its destructor wipes the secret right after
    // signing.
    if (std::optional<SigningKey> key = s.loadKey ? s.loadKey() : std::nullopt) signature = signUpdateManifest(encoded, *key);
    if (encoded.isEmpty() || !signature) return failed(QStringLiteral("The update signing key on this Mac couldn't be read."));

    const QDir d(drop);
    const QString target = d.filePath(name);
    const QString part = target + QStringLiteral(".part");
    // Clears a partial copy that an interrupted publish may have left.
    QFile::remove(part);
    // The order matters, and each step runs only if the one before succeeded. The archive gets its
    // final name once it is complete, and the manifest comes last, so a new manifest never names
    // an archive that isn't there yet. Between the last two writes, the new signature does not fit
    // the old manifest, so a reader finds no update and tries again at a later poll.
    const bool written = dropfiles::stream(archive, part, packed.size).status == dropfiles::Streamed::Status::done &&
                         ::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0 &&
                         dropfiles::writeReplacing(d.filePath(QStringLiteral("latest.sig")), signature->toUtf8()) &&
                         dropfiles::writeReplacing(d.filePath(QStringLiteral("latest.json")), encoded);
    if (!written) {
        QFile::remove(part);
        return failed(QStringLiteral("Couldn't write the update to ") + place + QStringLiteral("."));
    }
    // Runs only after the new manifest is in place, so a failed publish removes no older archive.
    prune(drop, bundle.buildNumber());
    return {Publication::Kind::published, {}};
}

// Picks the highest verified build above the running one: with build 52 running, 52 is passed over
// and 53 qualifies. A folder that fails a check is skipped without stopping the search, and on
// equal builds the first marker wins.
std::optional<Updater::Found> findIn(const Services& s, const QStringList& markers) {
    std::optional<Updater::Found> best;
    for (const QString& marker : markers) {
        const QString drop = dropFolderOf(marker);
        if (!dropfiles::isRealFolder(drop)) continue;
        const std::optional<Manifest> m = verifiedManifest(drop, s.publicKey);
        // The version names the backup folder, so it must be fit to name one.
        if (!m || m->app != QLatin1String("Tavimo") || m->build <= s.bundle->buildNumber() ||
            !Updater::isSafeFileName(m->file) || !isSafeVersion(m->version))
            continue;
        if (!best || m->build > best->manifest.build) best = Updater::Found{*m, drop};
    }
    return best;
}

// The first real folder at the top of the unpacked archive whose extension is "app".
QString firstApp(const QString& folder) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (entry.suffix() == QLatin1String("app") && entry.isDir() && !entry.isSymLink()) return entry.filePath();
    return {};
}

// Works on a private copy of the archive and touches the running app only in the last step, so any
// earlier failure leaves it as it was. Each failure returns no installed path and a sentence for
// the user.
Updater::InstallResult installFrom(const Services& s, const Manifest& m, const QString& dropFolder) {
    Updater::InstallResult result;
    const QString unpackFailure = QStringLiteral("Couldn't unpack update ") + m.version + QStringLiteral(".");
    // A fresh private folder each time, removed with everything in it at the end.
    QTemporaryDir work(QDir(s.tempFolder).filePath(QStringLiteral("tavimo-update-") + QString::number(m.build) +
                                                   QStringLiteral("-XXXXXX")));
    if (!work.isValid()) return {std::nullopt, unpackFailure};
    const QString archive = work.filePath(QStringLiteral("update.zip"));
    // Checked while it is copied: what is unpacked is exactly what was hashed.
    const dropfiles::Streamed copied = dropfiles::stream(QDir(dropFolder).filePath(m.file), archive, m.size);
    // Trouble writing the local copy is this machine's problem and gets the unpacking sentence;
    // any other failed copy or a wrong digest is blamed on the update itself.
    if (copied.status == dropfiles::Streamed::Status::unwritable) return {std::nullopt, unpackFailure};
    if (copied.status != dropfiles::Streamed::Status::done || copied.sha256 != m.sha256)
        return {std::nullopt, QStringLiteral("Update ") + m.version + QStringLiteral(" didn't check out. It will try again later.")};

    const QString unpacked = work.filePath(QStringLiteral("app"));
    // Unpacked into a subfolder of its own, so `firstApp` sees only what came from the archive.
    if (!QDir().mkpath(unpacked) || !s.archiver->unpack(archive, unpacked)) return {std::nullopt, unpackFailure};
    const QString app = firstApp(unpacked);
    if (app.isEmpty()) return {std::nullopt, unpackFailure};
    // Only recorded here: a failed check does not stop the install, and `finishInstall` logs it.
    result.treeVerified = s.signing->verifyStrict(app);

    const QString running = s.bundle->path();
    switch (replaceApp(*s.files, running, app, s.backupFolder, m.version)) {
    case Replacement::done: result.installed = running; return result;
    case Replacement::notMovedAside:
        // Names the folder that holds the app: for "/Applications/Tavimo.app" the sentence ends in
        // "Applications".
        return {std::nullopt, QStringLiteral("Couldn't replace the app in ") + QFileInfo(QFileInfo(running).absolutePath()).fileName() +
                                  QStringLiteral(".")};
    case Replacement::notMovedIn:
        return {std::nullopt, QStringLiteral("Couldn't install update ") + m.version + QStringLiteral("; the old version is still here.")};
    }
    return {std::nullopt, unpackFailure};
}

// Volumes that are links or whose names start with "com.apple" are left out. The search counts the
// volume's root as depth 1.
QStringList dropFolderMarkers(const Services& s) {
    QStringList found;
    for (const QString& volume : s.volumes->mountPoints()) {
        const QFileInfo info(volume);
        if (info.isSymLink() || info.fileName().startsWith(QLatin1String("com.apple"))) continue;
        Updater::searchForMarker(volume, 1, found);
    }
    return found;
}

// The platform's queues with only the background one replaced, by a pool of a single thread that
// lives as long as the process. The pool is static, so every updater using these defaults shares
// it.
UpdateQueues serialQueues() {
    // One pass at a time: a poll never runs beside an install or another poll.
    static QThreadPool* serial = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        return pool;
    }();
    UpdateQueues q = systemUpdateQueues();
    q.background = [](std::function<void()> work) { serial->start(std::move(work)); };
    return q;
}

// Fills in only what the caller left unset, so a test can replace one service and keep the rest.
// After this the code uses the pointers and functions without testing them.
Services withSystemDefaults(Services s) {
    if (!s.defaults) s.defaults = &Defaults::shared();
    if (!s.clock) s.clock = &Clock::system();
    if (!s.signing) s.signing = &CodeSigning::system();
    if (!s.archiver) s.archiver = &ZipArchiver::system();
    if (!s.files) s.files = &BundleFiles::system();
    if (!s.volumes) s.volumes = &PeerVolumes::system();
    if (!s.bundle) s.bundle = &AppBundle::running();
    if (!s.loadKey) s.loadKey = [] { return Updater::loadSigningKey(); };
    if (!s.relaunch) s.relaunch = &relaunch;
    if (!s.queues) s.queues = serialQueues();
    if (s.publicKey.isEmpty()) s.publicKey = QLatin1String(peerUpdatePublicKey);
    if (s.tempFolder.isEmpty()) s.tempFolder = QDir::tempPath();
    if (s.backupFolder.isEmpty()) s.backupFolder = appSupportFolder();
    return s;
}

} // namespace

Updater::Updater(QObject* parent) : Updater(Services{}, parent) {}

// Whether the key loads decides the role here: with it, each check publishes; without it, each
// check looks for updates. Until `start` supplies a busy test, the app counts as never busy.
Updater::Updater(Services services, QObject* parent)
    : QObject(parent), services_(std::make_shared<const Services>(withSystemDefaults(std::move(services)))),
      queues_(*services_->queues), isBusy_([] { return false; }), isPublisher_(services_->loadKey().has_value()) {}

Updater::~Updater() = default;

namespace {
Updater* sharedOverride = nullptr;
} // namespace

void Updater::setShared(Updater* replacement) { sharedOverride = replacement; }

// Created on first use and never deleted, so no destructor runs for it at exit.
Updater& Updater::shared() {
    if (sharedOverride) return *sharedOverride;
    static Updater* instance = new Updater;
    return *instance;
}

void Updater::setStatus(std::optional<QString> status) {
    if (status == statusText_) return;
    statusText_ = std::move(status);
    emit changed();
}

// Only the first call has an effect. It reports an update installed just before this launch, then
// sets up polling.
void Updater::start(BusyCheck isBusy) {
    if (started_) return;
    started_ = true;
    isBusy_ = std::move(isBusy);
    const Services& s = *services_;
    if (const std::optional<QString> installed = s.defaults->string(installedKey)) {
        // Removed before the comparison, so the news shows at one launch at most, and a version
        // that is not the one now running is dropped in silence.
        s.defaults->remove(installedKey);
        if (*installed == s.bundle->shortVersion())
            setStatus(QStringLiteral("Updated to ") + *installed + QStringLiteral(" from your main Mac."));
    }
    // A public build still reports a finished update above, but gets no timers and so never polls
    // on its own.
    if (s.bundle->isPublicBuild()) return;
    queues_.after(firstPollDelay, this, [self = QPointer(this)] {
        if (self) self->poll();
    });
    queues_.every(pollInterval, this, [self = QPointer(this)] {
        if (self) self->poll();
    });
}

void Updater::poll() {
    // A poll during an install would only queue behind it; the next one comes with the repeating
    // timer.
    if (installing_) return;
    check(isBusy_());
}

// `busy` is sampled by the caller before the job is queued and only decides whether a found update
// installs at once. The job holds its own reference to the services, so they outlive an updater
// destroyed meanwhile; `self` is touched only back on the main thread.
void Updater::check(bool busy) {
    queues_.background([self = QPointer(this), main = queues_.main, services = services_, publisher = isPublisher_, busy] {
        const QStringList markers = dropFolderMarkers(*services);
        if (publisher) {
            const QStringList volumes = services->volumes->mountPoints();
            QStringList places;
            std::optional<QString> failure;
            for (const QString& marker : markers) {
                const QString place = placeName(marker, volumes);
                const Publication p = publishTo(*services, marker, place);
                if (p.kind == Publication::Kind::published) places << place;
                // A later failure replaces an earlier one, so at most one sentence is shown
                // however many places failed.
                if (p.kind == Publication::Kind::failed) failure = p.failure;
            }
            main(nullptr, [self, places, failure] {
                if (self) self->showSendResult(places, failure);
            });
            // A publishing instance stops here and never looks for updates itself.
            return;
        }
        std::optional<Found> found = findIn(*services, markers);
        main(nullptr, [self, found = std::move(found), busy] {
            if (self) self->offer(found, busy);
        });
    });
}

QStringList Updater::findDropFolders() const { return dropFolderMarkers(*services_); }

// Adds the marker folders at or below `folder` to `found`. A folder with a marker is not searched
// further. Starting at depth 1 for a volume, it looks in the root, its folders and their folders:
// "/Volumes/Stick/a/b" is still tested for a marker, but nothing below it is.
void Updater::searchForMarker(const QString& folder, int depth, QStringList& found) {
    const QString marker = QDir(folder).filePath(QLatin1String(markerName));
    // A marker that is a link would lead the drop folder off the volume.
    if (dropfiles::isRealFolder(marker)) {
        found << marker;
        return;
    }
    if (depth > 2) return;
    // Sorted by name, so which 80 entries are searched does not change between polls.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (qsizetype i = 0; i < entries.size() && i < entriesPerFolder; ++i) {
        const QFileInfo& entry = entries[i];
        // Links could lead off the volume or in circles. Folders with an extension, such as app
        // bundles, are skipped as well.
        if (entry.isSymLink() || !entry.isDir() || !entry.suffix().isEmpty()) continue;
        searchForMarker(entry.filePath(), depth + 1, found);
    }
}

// This and the three methods after it run the steps of a check on the caller's thread and block
// until done; they change neither status nor offer.
Updater::Publication Updater::publish(const QString& marker) const {
    return publishTo(*services_, marker, placeName(marker, services_->volumes->mountPoints()));
}

bool Updater::isPublishedCurrent(const QString& dropFolder) const { return isCurrent(*services_, dropFolder); }

std::optional<Updater::Found> Updater::findVerified(const QStringList& markers) const { return findIn(*services_, markers); }

Updater::InstallResult Updater::install(const Manifest& manifest, const QString& dropFolder) const {
    return installFrom(*services_, manifest, dropFolder);
}

// One successful place is enough to report success, even if others failed. When everything was
// already current, both arguments are empty and the old status stays.
void Updater::showSendResult(const QStringList& places, const std::optional<QString>& failure) {
    if (!places.isEmpty()) {
        setStatus(QStringLiteral("Sent ") + services_->bundle->shortVersion() + QStringLiteral(" to your other Macs (via ") +
                  places.join(QStringLiteral(", ")) + QStringLiteral(")."));
    } else if (failure) {
        setStatus(*failure);
    }
}

// Replaces the offer with the latest finding; an empty finding withdraws it. `changed` is emitted
// only on a real difference, so repeated polls with the same result stay quiet.
void Updater::offer(const std::optional<Found>& found, bool busy) {
    std::optional<Manifest> manifest = found ? std::optional<Manifest>(found->manifest) : std::nullopt;
    std::optional<QString> dir = found ? std::optional<QString>(found->dropFolder) : std::nullopt;
    if (manifest != available_ || dir != availableDir_) {
        available_ = std::move(manifest);
        availableDir_ = std::move(dir);
        emit changed();
    }
    // While the app is busy the offer just stands; a later check that finds the app idle installs
    // it.
    if (found && !busy) installAvailable();
}

// Does nothing without an offer or while an install is under way. The flag is set before the work
// is queued, so a second call cannot start another.
void Updater::installAvailable() {
    if (installing_ || !available_ || !availableDir_) return;
    installing_ = true;
    // Copied, because a check already queued may still change the offer while the install runs.
    const Manifest manifest = *available_;
    statusText_ = QStringLiteral("Installing update ") + manifest.version + QStringLiteral("…");
    emit changed();
    queues_.background([self = QPointer(this), main = queues_.main, services = services_, manifest, dir = *availableDir_] {
        InstallResult result = installFrom(*services, manifest, dir);
        main(nullptr, [self, result = std::move(result), manifest] {
            if (self) self->finishInstall(result, manifest);
        });
    });
}

// On failure the flag is cleared, so polling resumes and the offer can be tried again. On success
// it stays set, which holds back further polls until the app quits.
void Updater::finishInstall(const InstallResult& result, const Manifest& manifest) {
    const Services& s = *services_;
    if (!result.installed) {
        installing_ = false;
        statusText_ = result.failure;
        emit changed();
        return;
    }
    // The manifest's signature, size and digest vouch for the archive; a tree that fails
    // its own check (a build whose files were never signed) is installed on their strength.
    if (!result.treeVerified)
        qWarning("Peer update %s: its files do not match a signed file list; installed on its signed manifest.",
                 qUtf8Printable(manifest.version));
    // Stored before the relaunch, since the new process reads it in `start`.
    s.defaults->setString(installedKey, manifest.version);
    s.relaunch(*result.installed);
}

// The name of the volume that holds the marker, or of the marker's parent folder when no volume
// matches. The added slash keeps "/Volumes/Stick" from matching a marker on "/Volumes/Stick2".
QString Updater::placeName(const QString& marker, const QStringList& volumes) {
    for (const QString& volume : volumes) {
        const QString root = volume.endsWith(u'/') ? volume : volume + u'/';
        if (marker.startsWith(root)) return QFileInfo(volume).fileName();
    }
    return QFileInfo(QFileInfo(marker).absolutePath()).fileName();
}

// Reads the digits after the last "_b": "Tavimo_1.4_b52.zip" gives 52. No "_b", no digits after it
// or a number too large for 64 bits gives 0.
qint64 Updater::build(QStringView fromZipName) {
    const qsizetype at = fromZipName.lastIndexOf(u"_b");
    if (at < 0) return 0;
    qsizetype end = at + 2;
    while (end < fromZipName.size() && fromZipName[end] >= u'0' && fromZipName[end] <= u'9') ++end;
    bool ok = false;
    const qint64 value = fromZipName.mid(at + 2, end - at - 2).toLongLong(&ok);
    return ok ? value : 0;
}

// The name is joined to the drop folder's path and opened, so it must stay a plain name inside it.
// ".." is refused anywhere, which also rules out a name like "a..b.zip".
bool Updater::isSafeFileName(const QString& file) {
    return !file.isEmpty() && !file.contains(u'/') && !file.contains(QLatin1String("..")) && !file.contains(QChar(0)) &&
           file.endsWith(QLatin1String(".zip"));
}

std::optional<Updater::Manifest> Updater::decodeManifest(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject o = document.object();
    // Collects the outcome of all seven reads, so one test of `ok` after them covers every field.
    StrictJson j;
    Manifest m{j.string(o, QLatin1String("app")),  j.string(o, QLatin1String("version")), j.integer(o, QLatin1String("build")),
               j.string(o, QLatin1String("file")), j.string(o, QLatin1String("sha256")),  j.integer(o, QLatin1String("size")),
               j.string(o, QLatin1String("made"))};
    if (!j.ok()) return std::nullopt;
    return m;
}

QByteArray Updater::encodeManifest(const Manifest& m) {
    // QJsonObject keeps its keys sorted: app, build, file, made, sha256, size, version.
    const QJsonObject o{{QStringLiteral("app"), m.app},     {QStringLiteral("version"), m.version},
                        {QStringLiteral("build"), m.build}, {QStringLiteral("file"), m.file},
                        {QStringLiteral("sha256"), m.sha256}, {QStringLiteral("size"), m.size},
                        {QStringLiteral("made"), m.made}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// The key's place in the app's support folder; a file there that loads is what makes an instance a
// publisher.
QString Updater::signingKeyURL() { return QDir(appSupportFolder()).filePath(QStringLiteral("update_signing_key")); }

std::optional<SigningKey> Updater::loadSigningKey() {
    return loadSigningKey(signingKeyURL(), QString::fromLatin1(peerUpdatePublicKey));
}

// Gives a key only if the file holds a hex seed whose public half is the expected one; a
// well-formed but different key counts as none. The comparison is of exact text, and `hexString`
// writes lower case, so the expected key must be lower case too.
std::optional<SigningKey> Updater::loadSigningKey(const QString& path, QStringView expectedPublicKeyHex) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A key file is 64 hex digits and a line break; anything far longer is not one.
    QByteArray text = file.read(4096);
    std::optional<QByteArray> seed = hexDecode(QString::fromUtf8(text));
    text.fill('\0');
    if (!seed) return std::nullopt;
    std::optional<SigningKey> key = SigningKey::fromSeed(*seed);
    seed->fill('\0');
    if (!key || hexString(key->publicKey()) != expectedPublicKeyHex) return std::nullopt;
    return key;
}

} // namespace tavimo
