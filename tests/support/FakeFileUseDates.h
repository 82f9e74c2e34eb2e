#pragma once

#include "platform/FileUseDates.h"

#include <QHash>

namespace tavimo::test {

// Use dates the test sets by path; other paths have none.
class FakeFileUseDates final : public FileUseDates {
public:
    QHash<QString, Dates> byPath;

    // Sets only the opening date of `path`.
    void opened(const QString& path, const QDateTime& when) { byPath[path].lastOpened = when; }

    Dates dates(const QString& path) const override { return byPath.value(path); }
};

} // namespace tavimo::test
