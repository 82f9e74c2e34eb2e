#pragma once

#include "models/Ollama.h"
#include "support/FakeOllamaServer.h"

namespace tavimo::test {

// A client of the fake server as tests use it: no poll timer, no saved settings put back
// at creation, and time-outs that only a broken run reaches. The fake server answers when
// the test's own event loop turns, which a busy machine can hold up for seconds; the
// client's own short time-outs would then end sound requests as failures. Tests of a
// time-out set that one short.
inline Ollama::Config ollamaTestConfig(const FakeOllamaServer& server) {
    Ollama::Config c;
    c.base = server.base();
    c.pollInterval = 0;
    c.restoreAtStart = false;
    c.timeouts = {60, 60, 60, 60, 60};
    return c;
}

} // namespace tavimo::test
