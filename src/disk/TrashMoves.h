#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <type_traits>

namespace tavimo {

// The lists of the Disk tab that show files (big files and leftovers, cleanup
// categories, the disk map, the system cleanup) each announce what they moved to the
// Trash with a `movedToTrash(paths)` signal and take out what another one moved with
// `forgetTrashed(paths)`. Paths are absolute and clean.

// Whether `path` is one of `moved` or lies below one of them.
bool isAtOrBelow(const QString& path, const QStringList& moved);
// Whether one of `moved` lies strictly below `path`, so that `path` shrank.
bool holdsAnyOf(const QString& path, const QStringList& moved);

// Lets a move from any of `lists` reach all the others; called once at launch.
template <typename... Lists>
void shareTrashMoves(Lists&... lists) {
    const auto from = [&](auto& sender) {
        const auto to = [&](auto& receiver) {
            if (static_cast<const void*>(&sender) == static_cast<const void*>(&receiver)) return;
            using Sender = std::remove_reference_t<decltype(sender)>;
            using Receiver = std::remove_reference_t<decltype(receiver)>;
            QObject::connect(&sender, &Sender::movedToTrash, &receiver, &Receiver::forgetTrashed);
        };
        (to(lists), ...);
    };
    (from(lists), ...);
}

} // namespace tavimo
