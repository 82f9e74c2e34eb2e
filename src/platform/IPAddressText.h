#pragma once

#include <QStringList>
#include <QStringView>
#include <optional>

namespace tavimo {

enum class IPFamily { v4, v6 };

// The family of an IP address literal as a packet filter takes it: hex digits, dots
// and colons only (no port, zone or brackets), at most 45 characters, read whole by
// the system's address parser. None for any other text, so such a text can stand in
// a file that root loads without carrying anything else into it.
std::optional<IPFamily> ipLiteralFamily(QStringView text);

// The texts of `texts` that are such literals, in their order; the others are left out
// with one line in the log, as they came from a store other programs can write.
QStringList keptIPLiterals(const QStringList& texts);

} // namespace tavimo
