#pragma once

#include "platform/MachineSleep.h"

namespace tavimo {

class CommandRunner;

// Puts a Mac to sleep with `pmset sleepnow`; its answer is not read.
class PmsetMachineSleep final : public MachineSleep {
public:
    explicit PmsetMachineSleep(CommandRunner& runner);

    void sleepNow() override;

private:
    CommandRunner& runner_;
};

} // namespace tavimo
