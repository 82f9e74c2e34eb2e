#pragma once

#include "platform/VolumeSource.h"

#include <QHash>

namespace tavimo::test {

// Volumes, mounts, disks and capacities the test sets by path.
class FakeVolumeSource final : public VolumeSource {
public:
    QList<Volume> shown;
    QList<Mount> mountList;
    // Whole disk by the path of a volume's mount point; a path inside one takes its mount's.
    QHash<QString, QString> disks;
    QHash<QString, Capacity> capacities;
    // A system with purgeable space, as the card was drawn for first.
    bool purgeable = true;

    QList<Volume> volumes() const override { return shown; }
    QList<Mount> mounts() const override { return mountList; }
    std::optional<QString> wholeDiskName(const QString& path) const override {
        QString best;
        for (auto it = disks.begin(); it != disks.end(); ++it)
            if ((path == it.key() || it.key() == QStringLiteral("/") || path.startsWith(it.key() + u'/')) &&
                it.key().size() > best.size())
                best = it.key();
        return disks.contains(best) ? std::optional<QString>(disks.value(best)) : std::nullopt;
    }
    std::optional<Capacity> capacity(const QString& path) const override {
        const auto it = capacities.find(path);
        return it != capacities.end() ? std::optional<Capacity>(*it) : std::nullopt;
    }

    bool keepsPurgeableSpace() const override { return purgeable; }

    static Capacity sized(std::int64_t total, std::int64_t available, std::int64_t used = 0) {
        return {total, available, available, used};
    }
};

} // namespace tavimo::test
