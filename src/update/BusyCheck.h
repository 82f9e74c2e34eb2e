#pragma once

#include <functional>

namespace tavimo {

// Answers whether a boost or away mode runs; updates wait while it says true.
using BusyCheck = std::function<bool()>;

} // namespace tavimo
