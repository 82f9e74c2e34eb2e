#pragma once

#include "platform/ProcessIdentity.h"

#include <QString>

namespace tavimo::codesign {

// The signature that `codesign -dv --verbose=2 PATH` prints (its output and error
// together): the last "Identifier=" and "TeamIdentifier=" lines ("not set" is no
// team), the first "Authority=" line, and "Not signed" for an unsigned program.
CodeSignature parseDetails(const QString& output);

} // namespace tavimo::codesign
