#pragma once

#include "update/BusyCheck.h"
#include "update/UpdateQueues.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>

namespace tavimo {

class AppBundle;
class BundleFiles;
class Clock;
class CodeSigning;
class Defaults;
class PeerVolumes;
class SigningKey;
class ZipArchiver;

// Passes updates between the user's own machines without a server. The machine that
// holds the update signing key packs its running copy and leaves it, with a signed
// manifest, in the drop folder of every mounted volume that carries a marker folder;
// the others take the newest manifest that verifies and is newer than themselves,
// install it when nothing is boosted (or when asked) and relaunch.
class Updater : public QObject {
    Q_OBJECT
public:
    static constexpr const char* markerName = ".ostrel_index";
    static constexpr const char* dropFolderName = "tavimo_updates";

    struct Manifest {
        QString app;
        QString version;
        qint64 build = 0;
        QString file;
        QString sha256;
        qint64 size = 0;
        QString made;
        bool operator==(const Manifest&) const = default;
    };
    // A verified manifest and the drop folder that holds it.
    struct Found {
        Manifest manifest;
        QString dropFolder;
        bool operator==(const Found&) const = default;
    };
    struct Publication {
        enum class Kind { published, skipped, failed };
        Kind kind = Kind::skipped;
        QString failure;
    };
    struct InstallResult {
        // The installed app's path; none after a failure.
        std::optional<QString> installed;
        QString failure;
        // The new tree passed the strict check of its signed file list.
        bool treeVerified = false;
    };

    using Queues = UpdateQueues;
    // What the updater works through. Left empty, each is the platform's own.
    struct Services {
        Defaults* defaults = nullptr;
        const Clock* clock = nullptr;
        CodeSigning* signing = nullptr;
        ZipArchiver* archiver = nullptr;
        BundleFiles* files = nullptr;
        PeerVolumes* volumes = nullptr;
        const AppBundle* bundle = nullptr;  // the running app
        std::function<std::optional<SigningKey>()> loadKey;
        std::function<void(const QString& app)> relaunch;
        std::optional<Queues> queues;  // `background` must run one task at a time
        QString publicKey;             // checks manifests; the maker's peer key when empty
        QString tempFolder;            // where scratch folders are made
        QString backupFolder;          // where "before_update_" folders are kept
    };

    explicit Updater(QObject* parent = nullptr);
    explicit Updater(Services services, QObject* parent = nullptr);
    ~Updater() override;

    static Updater& shared();
    // Tests put their own in place of the app's (nullptr puts the app's back).
    static void setShared(Updater* replacement);

    const std::optional<Manifest>& available() const { return available_; }
    const std::optional<QString>& availableDir() const { return availableDir_; }
    const std::optional<QString>& statusText() const { return statusText_; }
    bool installing() const { return installing_; }
    // Fixed when the updater is made: whether the signing key could be loaded then.
    bool isPublisher() const { return isPublisher_; }
    const BusyCheck& busyCheck() const { return isBusy_; }

    // Once per run: keeps the busy check, reports a finished peer install, and unless
    // this is a public build polls 20 s from now and then every 600 s.
    void start(BusyCheck isBusy);
    void poll();
    void installAvailable();

    // The steps of a poll; the blocking ones run on the background queue.
    QStringList findDropFolders() const;
    static void searchForMarker(const QString& folder, int depth, QStringList& found);
    Publication publish(const QString& marker) const;
    bool isPublishedCurrent(const QString& dropFolder) const;
    std::optional<Found> findVerified(const QStringList& markers) const;
    InstallResult install(const Manifest& manifest, const QString& dropFolder) const;
    void showSendResult(const QStringList& places, const std::optional<QString>& failure);
    void offer(const std::optional<Found>& found, bool busy);
    void finishInstall(const InstallResult& result, const Manifest& manifest);

    // The volume's name for a marker on one of `volumes`, else its parent folder's name.
    static QString placeName(const QString& marker, const QStringList& volumes);
    // The digits after the last "_b"; 0 when there are none or they are out of range.
    static qint64 build(QStringView fromZipName);
    static bool isSafeFileName(const QString& file);
    // A manifest with all seven fields of the right types; none otherwise.
    static std::optional<Manifest> decodeManifest(const QByteArray& bytes);
    // Indented JSON with the keys sorted.
    static QByteArray encodeManifest(const Manifest& manifest);

    // Where the publishing machine keeps its update signing key (placed there by hand;
    // the program only reads it).
    static QString signingKeyURL();
    // The key in that file, read afresh each time; none when it is missing, unreadable,
    // not a 32-byte seed in hex, or not the half of `peerUpdatePublicKey`.
    static std::optional<SigningKey> loadSigningKey();
    static std::optional<SigningKey> loadSigningKey(const QString& path, QStringView expectedPublicKeyHex);

signals:
    void changed();

private:
    void check(bool busy);
    void setStatus(std::optional<QString> status);

    // Shared with the background work, which must not reach into the updater itself.
    std::shared_ptr<const Services> services_;
    Queues queues_;
    BusyCheck isBusy_;
    std::optional<Manifest> available_;
    std::optional<QString> availableDir_;
    std::optional<QString> statusText_;
    bool installing_ = false;
    bool isPublisher_ = false;
    bool started_ = false;
};

} // namespace tavimo
