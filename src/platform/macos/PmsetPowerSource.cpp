/*
 * Runs pmset afresh for each question and searches its output, so the answer is never a remembered
 * one and each call costs a process.
 */
#include "platform/macos/PmsetPowerSource.h"

#include "platform/CommandRunner.h"
#include "platform/macos/Pmset.h"

namespace tavimo {

bool PmsetPowerSource::onBattery() const {
    const ProcessResult result =
        runner_.runProcess(QStringLiteral("/usr/bin/pmset"), {QStringLiteral("-g"), QStringLiteral("batt")});
    return pmset::onBatteryPower(result.output);
}

} // namespace tavimo
