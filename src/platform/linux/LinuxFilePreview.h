#pragma once

#include "platform/FilePreview.h"
#include "platform/ToolPreview.h"

namespace tavimo {

// The session's previewer over D-Bus (GNOME's file previewer) where the session
// has one and takes the item; otherwise the item opens in its default app through
// xdg-open.
class LinuxFilePreview final : public FilePreview {
public:
    LinuxFilePreview();

    void show(const QString& path, std::function<void()> failed) override;

private:
    ToolPreview opener_;
};

} // namespace tavimo
