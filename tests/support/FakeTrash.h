#pragma once

#include "platform/Trash.h"

#include <QSet>
#include <QStringList>

namespace tavimo::test {

// A Trash that records each move; the paths in `refuse` fail to move.
class FakeTrash final : public Trash {
public:
    QStringList moved;
    QSet<QString> refuse;
    std::optional<std::int64_t> size = 0;

    bool moveToTrash(const QString& path) override {
        if (refuse.contains(path)) return false;
        moved << path;
        return true;
    }
    QString location() const override { return QStringLiteral("/fake/Trash"); }
    std::optional<std::int64_t> measure() const override { return size; }
};

} // namespace tavimo::test
