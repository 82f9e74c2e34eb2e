#pragma once

#include "platform/TrafficSource.h"

#include <QString>

namespace tavimo::lsof {

// `lsof -i -n -P -F pPnT`: one tagged field per line ("p" process, "f" file,
// "P" protocol, "n" name, "T" TCP info). A file begins at its "f" line, or at its "P"
// line where lsof prints no "f". Each file with a peer ("LOCAL->REMOTE:PORT") becomes
// one connection of its process, with the file's protocol and state; loopback and
// link-local peers are left out, and a process lists each connection once.
TrafficSource::Connections connections(const QString& output);

} // namespace tavimo::lsof
