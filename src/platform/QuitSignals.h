#pragma once

#include <functional>

namespace tavimo {

// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl-C) become one call of
// `handler` on the main thread, so the app can put back what it changed before it
// ends. Needs a running event loop; installing again replaces the handler.
namespace QuitSignals {

void install(std::function<void()> handler);

} // namespace QuitSignals

} // namespace tavimo
