#include "app/DemoLoad.h"

#include "platform/ProcessSource.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace tavimo {

namespace {

// Knuth's MMIX linear congruential step, wrapping modulo 2^64. The write on a
// zero value keeps the compiler from dropping the loop as work without effect.
void spin() {
    std::uint64_t x = 1;
    for (;;) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        if (x == 0) std::printf("%llu\n", static_cast<unsigned long long>(x));
    }
}

} // namespace

bool hasDemoLoadSwitch(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], demoLoadSwitch) == 0) return true;
    return false;
}

void runDemoLoad() {
    // The parent is taken before the busy threads start: they can keep this thread from
    // running for a while, and a parent that ended meanwhile would never be missed.
    const pid_t parent = getppid();
    const int n = ProcessSource::system().activeProcessorCount();
    for (int i = 0; i < (n > 0 ? n : 1); ++i) std::thread(spin).detach();
    for (;;) {
        sleep(1);
        if (getppid() != parent) std::_Exit(0);
    }
}

} // namespace tavimo
