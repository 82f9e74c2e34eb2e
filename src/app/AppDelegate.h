#pragma once

namespace tavimo {

class AppModel;
class Defaults;

// What the app does around its model at launch and at quit.
namespace AppDelegate {

// Starts what the app runs beside its hub, once the hub is built, in this order:
// the Ollama client, the network monitor (10 s timer and one sample now), the two
// updaters with the hub's busy check, and, queued to run after this returns, the
// auto-installer; the Disk tab's lists hear each other's moves to the Trash; then
// the hub's first tick, its start-up note 3 s later and its
// 1 s timer.
void startHub(AppModel& model);

// Whether the app shows in the Dock (here: the main window in the taskbar).
// Only a stored Boolean false hides it; missing or any other value shows it.
bool showInDock(const Defaults& defaults);

// The quit work: puts back what the app changed that needs no password, then
// writes the traffic history before the process ends.
void applicationWillTerminate(AppModel& model);

} // namespace AppDelegate

} // namespace tavimo
