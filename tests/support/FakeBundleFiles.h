#pragma once

#include "platform/linux/LinuxBundleFiles.h"

#include <QString>

namespace tavimo::test {

// The real file operations, except that the next move to a chosen path, or every
// move from one, fails.
class FakeBundleFiles final : public BundleFiles {
public:
    bool copyItem(const QString& from, const QString& to) override { return real.copyItem(from, to); }
    bool moveItem(const QString& from, const QString& to) override {
        if (!failMovesTo.isEmpty() && to == failMovesTo) {
            failMovesTo.clear();
            return false;
        }
        if (from == failMovesFrom) return false;
        return real.moveItem(from, to);
    }
    bool removeItem(const QString& path) override { return real.removeItem(path); }

    QString failMovesTo;
    QString failMovesFrom;
    LinuxBundleFiles real;
};

} // namespace tavimo::test
