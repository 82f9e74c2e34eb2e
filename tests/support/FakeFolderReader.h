#pragma once

#include "platform/FolderReader.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace tavimo::test {

// Folders the test lays out by path; a folder not listed cannot be read. Read-only
// while a scan runs, so any number of threads may list at once.
class FakeFolderReader final : public FolderReader {
public:
    QHash<QString, QList<Entry>> folders;
    // Called with each folder before it is listed (on the listing thread).
    std::function<void(const QString& folder)> onList;

    static Entry file(const QString& name, std::int64_t bytes) {
        Entry e;
        e.name = name;
        e.isRegularFile = true;
        e.allocatedBytes = bytes;
        e.fileSize = bytes;
        return e;
    }
    static Entry folder(const QString& name) {
        Entry e;
        e.name = name;
        e.type = Entry::Type::folder;
        return e;
    }
    static Entry link(const QString& name) {
        Entry e;
        e.name = name;
        e.type = Entry::Type::symbolicLink;
        return e;
    }

    bool list(const QString& folder, const std::function<bool(const Entry&)>& visit) const override {
        if (onList) onList(folder);
        const auto it = folders.find(folder);
        if (it == folders.end()) return false;
        for (const Entry& e : *it)
            if (!visit(e)) break;
        return true;
    }
};

} // namespace tavimo::test
