/*
 * Fills buffers through libsodium, initialising the library once on first use.
 */
#include "platform/RandomBytes.h"

#include <sodium.h>

namespace tavimo {

void fillRandom(void* buffer, std::size_t size) {
    static const int ready = sodium_init();
    (void)ready;
    randombytes_buf(buffer, size);
}

} // namespace tavimo
