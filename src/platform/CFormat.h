#pragma once

#include <QString>

namespace tavimo {

// A number text made as the C library's printf makes it, in the C locale whatever
// locale the process runs under: "%.0f" of 14.5 is "14" and "%.1f" of 0.25 is "0.2",
// an exact half going to the even neighbour, where Qt's own formatting rounds it up.
// The format and every "%s" argument are UTF-8.
QString cFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace tavimo
