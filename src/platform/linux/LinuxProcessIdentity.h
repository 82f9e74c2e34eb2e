#pragma once

#include "platform/ProcessIdentity.h"

namespace tavimo {

// The executable behind /proc/PID/exe and the real user id of /proc/PID/status.
// Linux does not check signatures of the programs it runs, so none are reported.
class LinuxProcessIdentity final : public ProcessIdentity {
public:
    std::optional<QString> location(std::int32_t pid) const override;
    std::optional<QString> user(std::int32_t pid) const override;
    CodeSignature signature(const QString&) const override { return {}; }
};

} // namespace tavimo
