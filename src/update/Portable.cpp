#include "update/Portable.h"

namespace tavimo {

void Portable::start() {}

bool Portable::isRunningFromStick() { return false; }

} // namespace tavimo
