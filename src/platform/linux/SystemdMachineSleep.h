#pragma once

#include "platform/MachineSleep.h"

namespace tavimo {

class ProcessControl;

// Suspends the machine through systemd's `systemctl suspend`, started without waiting:
// the call returns only after the machine wakes again, or not at all when logind refuses.
class SystemdMachineSleep final : public MachineSleep {
public:
    explicit SystemdMachineSleep(ProcessControl& control);

    void sleepNow() override;

private:
    ProcessControl& control_;
};

} // namespace tavimo
