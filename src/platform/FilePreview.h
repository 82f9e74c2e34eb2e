#pragma once

#include <QString>

namespace tavimo {

// The desktop's quick preview of a file or folder.
class FilePreview {
public:
    virtual ~FilePreview() = default;

    // Shows the item at `path`, ending the preview this object started before; a
    // preview that cannot be started shows nothing and reports nothing.
    virtual void show(const QString& path) = 0;

    static FilePreview& system();
};

} // namespace tavimo
