#pragma once

#include "platform/MountedVolumes.h"

#include <QMap>

namespace tavimo::test {

// Volumes by root, listed in `order`; a path is on the volume with the longest root
// that holds it. `failing` makes every question fail.
class FakeMountedVolumes final : public MountedVolumes {
public:
    QStringList order;
    QMap<QString, Properties> byRoot;
    bool failing = false;

    // A writable USB stick, named when `name` is given.
    static Properties stick(const QString& name = QString()) {
        Properties p;
        p.isInternal = false;
        p.isRemovable = true;
        p.isReadOnly = false;
        p.isLocal = true;
        p.isBrowsable = true;
        if (!name.isEmpty()) p.localizedName = name;
        return p;
    }
    // A built-in disk that is no stick.
    static Properties internalDisk(const QString& name = QString()) {
        Properties p = stick(name);
        p.isInternal = true;
        p.isRemovable = false;
        p.isBrowsable = false;
        return p;
    }

    // Adds a volume at `root`, its url set to the root.
    void add(const QString& root, Properties p) {
        p.url = root;
        byRoot.insert(root, p);
        order << root;
    }
    std::optional<Properties> properties(const QString& path) const override {
        if (failing) return std::nullopt;
        std::optional<Properties> best;
        qsizetype length = -1;
        for (auto it = byRoot.begin(); it != byRoot.end(); ++it) {
            const QString& root = it.key();
            const bool holds = root == QLatin1String("/") || path == root || path.startsWith(root + u'/');
            if (holds && root.size() > length) {
                best = it.value();
                length = root.size();
            }
        }
        return best;
    }
    QStringList mountedVolumes() const override { return failing ? QStringList() : order; }
};

} // namespace tavimo::test
