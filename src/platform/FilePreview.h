#pragma once

#include <QString>
#include <functional>

namespace tavimo {

// The desktop's quick preview of a file or folder.
class FilePreview {
public:
    virtual ~FilePreview() = default;

    // Shows the item at `path`, ending the preview this object started before; where
    // no preview could be shown, `failed` runs on the main thread.
    virtual void show(const QString& path, std::function<void()> failed) = 0;

    static FilePreview& system();
};

} // namespace tavimo
