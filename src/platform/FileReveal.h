#pragma once

#include <QStringList>

namespace tavimo {

// The desktop's file manager showing items selected in their folder.
class FileReveal {
public:
    virtual ~FileReveal() = default;

    // Shows the items at `paths` selected, in one request; nothing for an empty list.
    // Reports nothing: a file manager that cannot be reached opens the first item's
    // folder instead.
    virtual void reveal(const QStringList& paths) = 0;

    static FileReveal& system();
};

} // namespace tavimo
