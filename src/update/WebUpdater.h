#pragma once

#include "update/BusyCheck.h"
#include "update/UpdateQueues.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tavimo {

class AppBundle;
class BundleFiles;
class Clock;
class CodeSigning;
class Defaults;
class PackageImage;
class LocalNotifications;

// Keeps the app current from the maker's update server: a release is trusted only
// through its signed manifest, downloaded with its size and digest checked, its tree
// checked for the maker's signature and team, put in place of the running copy (kept
// as a backup) when nothing is boosted, and relaunched; the next start shows its notes.
class WebUpdater : public QObject {
    Q_OBJECT
public:
    // The maker's update site, the key that signs its manifests and the team that signs its apps.
    static constexpr const char* updateServer = "https://tavimo.larkmoor.com/";
    static constexpr const char* webUpdatePublicKey = "39a986b77830b6809e56cf167b81f76d6926104014a48c9c0cdf7b19004a49cf";
    static constexpr const char* teamIdentifier = "LRKMR7TVM2";

    struct Release {
        QString version;
        qint64 build = 0;
        QString url;
        QString sha256;
        qint64 size = 0;
        std::optional<QString> notes;
        bool operator==(const Release&) const = default;
    };
    // Why a check found no release: it could not get the manifest or its signature, or
    // what it got did not verify or could not be read.
    enum class CheckFailure { none, unreachable, unverified };
    // What a check fetched: the verified release, or none with the reason.
    struct Fetched {
        std::optional<Release> release;
        CheckFailure failure = CheckFailure::none;
    };
    // The installed app's path, or the sentence that says why it was not installed.
    using InstallOutcome = std::variant<QString, QString>;
    static bool succeeded(const InstallOutcome& outcome) { return outcome.index() == 0; }

    using Queues = UpdateQueues;
    // What the updater works through. Left empty, each is the platform's own.
    struct Services {
        Defaults* defaults = nullptr;
        const Clock* clock = nullptr;
        CodeSigning* signing = nullptr;
        PackageImage* image = nullptr;
        BundleFiles* files = nullptr;
        LocalNotifications* notifications = nullptr;
        const AppBundle* bundle = nullptr;  // the running app
        std::function<void(const QUrl&)> openURL;
        std::function<void(const QString& app)> relaunch;
        std::optional<Queues> queues;
        QString server = QLatin1String(updateServer);
        QString publicKey = QLatin1String(webUpdatePublicKey);
        QString team = QLatin1String(teamIdentifier);
        QList<QSslCertificate> trusted;  // certificates trusted beside the system's
        QString tempFolder;              // where working folders are made
        QString backupFolder;            // where "before_update_" folders are kept
    };

    explicit WebUpdater(QObject* parent = nullptr);
    explicit WebUpdater(Services services, QObject* parent = nullptr);
    ~WebUpdater() override;

    static WebUpdater& shared();

    const std::optional<Release>& available() const { return available_; }
    const std::optional<QString>& status() const { return status_; }
    bool working() const { return working_; }
    bool started() const { return started_; }

    // Once per run: keeps the busy check, shows what's new, and checks 60 s from now
    // and then every 6 hours (only when automatic updates are on and due).
    void start(BusyCheck isBusy);
    void check(bool manual);
    // The verified release on the server, or none; blocks (background only).
    std::optional<Release> fetchRelease() const;
    // The release a manifest describes when its signature over exactly these bytes is
    // good and its address lies on the update server; none otherwise.
    std::optional<Release> verifyManifest(const QByteArray& manifest, const QByteArray& signature) const;
    void handleResult(const Fetched& fetched, bool manual);
    void download(const Release& release);
    // Downloads, checks and puts the release in place of the running copy; blocks (background only).
    InstallOutcome install(const Release& release) const;
    void finishInstall(const InstallOutcome& outcome, const Release& release);
    void showWhatsNew();
    void openDownloadPage();

    // What a manual check that could not get, or could not trust, its answer says.
    static QString unreachableSentence();
    static QString unverifiedSentence();
    // The four sentences of a failed install.
    static QString downloadSentence(const QString& version);
    static QString manualSentence(const QString& version);
    static QString signatureSentence(const QString& version);
    static QString replacementSentence(const QString& version);

signals:
    void changed();
    // The notes of the version now running, for the what's-new alert.
    void whatsNewReady(const QString& version, const QString& notes);

private:
    void setStatus(std::optional<QString> status);

    // Shared with the background tasks, which must not reach into the updater itself.
    std::shared_ptr<const Services> services_;
    Queues queues_;
    BusyCheck busy_;
    std::optional<Release> available_;
    std::optional<QString> status_;
    bool started_ = false;
    bool working_ = false;
    bool installing_ = false;
};

} // namespace tavimo
