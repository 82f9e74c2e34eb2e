/*
 * Suspends the machine by starting systemctl through ProcessControl, and supplies the shared
 * MachineSleep.
 */
#include "platform/linux/SystemdMachineSleep.h"

#include "platform/ProcessControl.h"

#include <QStringList>

namespace tavimo {

// `control` is kept by reference and must outlive this object.
SystemdMachineSleep::SystemdMachineSleep(ProcessControl& control) : control_(control) {}

void SystemdMachineSleep::sleepNow() {
    control_.startDetached(QStringLiteral("systemctl"), {QStringLiteral("suspend")});
}

MachineSleep& MachineSleep::system() {
    static SystemdMachineSleep sleep(ProcessControl::system());
    return sleep;
}

} // namespace tavimo
