#pragma once

#include <QString>

namespace tavimo {

// An id of the machine's current boot, different after every restart; empty when unknown.
QString bootSessionID();

} // namespace tavimo
