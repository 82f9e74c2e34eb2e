#pragma once

#include "boost/AIWorkload.h"
#include "boost/AppKind.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo {

struct DesktopTerms;
struct HardwareInfo;

// The Boost tab's step list label and its tips for the app and the machine.
namespace boost_steps {

// The label over the step list: warnings counted first, then the done steps of a
// running boost; `colour` is "orange" or "green".
struct Label {
    QString icon;
    QString text;
    QString colour;
};
Label label(const QStringList& aiLog, bool aiActive);
// A skipped or failed step.
bool isWarning(const QString& line);

// Tips for the target's kind (none without a target, or none when its name matches
// no kind), the workload in force and the machine, in the order they are shown; a tip
// names only what `terms` says the system has.
QStringList boostTips(bool hasTarget, std::optional<AppKind> kind, AIWorkload workload, const HardwareInfo& hardware,
                      const DesktopTerms& terms);

} // namespace boost_steps
} // namespace tavimo
