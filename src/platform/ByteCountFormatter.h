#pragma once

#include <QString>
#include <cstdint>

namespace tavimo {

// A byte count as the system writes file sizes: decimal units (1 KB = 1000 bytes),
// whole kilobytes, one decimal for megabytes and two from gigabytes on, trailing
// zeros dropped ("Zero KB", "999 bytes", "300 MB", "1.2 GB", "1.23 GB").
QString byteCountText(std::int64_t bytes);

} // namespace tavimo
