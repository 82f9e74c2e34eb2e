#pragma once

#include <QStringList>
#include <functional>

namespace tavimo {

// The desktop's file manager showing items selected in their folder.
class FileReveal {
public:
    virtual ~FileReveal() = default;

    // Shows the items at `paths` selected, in one request; nothing for an empty list.
    // A file manager that cannot be reached opens the first item's folder instead;
    // where that fails too, `failed` runs on the main thread.
    virtual void reveal(const QStringList& paths, std::function<void()> failed) = 0;

    static FileReveal& system();
};

} // namespace tavimo
