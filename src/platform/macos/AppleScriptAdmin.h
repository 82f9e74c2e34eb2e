#pragma once

#include "platform/CommandRunner.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo::macos {

// The AppleScript source that runs the joined shell line behind the system's
// administrator prompt.
QString adminScriptSource(const QStringList& commands);

// How an AppleScript error reads to the caller: -128 is the user's cancel.
AdminOutcome adminResultFromError(bool failed, std::optional<int> errorNumber,
                                  const std::optional<QString>& errorMessage);

} // namespace tavimo::macos
