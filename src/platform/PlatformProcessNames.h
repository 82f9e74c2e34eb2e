#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace tavimo {

// This platform's own process names beside the boost's tables: the processes that
// make up the desktop (display server, compositor, shell, audio, session services),
// which a boost never touches, and the background helpers it may pause, with the
// friendly names the app shows for them.
const std::vector<QString>& platformProtectedProcesses();
const std::vector<std::pair<QString, QString>>& platformHelpers();

} // namespace tavimo
