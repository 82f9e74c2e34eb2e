#pragma once

#include "platform/SystemCleanupPlatform.h"

#include <functional>

namespace tavimo {
class CommandRunner;
}

namespace tavimo::macos {

// System cleanup on macOS: the caches, logs and crash reports under /Library and
// /private/var/log, the per-user temporary folder and its "C" sibling, "Install
// macOS" apps, and Time Machine's local snapshots through tmutil. The cleanup's
// folder goes into ~/.Trash and is handed to the user and the group "staff".
class MacSystemCleanup final : public SystemCleanupPlatform {
public:
    // Answers the home volume's available capacity and its capacity for important use.
    using CapacityReader = std::function<std::optional<Capacity>(const QString& home)>;

    // `temporaryFolder` is the process's per-user temporary folder.
    MacSystemCleanup(CommandRunner& runner, QString temporaryFolder, CapacityReader capacity);

    Roots roots() const override;
    QStringList localSnapshots() const override;
    std::optional<Capacity> homeCapacity(const QString& home) const override { return capacity_(home); }
    std::optional<QString> purgeCommand() const override;
    std::optional<Destination> prepareDestination(const QString& home, const QString& name,
                                                 const QDateTime& when) override;
    void releaseDestination(const Destination&) override {}
    Steps cleanupSteps(const Destination& destination, const QStringList& files, std::uint32_t uid,
                       const QStringList& snapshots) const override;

    // The snapshot dates in "tmutil listlocalsnapshots /" output: in each line the text
    // between the first "TimeMachine." and the first ".local" after it.
    static QStringList parseLocalSnapshots(const QString& output);

private:
    CommandRunner& runner_;
    QString temporaryFolder_;
    CapacityReader capacity_;
};

} // namespace tavimo::macos
