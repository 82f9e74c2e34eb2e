/*
 * Picks the server control the program uses: an object set by the caller, otherwise the Linux one,
 * built on first use.
 */
#include "platform/OllamaServerControl.h"

#include "platform/linux/LinuxOllamaServerControl.h"

namespace tavimo {

namespace {

OllamaServerControl* override = nullptr;

} // namespace

OllamaServerControl& OllamaServerControl::current() {
    if (override) return *override;
    static LinuxOllamaServerControl platform;
    return platform;
}

// Null returns to the Linux control.
void OllamaServerControl::setCurrent(OllamaServerControl* server) { override = server; }

} // namespace tavimo
