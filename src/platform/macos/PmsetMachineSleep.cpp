/*
 * Sends the sleep request through the command runner, which is held by reference and must outlive
 * this object.
 */
#include "platform/macos/PmsetMachineSleep.h"

#include "platform/CommandRunner.h"

namespace tavimo {

PmsetMachineSleep::PmsetMachineSleep(CommandRunner& runner) : runner_(runner) {}

void PmsetMachineSleep::sleepNow() { runner_.runProcess(QStringLiteral("/usr/bin/pmset"), {QStringLiteral("sleepnow")}); }

} // namespace tavimo
