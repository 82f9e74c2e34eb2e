#pragma once

#include <cstddef>

namespace tavimo {

// Fills `size` bytes at `buffer` with random bytes from the system's secure source.
void fillRandom(void* buffer, std::size_t size);

} // namespace tavimo
