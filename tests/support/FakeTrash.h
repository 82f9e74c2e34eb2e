#pragma once

#include "platform/Trash.h"

#include <QSet>
#include <QStringList>

namespace tavimo::test {

// A Trash that records each move; the paths in `refuse` fail to move, with
// `refusal` as the reason. Emptying answers `emptyFailure` and counts the calls; one
// that succeeds leaves a Trash that can be listed empty.
class FakeTrash final : public Trash {
public:
    QStringList moved;
    QSet<QString> refuse;
    QString refusal = QStringLiteral("Permission denied");
    std::optional<std::int64_t> size = 0;
    std::optional<QString> emptyFailure;
    QString where = QStringLiteral("/fake/Trash");
    int emptied = 0;

    bool moveToTrash(const QString& path, QString* error = nullptr) override {
        if (refuse.contains(path)) {
            if (error) *error = refusal;
            return false;
        }
        moved << path;
        return true;
    }
    QString location() const override { return where; }
    std::optional<std::int64_t> measure() const override { return size; }
    std::optional<QString> empty() override {
        ++emptied;
        if (!emptyFailure && size) size = 0;
        return emptyFailure;
    }
};

} // namespace tavimo::test
