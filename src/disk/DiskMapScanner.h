#pragma once

#include "disk/DiskAdvisor.h"
#include "disk/KindTotal.h"
#include "disk/MapNode.h"
#include "disk/ScanTarget.h"
#include "platform/Dispatch.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavimo {

class BundleInfo;
class Clock;
class Defaults;
class FileFacts;
class FilePreview;
class FileUseDates;
class FolderReader;
class Trash;
class VolumeSource;

// The disk map: the places it can scan, a parallel scan of one of them into a tree
// of each folder's largest items with the bytes per file kind, and a collector whose
// items go to the Trash while the published tree shrinks in place. The tree of a
// finished scan goes to the advisor for suggestions and growth.
class DiskMapScanner final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList targets READ targetsVariant NOTIFY changed)
    Q_PROPERTY(QString selectedTargetID READ selectedTargetID WRITE setSelectedTargetID NOTIFY changed)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY changed)
    Q_PROPERTY(qint64 scannedFiles READ scannedFiles NOTIFY changed)
    Q_PROPERTY(QString scanningFolder READ scanningFolder NOTIFY changed)
    Q_PROPERTY(int unreadableFolders READ unreadableFolders NOTIFY changed)
    // Null while no scan has finished; likewise the optional figures below.
    Q_PROPERTY(QVariant scanSeconds READ scanSecondsVariant NOTIFY changed)
    // Empty when there is none.
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(QVariant purgeableBytes READ purgeableBytesVariant NOTIFY changed)
    Q_PROPERTY(QVariantList kindTotals READ kindTotalsVariant NOTIFY changed)
    Q_PROPERTY(QVariant cloudLocalBytes READ cloudLocalBytesVariant NOTIFY changed)
    Q_PROPERTY(QVariant hiddenBytes READ hiddenBytesVariant NOTIFY changed)
    Q_PROPERTY(bool isThinking READ isThinking NOTIFY changed)
    // Counts the changes made to the published tree in place, so views that keep a
    // picture of a node know to draw it again.
    Q_PROPERTY(int treeRevision READ treeRevision NOTIFY changed)

public:
    using Kind = ScanTarget::Kind;

    // What the advisor made of a tree.
    struct Advice {
        QList<DiskAdvisor::Suggestion> suggestions;
        std::optional<QDateTime> growthSince;
        QList<DiskAdvisor::Growth> growth;
    };
    using Advisor = std::function<Advice(const MapNode::Ptr& root, const ScanTarget& target, bool recordHistory,
                                         const DiskAdvisor::Context& context)>;

    // What the scanner reads and changes the world through. Left empty, each is the
    // platform's own; tests hand in fakes and fixture folders.
    struct Services {
        const VolumeSource* volumes = nullptr;
        const FolderReader* folders = nullptr;
        const FileFacts* files = nullptr;
        Trash* trash = nullptr;
        FilePreview* preview = nullptr;
        const BundleInfo* bundles = nullptr;
        const Clock* clock = nullptr;
        Defaults* defaults = nullptr;
        const FileUseDates* dates = nullptr;
        // The user's home folder.
        QString home;
        // Where the growth snapshots are kept; empty: "Disk history" in the app's data folder.
        QString historyFolder;
        dispatch::Queues queues;
        // Left empty: the suggestions, the growth and the free-space sample of DiskAdvisor.
        Advisor advise;
    };

    explicit DiskMapScanner(Services services, QObject* parent = nullptr);
    ~DiskMapScanner() override;

    static DiskMapScanner& shared();

    const QList<ScanTarget>& targets() const { return targets_; }
    const QString& selectedTargetID() const { return selectedTargetID_; }
    void setSelectedTargetID(const QString& id);
    const MapNode::Ptr& root() const { return root_; }
    const MapNode::Ptr& current() const { return current_; }
    // The card's navigation.
    void setCurrent(MapNode::Ptr node);
    bool isScanning() const { return isScanning_; }
    qint64 scannedFiles() const { return scannedFiles_; }
    const QString& scanningFolder() const { return scanningFolder_; }
    int unreadableFolders() const { return unreadableFolders_; }
    std::optional<double> scanSeconds() const { return scanSeconds_; }
    const std::vector<MapNode::Ptr>& collected() const { return collected_; }
    // The card's edits: an item taken out, or the collector cleared.
    void setCollected(std::vector<MapNode::Ptr> nodes);
    const std::optional<QString>& message() const { return message_; }
    std::optional<std::int64_t> purgeableBytes() const { return purgeableBytes_; }
    // The system keeps purgeable space, so the figure means something here.
    bool hasPurgeableSpace() const;
    const QList<KindTotal>& kindTotals() const { return kindTotals_; }
    std::optional<std::int64_t> cloudLocalBytes() const { return cloudLocalBytes_; }
    std::optional<std::int64_t> hiddenBytes() const { return hiddenBytes_; }
    const QList<DiskAdvisor::Suggestion>& suggestions() const { return suggestions_; }
    const QList<DiskAdvisor::Growth>& growth() const { return growth_; }
    std::optional<QDateTime> growthSince() const { return growthSince_; }
    bool isThinking() const { return isThinking_; }
    int treeRevision() const { return treeRevision_; }

    // Whether the startup disk spins, read when a scan starts; false until the launch
    // hands in the hardware probe's answer.
    void setSpinningDiskCheck(std::function<bool()> check) { hasSpinningDisk_ = std::move(check); }

    // Starts a scan of the selected target unless one runs; returns at once.
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void stopScan();
    Q_INVOKABLE void refreshTargets();
    Q_INVOKABLE void refreshPurgeable();
    void runAdvice(const MapNode::Ptr& root, const ScanTarget& target, bool recordHistory);

    // The collector.
    Q_INVOKABLE bool canRemove(const QString& path) const;
    // The same rule for the given home folder and targets; any thread.
    static bool canRemove(const QString& path, const QString& home, const QList<ScanTarget>& targets,
                          const BundleInfo& bundles);
    void collect(const MapNode::Ptr& node);
    // Moves the collected items to the Trash and cuts them out of the tree.
    Q_INVOKABLE void trashCollected();
    // Another list moved `paths` to the Trash: cuts their nodes out of the tree (their
    // sizes out of every folder above them) and the collector, and asks the advisor
    // again. Waits while the advisor reads the tree; a running scan's tree is cut when
    // it arrives.
    void forgetTrashed(const QStringList& paths);
    // `failed` runs on the main thread where no preview could be shown.
    void quickLook(const MapNode::Ptr& node, std::function<void()> failed);

    // The scan targets: the startup disk, the other volumes in mount order, then the
    // cloud folders. Blocks.
    static QList<ScanTarget> buildTargets(const VolumeSource& volumes, const QString& home);
    static QList<ScanTarget> cloudTargets(const QString& home);
    // Space the system would free for important work; none when unreadable. Blocks.
    static std::optional<std::int64_t> purgeableSpace(const VolumeSource& volumes);

    // The file kinds: names by id 0 to 7, the listed extensions (lower case, no dot)
    // with their ids, and the kind of a path. Safe from any thread.
    static const std::array<QString, 8>& kindNames();
    static const QHash<QString, int>& kindByExtension();
    static int kindIndex(QStringView path);
    // The same for an entry named `name` whose path does or does not lie below an
    // Ollama models folder.
    static int kindOf(QStringView name, bool inOllamaModels);

signals:
    void changed();
    // After the collector's items went to the Trash: their paths, for the other lists.
    void movedToTrash(const QStringList& paths);

private:
    struct ScanState;
    struct ScanSettings {
        bool logical = false;
        int parallelDepth = 0;
    };
    static ScanSettings settingsFor(Kind kind, bool hasSpinningDisk);
    // The tree below the folder at `path`, named `name` at its root. Blocks.
    class Walk;
    static MapNode::Ptr scanTree(const QString& path, const QString& name, ScanState& state);
    static std::pair<std::int64_t, std::int64_t> packageSize(const QString& path, const ScanState& state);
    // Mount points that a scan of `target` does not enter, and the volumes whose used
    // space its tree stands for. Blocks.
    struct MountPlan;
    static MountPlan planMounts(const VolumeSource& volumes, const ScanTarget& target, const QString& home);
    struct Finish;
    void finishScan(const std::shared_ptr<ScanState>& state, const MapNode::Ptr& root, const ScanTarget& target,
                    const Finish& finish);

    // Takes `node` out of its parent, its size and file count out of every folder above
    // it and its bytes out of the kind totals; the shown folder moves up when it was
    // the node or below it.
    void cutOut(const MapNode::Ptr& node);
    // Cuts the nodes of `paths` kept below `root`; true when there was one.
    bool cutOut(const MapNode::Ptr& root, const QStringList& paths);

    void publishKindTotals();

    QVariantList targetsVariant() const;
    QVariantList kindTotalsVariant() const;
    QVariant scanSecondsVariant() const;
    QVariant purgeableBytesVariant() const;
    QVariant cloudLocalBytesVariant() const;
    QVariant hiddenBytesVariant() const;
    QString messageText() const { return message_.value_or(QString()); }

    const VolumeSource& volumes_;
    const FolderReader& folders_;
    const FileFacts& files_;
    Trash& trash_;
    FilePreview& preview_;
    const BundleInfo& bundles_;
    const Clock& clock_;
    Defaults& defaults_;
    const FileUseDates& dates_;
    const QString home_;
    const QString historyFolder_;
    dispatch::PendingWork pending_;
    const dispatch::Queues queues_;  // its background work is counted in pending_
    const Advisor advise_;
    std::function<bool()> hasSpinningDisk_ = [] { return false; };

    QList<ScanTarget> targets_;
    QString selectedTargetID_ = QStringLiteral("/");
    MapNode::Ptr root_;
    MapNode::Ptr current_;
    bool isScanning_ = false;
    qint64 scannedFiles_ = 0;
    QString scanningFolder_;
    int unreadableFolders_ = 0;
    std::optional<double> scanSeconds_;
    std::vector<MapNode::Ptr> collected_;
    std::optional<QString> message_;
    std::optional<std::int64_t> purgeableBytes_;
    QList<KindTotal> kindTotals_;
    // The kind totals by kind id, what `kindTotals_` shows.
    MapNode::KindBytes kindBytes_{};
    int treeRevision_ = 0;
    std::optional<std::int64_t> cloudLocalBytes_;
    std::optional<std::int64_t> hiddenBytes_;
    QList<DiskAdvisor::Suggestion> suggestions_;
    QList<DiskAdvisor::Growth> growth_;
    std::optional<QDateTime> growthSince_;
    bool isThinking_ = false;

    std::shared_ptr<ScanState> scanState_;
    std::optional<ScanTarget> lastTarget_;
    // Advice runs still working; the last to end lets `isThinking` go.
    int adviceRuns_ = 0;
    // Moved by another list while the advisor read the tree, or while a scan ran.
    QStringList movedWhileThinking_;
    QStringList movedWhileScanning_;
};

} // namespace tavimo
