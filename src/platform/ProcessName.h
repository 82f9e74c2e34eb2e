#pragma once

#include "platform/ProcessSource.h"

#include <QString>
#include <cstdint>

namespace tavimo {

// The program's one way to name a process: the executable's file name, else the
// kernel's short name, else "Process N".
QString processName(std::int32_t pid, const ProcessSource& source = ProcessSource::system());

} // namespace tavimo
