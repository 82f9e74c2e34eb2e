#pragma once

#include "update/UpdateQueues.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavimo {

class BundleFiles;
class Clock;
class CommandRunner;
class Defaults;
class LocalNotifications;
class ZipArchiver;

// On the machine that holds the update signing key: looks in Downloads every 300 s for
// a signed source package of a newer version ("Tavimo+ 2.10", a folder or a zip), puts a
// checked copy in its Incoming folder, starts the package's install script in the
// background and judges later whether the running version reached it.
//
// Trust: beside the package lie "Tavimo+ X.Y.manifest.json" and "….manifest.sig", the
// Ed25519 signature (peer update key) over the manifest's exact bytes. The manifest names
// the app and the version and describes the package's forms: "zip" with the archive's
// size and SHA-256, and/or "folder" with every regular file of the package folder (path,
// size, SHA-256) sorted by path. A package whose form the manifest does not describe
// counts as unsigned.
class AutoInstaller : public QObject {
    Q_OBJECT
public:
    static constexpr const char* pendingKey = "autoInstallPending";
    static constexpr const char* failedKey = "autoInstallFailed";
    static constexpr const char* enabledKey = "autoInstallNewVersions";
    static constexpr const char* namePrefix = "Tavimo+ ";

    // The package chosen in Downloads.
    struct Found {
        QString url;
        QString version;
        bool isZip = false;
        bool operator==(const Found&) const = default;
    };
    struct FileEntry {
        QString path;
        qint64 size = 0;
        QString sha256;
        bool operator==(const FileEntry&) const = default;
    };
    struct Manifest {
        QString app;
        QString version;
        struct Zip {
            qint64 size = 0;
            QString sha256;
            bool operator==(const Zip&) const = default;
        };
        std::optional<Zip> zip;
        std::optional<QList<FileEntry>> folder;
        bool operator==(const Manifest&) const = default;
    };

    // What the activity log gets.
    enum class NoteKind { info, warn, done };
    // The hub's parts it reads and writes, all on the main thread.
    struct Hub {
        std::function<bool()> isBusy;
        std::function<bool()> awayMode;
        std::function<void(const QString& icon, const QString& text, NoteKind kind)> log;
    };

    struct Services {
        Defaults* defaults = nullptr;
        const Clock* clock = nullptr;
        CommandRunner* runner = nullptr;
        ZipArchiver* archiver = nullptr;
        BundleFiles* files = nullptr;
        LocalNotifications* notifications = nullptr;
        // Whether this machine holds the update signing key.
        std::function<bool()> isPublisher;
        QString runningVersion;
        // Notices go out only from an installed app (one with its identity).
        std::optional<bool> hasIdentity;
        QString downloads;
        // The app's own folder: "Incoming" + version and "auto-install.log" live there.
        QString appFolder;
        QString publicKey;  // the peer update key when empty
        std::optional<UpdateQueues> queues;
    };

    explicit AutoInstaller(QObject* parent = nullptr);
    explicit AutoInstaller(Services services, QObject* parent = nullptr);
    ~AutoInstaller() override;

    static AutoInstaller& shared();

    // Does nothing unless this machine is the publisher and no timer runs yet: judges a
    // pending build now, scans 60 s from now and then every 300 s.
    void start(Hub hub);

    void checkResult();
    void scan();
    bool isEnabled() const;
    std::optional<Found> findNewest(const QString& running, const QSet<QString>& failed) const;
    // Of packages kept in listing order, the newest; of one version a folder before a zip.
    static std::optional<Found> chooseNewest(const QList<Found>& kept);
    // The install script of the checked copy, or none.
    std::optional<QString> prepare(const Found& found) const;
    void launch(const QString& script, const QString& version);
    void notify(const QString& title, const QString& body);

    QString incomingFolder(const QString& version) const;
    QString logFile() const;
    // Negative when `a` is older than `b`, positive when newer, 0 when equal.
    static int compareVersions(QStringView a, QStringView b);
    // A manifest with its fields of the right types and a described form; none otherwise.
    static std::optional<Manifest> decodeManifest(const QByteArray& bytes);
    // The exact launch of the install script, the script and log paths as $1 and $2.
    static QStringList launchArguments(const QString& script, const QString& log);

private:
    std::shared_ptr<const Services> services_;
    Hub hub_;
    bool started_ = false;
};

} // namespace tavimo
