#pragma once

#include "platform/linux/LinuxBundleFiles.h"

#include <QString>

namespace tavimo::test {

// The real file operations, except that the next move to a chosen path, or every
// move from one, fails.
class FakeBundleFiles final : public BundleFiles {
public:
    bool copyItem(const QString& from, const QString& to, QString* error = nullptr) override {
        return real.copyItem(from, to, error);
    }
    bool moveItem(const QString& from, const QString& to, QString* error = nullptr) override {
        if ((!failMovesTo.isEmpty() && to == failMovesTo) || from == failMovesFrom) {
            if (to == failMovesTo) failMovesTo.clear();
            if (error) *error = QStringLiteral("Permission denied");
            return false;
        }
        return real.moveItem(from, to, error);
    }
    bool removeItem(const QString& path) override { return real.removeItem(path); }

    QString failMovesTo;
    QString failMovesFrom;
    LinuxBundleFiles real;
};

} // namespace tavimo::test
