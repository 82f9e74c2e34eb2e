#pragma once

#include <cstddef>
#include <functional>

namespace tavimo::dispatch {

// Runs `body(i)` for every i below `count`, on the calling thread and on as many
// idle helper threads as the machine has cores for, and returns when all have run.
// Calls may nest: a helper is recruited only when one is idle at that moment, so an
// iteration never waits for work queued behind busy threads; with none idle, the
// caller runs the iterations itself.
void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& body);

} // namespace tavimo::dispatch
