#pragma once

namespace tavimo {

class AppModel;
class Defaults;

// What the app does around its model at launch and at quit.
namespace AppDelegate {

// Whether the app shows in the Dock (here: the main window in the taskbar).
// Only a stored Boolean false hides it; missing or any other value shows it.
bool showInDock(const Defaults& defaults);

// The quit work: puts back what the app changed that needs no password, then
// writes the traffic history before the process ends.
void applicationWillTerminate(AppModel& model);

} // namespace AppDelegate

} // namespace tavimo
