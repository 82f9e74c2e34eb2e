/*
 * Fetches a signed release manifest, verifies it, and installs the release it names when its build
 * is higher than the running one. Blocking work is done by free functions that see only the
 * shared, constant services, never the updater. Their results come back through the main queue,
 * where the members and settings change. The path is start, check, handleResult, download,
 * finishInstall, and each step hands the verified release to the next. The working flag keeps
 * checks from overlapping, and the installing flag does the same for installs, whose busy retries
 * don't pass through check.
 */
#include "update/WebUpdater.h"

#include "platform/AppSupportFolder.h"
#include "platform/BundleFiles.h"
#include "platform/Clock.h"
#include "platform/CodeSigning.h"
#include "platform/DefaultApp.h"
#include "platform/Defaults.h"
#include "platform/PackageImage.h"
#include "platform/Sha256.h"
#include "platform/LocalNotifications.h"
#include "update/AppBundle.h"
#include "update/AppReplacement.h"
#include "update/HttpFetch.h"
#include "update/Relaunch.h"
#include "update/UpdateSigning.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

namespace tavimo {

namespace {

const QString autoUpdateKey = QStringLiteral("autoUpdate");
const QString checkedKey = QStringLiteral("autoUpdateChecked");
const QString webInstalledKey = QStringLiteral("webUpdateInstalled");
const QString lastRunKey = QStringLiteral("lastRunVersion");

// These delays are in seconds. An automatic check is due only after more than 20 hours (72000 s),
// while the timer ticks every 6 hours (21600 s). After a check, the ticks at about 6, 12 and 18
// hours do nothing and the one at about 24 hours checks again.
constexpr double firstCheckDelay = 60;
constexpr double checkInterval = 21600;
constexpr double checkDue = 72000;
constexpr double busyRetry = 3600;
constexpr double alertDelay = 3;
// A manifest and its signature are small; nothing longer is read.
constexpr qint64 latestManifestLimit = 64 * 1024;
constexpr qint64 latestSignatureLimit = 1024;

using Release = WebUpdater::Release;

// An integer field as the manifest's decoder reads it: a whole JSON number within 64 bits.
std::optional<qint64> integerField(const QJsonValue& value) {
    // A missing field converts to an invalid variant, matches neither type and yields none. A
    // double such as 3.5 is refused. The bound lies just under the 64-bit limit of about 9.22e18,
    // so the cast can't overflow.
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::abs(d) < 9.2e18) return qint64(d);
    }
    return std::nullopt;
}

// Version, url, sha256 and size must be there with the right types. Build and notes may be missing
// or null, but a wrong type in either refuses the whole release. A missing build stays 0, which
// handleResult doesn't take as newer than a running build of 0 or more.
std::optional<Release> decodeRelease(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    auto present = [&](const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        return !v.isUndefined() && !v.isNull();
    };
    Release r;
    for (const char* key : {"version", "url", "sha256"})
        if (!o.value(QLatin1String(key)).isString()) return std::nullopt;
    r.version = o.value(QLatin1String("version")).toString();
    r.url = o.value(QLatin1String("url")).toString();
    r.sha256 = o.value(QLatin1String("sha256")).toString();
    const std::optional<qint64> size = integerField(o.value(QLatin1String("size")));
    if (!size) return std::nullopt;
    r.size = *size;
    if (present("build")) {
        const std::optional<qint64> build = integerField(o.value(QLatin1String("build")));
        if (!build) return std::nullopt;
        r.build = *build;
    }
    if (present("notes")) {
        if (!o.value(QLatin1String("notes")).isString()) return std::nullopt;
        r.notes = o.value(QLatin1String("notes")).toString();
    }
    return r;
}

using Fetched = WebUpdater::Fetched;
constexpr auto unverified = WebUpdater::CheckFailure::unverified;

// The signature is checked over the raw bytes before any of them are parsed, so unsigned JSON
// never reaches the decoder.
Fetched verify(const WebUpdater::Services& s, const QByteArray& manifest, const QByteArray& signature) {
    const QString signatureText = QString::fromUtf8(signature);
    // Decoding replaces bad bytes, so text that doesn't encode back to the same bytes was not
    // valid.
    if (signatureText.toUtf8() != signature) return {std::nullopt, unverified};  // not UTF-8
    // Trimming lets the signature file end in a newline.
    if (!verifyUpdateSignature(manifest, signatureText.trimmed(), s.publicKey)) return {std::nullopt, unverified};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(manifest, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {std::nullopt, unverified};
    // A signed manifest that offers no release for this system is an answer, not a failure.
    const QJsonValue mac = document.object().value(QLatin1String("mac"));
    if (mac.isUndefined() || mac.isNull()) return {};
    std::optional<Release> release = decodeRelease(mac);
    if (!release) return {std::nullopt, unverified};
    // The address must begin with the whole server text. The default ends in a slash, so a longer
    // host name that merely starts the same way doesn't match. The version is tested here because
    // installRelease builds a folder name from it. Either mismatch counts as no release, without a
    // failure reason.
    if (!release->url.startsWith(s.server) || !isSafeVersion(release->version)) return {};
    return {std::move(release)};
}

Fetched fetch(const WebUpdater::Services& s) {
    const HttpFetch http(s.trusted);
    bool tooLong = false;
    // An answer past its limit came, but is none the manifest's signer would send.
    const auto failure = [&] { return Fetched{std::nullopt, tooLong ? unverified : WebUpdater::CheckFailure::unreachable}; };
    // The manifest comes first, and without it the signature isn't requested. Both calls report
    // through the same flag, which the lambda reads only when a failure is returned.
    const std::optional<QByteArray> manifest = http.get(QUrl(s.server + QStringLiteral("update/latest.json")), latestManifestLimit, &tooLong);
    if (!manifest) return failure();
    const std::optional<QByteArray> signature = http.get(QUrl(s.server + QStringLiteral("update/latest.sig")), latestSignatureLimit, &tooLong);
    if (!signature) return failure();
    return verify(s, *manifest, *signature);
}

bool hasTeamLine(const QString& details, const QString& team) {
    // The whole trimmed line must match, so a longer identifier that begins with the wanted one is
    // refused.
    const QString wanted = QStringLiteral("TeamIdentifier=") + team;
    for (const QStringView line : QStringView(details).split(u'\n'))
        if (line.trimmed() == wanted) return true;
    return false;
}

// The first entry at the top of the opened package whose extension is exactly "app".
QString firstAppInPackage(const QString& mountPoint) {
    const QFileInfoList entries =
        QDir(mountPoint).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    // The suffix is the text after the last dot, compared with its case: "Name.2.app" matches and
    // "Name.App" doesn't. The listing is unsorted, so with several matches the folder's own order
    // decides.
    for (const QFileInfo& entry : entries)
        if (entry.suffix() == QLatin1String("app")) return entry.filePath();
    return {};
}

// Both alternatives of the outcome are strings, so the variant must be built by index: 1 for a
// failure sentence, 0 for the installed path.
WebUpdater::InstallOutcome failure(QString sentence) { return WebUpdater::InstallOutcome(std::in_place_index<1>, std::move(sentence)); }

// The steps from the opened package on: checks, copy out, backup and swap.
WebUpdater::InstallOutcome installFromImage(const WebUpdater::Services& s, const Release& r, const QString& work,
                                            const QString& mountPoint) {
    const QString app = firstAppInPackage(mountPoint);
    if (app.isEmpty()) return failure(WebUpdater::manualSentence(r.version));
    const QString details = s.signing->signingDetails(app);
    // The strict check, the team line and the system's assessment must all pass before anything is
    // copied out of the package.
    if (!s.signing->verifyStrict(app) || !hasTeamLine(details, s.team) || !s.signing->assess(app))
        return failure(WebUpdater::signatureSentence(r.version));

    const QString copy = QDir(work).filePath(QFileInfo(app).fileName());
    if (!s.files->copyItem(app, copy)) return failure(WebUpdater::manualSentence(r.version));
    // A package whose own facts name another build is not the release the manifest promised.
    if (AppBundle(copy).buildNumber() != r.build) return failure(WebUpdater::downloadSentence(r.version));

    const QString running = s.bundle->path();
    // Up to here the running app has not been touched. The result tells which half of the swap
    // failed, and each half has its own sentence for the user.
    switch (replaceApp(*s.files, running, copy, s.backupFolder, r.version)) {
    case Replacement::done: return WebUpdater::InstallOutcome(std::in_place_index<0>, running);
    case Replacement::notMovedAside: return failure(WebUpdater::replacementSentence(r.version));
    case Replacement::notMovedIn: return failure(WebUpdater::manualSentence(r.version));
    }
    return failure(WebUpdater::replacementSentence(r.version));
}

// Runs on the background queue and blocks until done. Local trouble, such as a folder or file that
// can't be made, gives the manual sentence; a bad address, size or digest gives the download
// sentence, which promises another try.
WebUpdater::InstallOutcome installRelease(const WebUpdater::Services& s, const Release& r) {
    // Strict mode refuses a malformed address where Qt's default mode would try to repair it.
    const QUrl url(r.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return failure(WebUpdater::downloadSentence(r.version));

    // A fresh private folder each time, removed with everything in it at the end.
    QTemporaryDir work(QDir(s.tempFolder).filePath(QStringLiteral("tavimo-web-update-") + r.version + QStringLiteral("-XXXXXX")));
    if (!work.isValid()) return failure(WebUpdater::manualSentence(r.version));
    QFile package(work.filePath(QStringLiteral("update.zip")));
    if (!package.open(QIODevice::WriteOnly)) return failure(WebUpdater::manualSentence(r.version));
    Sha256 digest;
    const HttpFetch::Download got = HttpFetch(s.trusted).download(url, r.size, package, digest);
    // The flush brings out write errors, such as a full disk, that buffering could still hide, and
    // does so before the size is compared.
    if (got == HttpFetch::Download::notWritten || !package.flush()) return failure(WebUpdater::manualSentence(r.version));
    // The file must have exactly the promised size and digest. The manifest's digest is lowercased
    // first, so "AB12" is compared as "ab12".
    if (got != HttpFetch::Download::done || package.size() != r.size || digest.finishHex() != r.sha256.toLower())
        return failure(WebUpdater::downloadSentence(r.version));
    package.close();

    const QString mountPoint = work.filePath(QStringLiteral("mnt"));
    if (!QDir().mkpath(mountPoint) || !s.image->attach(package.fileName(), mountPoint))
        return failure(WebUpdater::manualSentence(r.version));
    // The outcome is kept in a variable so that the package is detached after success and failure
    // alike. The mount point lies inside the working folder, so this must happen before that
    // folder is removed on return.
    WebUpdater::InstallOutcome outcome = installFromImage(s, r, work.path(), mountPoint);
    s.image->detach(mountPoint);
    return outcome;
}

// Fills only what the caller left empty, so a test can replace single services. Server, key and
// team get their defaults in the struct itself, and the list of extra certificates may stay empty.
WebUpdater::Services withSystemDefaults(WebUpdater::Services s) {
    if (!s.defaults) s.defaults = &Defaults::shared();
    if (!s.clock) s.clock = &Clock::system();
    if (!s.signing) s.signing = &CodeSigning::system();
    if (!s.image) s.image = &PackageImage::system();
    if (!s.files) s.files = &BundleFiles::system();
    if (!s.notifications) s.notifications = &LocalNotifications::system();
    if (!s.bundle) s.bundle = &AppBundle::running();
    if (!s.openURL) s.openURL = [](const QUrl& url) { openWithDefaultApp(url); };
    if (!s.relaunch) s.relaunch = &relaunch;
    if (!s.queues) s.queues = systemUpdateQueues();
    if (s.tempFolder.isEmpty()) s.tempFolder = QDir::tempPath();
    if (s.backupFolder.isEmpty()) s.backupFolder = appSupportFolder();
    return s;
}

} // namespace

WebUpdater::WebUpdater(QObject* parent) : WebUpdater(Services{}, parent) {}

// The queues can be dereferenced because withSystemDefaults has filled them, and services_ is
// declared before queues_, so it is ready first. Until start() supplies a busy check, the
// placeholder answers that nothing is busy.
WebUpdater::WebUpdater(Services services, QObject* parent)
    : QObject(parent), services_(std::make_shared<const Services>(withSystemDefaults(std::move(services)))),
      queues_(*services_->queues), busy_([] { return false; }) {}

WebUpdater::~WebUpdater() = default;

WebUpdater& WebUpdater::shared() {
    // Made on first use and never deleted, so no destructor runs for it at exit.
    static WebUpdater* instance = new WebUpdater;
    return *instance;
}

QString WebUpdater::unreachableSentence() {
    return QStringLiteral("Couldn't check for updates. Check the internet connection and try again.");
}
QString WebUpdater::unverifiedSentence() {
    return QStringLiteral("Couldn't check for updates. The answer from the update site couldn't be verified.");
}

QString WebUpdater::downloadSentence(const QString& version) {
    return QStringLiteral("Version ") + version + QStringLiteral(" is available, but the download didn't check out. It will try again later.");
}
QString WebUpdater::manualSentence(const QString& version) {
    return QStringLiteral("Version ") + version + QStringLiteral(" is available. Click Download to get it.");
}
QString WebUpdater::signatureSentence(const QString& version) {
    return QStringLiteral("Version ") + version + QStringLiteral(" didn't pass the signature check, so it wasn't installed.");
}
QString WebUpdater::replacementSentence(const QString& version) {
    return QStringLiteral("Version ") + version +
           QStringLiteral(" is available. Click Download to get it (this copy can't replace itself here).");
}

void WebUpdater::setStatus(std::optional<QString> status) {
    // An unchanged status emits nothing, so listeners hear only real changes.
    if (status == status_) return;
    status_ = std::move(status);
    emit changed();
}

void WebUpdater::start(BusyCheck isBusy) {
    // A second call would add another set of timers and replace the busy check, so it does
    // nothing.
    if (started_) return;
    busy_ = std::move(isBusy);
    showWhatsNew();
    queues_.after(firstCheckDelay, this, [this] { check(false); });
    queues_.every(checkInterval, this, [this] { check(false); });
    started_ = true;
}

// A manual check ignores the setting and the due time and shows its progress. An automatic one
// leaves quietly when it is switched off or not yet due. Both give way to a check or install
// already under way.
void WebUpdater::check(bool manual) {
    if (working_) return;
    if (manual) {
        working_ = true;
        setStatus(QStringLiteral("Checking for updates…"));
    } else {
        const Services& s = *services_;
        if (!s.defaults->boolValue(autoUpdateKey, true)) return;
        const std::optional<double> checked = s.defaults->number(checkedKey);
        // With no stored time the date is invalid, and the check counts as due.
        const QDateTime last = checked ? fromReferenceSeconds(*checked) : QDateTime();
        if (last.isValid() && s.clock->secondsSince(last) <= checkDue) return;
        working_ = true;
    }
    // The task owns a share of the services, so they outlive the updater if it is destroyed
    // meanwhile. The guarded pointer is tested only back on the main queue, where the result is
    // dropped if the updater is gone.
    queues_.background([self = QPointer(this), main = queues_.main, services = services_, manual] {
        Fetched fetched = fetch(*services);
        main(nullptr, [self, fetched = std::move(fetched), manual] {
            if (self) self->handleResult(fetched, manual);
        });
    });
}

std::optional<WebUpdater::Release> WebUpdater::fetchRelease() const { return fetch(*services_).release; }

std::optional<WebUpdater::Release> WebUpdater::verifyManifest(const QByteArray& manifest, const QByteArray& signature) const {
    return verify(*services_, manifest, signature).release;
}

void WebUpdater::handleResult(const Fetched& fetched, bool manual) {
    const Services& s = *services_;
    working_ = false;
    // The time is stored after failed checks too, so an automatic check that couldn't reach the
    // server also waits for the next due time.
    s.defaults->setNumber(checkedKey, toReferenceSeconds(s.clock->now()));
    const std::optional<Release>& release = fetched.release;
    // Builds decide, not version texts: a running 120 takes 121 but not another 120.
    if (release && s.bundle->buildNumber() < release->build) {
        download(*release);
        return;
    }
    // Automatic checks that find nothing newer, or fail, leave the status alone.
    if (!manual) return;
    // A check that got no trustworthy answer says so rather than "newest".
    switch (fetched.failure) {
    case CheckFailure::unreachable: setStatus(unreachableSentence()); break;
    case CheckFailure::unverified: setStatus(unverifiedSentence()); break;
    case CheckFailure::none:
        setStatus(QStringLiteral("You have the newest version (") + s.bundle->shortVersion() + QStringLiteral(")."));
        break;
    }
}

void WebUpdater::download(const Release& release) {
    // One install at a time: a retry that comes due meanwhile gives way to it.
    if (installing_) return;
    if (busy_()) {
        // The release is kept by value for an hour, then download() runs again and asks the busy
        // check afresh, so the wait repeats as long as something is busy.
        queues_.after(busyRetry, this, [this, release] { download(release); });
        return;
    }
    working_ = true;
    installing_ = true;
    setStatus(QStringLiteral("Downloading Tavimo+ ") + release.version + QStringLiteral("…"));
    queues_.background([self = QPointer(this), main = queues_.main, services = services_, release] {
        InstallOutcome outcome = installRelease(*services, release);
        main(nullptr, [self, outcome = std::move(outcome), release] {
            if (self) self->finishInstall(outcome, release);
        });
    });
}

WebUpdater::InstallOutcome WebUpdater::install(const Release& release) const { return installRelease(*services_, release); }

void WebUpdater::finishInstall(const InstallOutcome& outcome, const Release& release) {
    const Services& s = *services_;
    working_ = false;
    installing_ = false;
    if (!succeeded(outcome)) {
        // Keeping the release lets openDownloadPage open its address. The status is set directly
        // rather than through setStatus, so that one signal covers both members and is sent even
        // when the sentence is the same as before.
        available_ = release;
        status_ = std::get<1>(outcome);
        emit changed();
        return;
    }
    // Stored before the relaunch, so the next start can recognise this version even when no
    // last-run version was recorded.
    s.defaults->setString(webInstalledKey, release.version);
    setStatus(std::nullopt);
    s.notifications->post(QStringLiteral("web-update"), QStringLiteral("Tavimo+ updated to ") + release.version,
                          QStringLiteral("It reopens by itself in a moment."), NoticeSound::none);
    s.relaunch(std::get<0>(outcome));
}

void WebUpdater::showWhatsNew() {
    const Services& s = *services_;
    const std::optional<QString> stored = s.defaults->string(lastRunKey);
    const QString running = s.bundle->shortVersion();
    // Written before the notes are fetched, so they are tried at one start per version; if that
    // fetch fails, the next start sees no change and stays quiet.
    s.defaults->setString(lastRunKey, running);
    // With "1.4" stored and "1.5" running, the version has changed. With nothing stored, it counts
    // as changed only if this updater installed the running version, so a first install shows no
    // notes.
    const bool changedVersion = stored ? *stored != running : s.defaults->string(webInstalledKey) == running;
    if (!changedVersion) return;
    queues_.background([self = QPointer(this), main = queues_.main, services = services_, running] {
        const std::optional<Release> release = fetch(*services).release;
        // The server's manifest may already describe a later release, whose notes would not fit
        // the running version.
        if (!release || release->version != running || !release->notes) return;
        const QString notes = release->notes->trimmed();
        if (notes.isEmpty()) return;
        main(nullptr, [self, running, notes] {
            if (self) self->queues_.after(alertDelay, self, [self, running, notes] { emit self->whatsNewReady(running, notes); });
        });
    });
}

void WebUpdater::openDownloadPage() {
    const Services& s = *services_;
    // A release is remembered only after a failed install; without one, the update site itself
    // opens.
    s.openURL(QUrl(available_ ? available_->url : s.server));
}

} // namespace tavimo
