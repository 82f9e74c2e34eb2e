#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace tavimo {

// The host name the resolver gives a numeric address; none when it has none or the
// text is no numeric address. Blocks: background threads only.
std::optional<QString> reverseLookup(const QString& address);

// Runs `work` on a small pool kept for reverse lookups, so slow name servers hold up
// nothing else.
void onNameLookupPool(std::function<void()> work);

} // namespace tavimo
