/*
 * Stands in for the platform side of a cleanup batch: it hands out the roots, snapshots and
 * capacity the test set, and notes which destinations were prepared and released. cleanupSteps
 * turns files and snapshot dates into one list of shell lines, plus index lists that tie each
 * input back to its line.
 */
#pragma once

#include "platform/CleanupScript.h"
#include "platform/CommandRunner.h"
#include "platform/SystemCleanupPlatform.h"

#include <QSet>

namespace tavimo::test {

// Roots, snapshots and capacities set by the test. Its steps are small shell lines
// that succeed, or print a reason and fail for the paths and dates the test names,
// so a batch can run them for real.
class FakeSystemCleanupPlatform final : public SystemCleanupPlatform {
public:
    Roots fixtureRoots;
    QStringList snapshots;
    std::optional<Capacity> capacity;
    std::optional<QString> purge;
    bool destinationFails = false;
    QSet<QString> failingFiles;
    QSet<QString> failingSnapshots;

    mutable int snapshotReads = 0;
    QStringList preparedNames;
    std::vector<Destination> released;
    mutable QStringList stepFiles;

    Roots roots() const override { return fixtureRoots; }
    QStringList localSnapshots() const override {
        ++snapshotReads;
        return snapshots;
    }
    std::optional<Capacity> homeCapacity(const QString&) const override { return capacity; }
    std::optional<QString> purgeCommand() const override { return purge; }
    std::optional<Destination> prepareDestination(const QString& home, const QString& name,
                                                 const QDateTime&) override {
        // The name is noted before the failure check, so a refused destination still shows up
        // here.
        preparedNames << name;
        if (destinationFails) return std::nullopt;
        return Destination{home + QStringLiteral("/Trash"), name};
    }
    void releaseDestination(const Destination& d) override { released.push_back(d); }
    Steps cleanupSteps(const Destination& destination, const QStringList& files, std::uint32_t,
                       const QStringList& dates) const override {
        Steps steps;
        auto line = [&](bool fails, const QString& what) {
            // A failing line prints its reason to stderr and ends with a non-zero status. Quoting
            // keeps a path with spaces or quotes a single shell word.
            return fails ? QStringLiteral("echo %1 >&2; false").arg(shellQuote(QStringLiteral("cannot move ") + what))
                         : QStringLiteral("true");
        };
        for (const QString& f : files) {
            // The index is taken before the line is appended, so it points at this file's own
            // line.
            steps.fileStep.push_back(int(steps.lines.size()));
            // The running number keeps equal file names apart: /a/x and /b/x become 0-x and 1-x in
            // the destination folder.
            steps.fileTarget << destination.folder() + QStringLiteral("/%1-%2").arg(steps.fileTarget.size()).arg(
                                    f.section(QLatin1Char('/'), -1));
            steps.lines << line(failingFiles.contains(f), f);
        }
        for (const QString& d : dates) {
            // An invalid date gets -1 and no line, which keeps snapshotStep parallel to `dates`.
            // With two files and the dates {invalid, valid}, fileStep is {0, 1} and snapshotStep
            // is {-1, 2}.
            if (!isSnapshotDate(d)) {
                steps.snapshotStep.push_back(-1);
                continue;
            }
            steps.snapshotStep.push_back(int(steps.lines.size()));
            steps.lines << line(failingSnapshots.contains(d), d);
        }
        // Holds the files of the latest call only, unlike preparedNames, which grows.
        stepFiles = files;
        return steps;
    }
};

} // namespace tavimo::test
