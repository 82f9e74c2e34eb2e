#pragma once

#include "platform/FileFacts.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace tavimo::test {

// File facts the test sets by path. A path not listed reads as `others` (none:
// unreadable); a folder's contents are the listed paths below it.
class FakeFileFacts final : public FileFacts {
public:
    QHash<QString, Entry> entries;
    std::optional<Entry> others;
    // Folders that cannot be opened: nothing below them is visited.
    QSet<QString> closedFolders;
    QHash<QString, QDateTime> created;
    // A file's length where a test sets it; else its allocated bytes.
    QHash<QString, std::int64_t> lengths;

    static Entry file(std::int64_t bytes) { return {false, bytes}; }
    static Entry folder() { return {true, 0}; }

    std::optional<Entry> entry(const QString& path) const override {
        const auto it = entries.find(path);
        return it != entries.end() ? std::optional<Entry>(*it) : others;
    }
    bool forEachBelow(const QString& folder, const std::function<void(const Entry&)>& visit) const override {
        if (closedFolders.contains(folder)) return false;
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (isBelow(it.key(), folder) && !belowClosedFolder(it.key())) visit(*it);
        return true;
    }
    // The listed paths below `folder` in path order, each file its own.
    bool walkVisible(const QString& folder, const std::function<bool(const Item&)>& visit) const override {
        if (closedFolders.contains(folder)) return false;
        QStringList paths;
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (isBelow(it.key(), folder) && !it.key().mid(folder.size()).contains(QLatin1String("/."))) paths << it.key();
        paths.sort();
        QStringList skipped;
        for (const QString& path : std::as_const(paths)) {
            if (belowClosedFolder(path) || std::any_of(skipped.cbegin(), skipped.cend(), [&](const QString& s) {
                    return isBelow(path, s);
                }))
                continue;
            const Entry e = entries.value(path);
            const Item item{path, e, !e.isFolder, 1, std::uint64_t(paths.indexOf(path)) + 1,
                            e.isFolder ? 0 : lengths.value(path, e.allocatedBytes)};
            if (!visit(item) && e.isFolder) skipped << path;
        }
        return true;
    }
    std::optional<QDateTime> creationDate(const QString& path) const override {
        const auto it = created.find(path);
        return it != created.end() ? std::optional<QDateTime>(*it) : std::nullopt;
    }

private:
    static bool isBelow(const QString& path, const QString& folder) {
        return path.startsWith(folder + QLatin1Char('/'));
    }
    bool belowClosedFolder(const QString& path) const {
        for (const QString& closed : closedFolders)
            if (isBelow(path, closed)) return true;
        return false;
    }
};

} // namespace tavimo::test
