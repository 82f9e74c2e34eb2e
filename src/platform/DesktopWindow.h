#pragma once

#include <QtGlobal>

namespace tavimo::desktop_window {

// A small window that stays on every workspace, out of the taskbar and the pager, as
// far as the window manager honours it. `window` is the native id of a window that is
// created but not yet shown (the manager reads these when the window is mapped).
// Does nothing where the display offers no such hints.
void keepOnEveryWorkspace(quintptr window);

// Whether a compositor draws the screen (shadows and see-through corners need one).
bool compositorRunning();

} // namespace tavimo::desktop_window
