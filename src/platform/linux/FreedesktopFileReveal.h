#pragma once

#include "platform/FileReveal.h"

namespace tavimo {

// The file manager's ShowItems call on the session bus, with every item in one call;
// where no file manager answers it, the first item's folder opened by the desktop.
class FreedesktopFileReveal final : public FileReveal {
public:
    void reveal(const QStringList& paths, std::function<void()> failed) override;
};

} // namespace tavimo
