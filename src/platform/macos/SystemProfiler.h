#pragma once

#include <QString>
#include <QStringList>

namespace tavimo {
class CommandRunner;
}

namespace tavimo::systemprofiler {

// The GPU model names ("sppci_model") in the output of
// `system_profiler SPDisplaysDataType -json`, in order; empty when the output is
// not that JSON.
QStringList displayModelNames(const QString& output);

// Runs "/usr/sbin/system_profiler SPDisplaysDataType -json" and reads the names
// from it. Blocks while the tool runs.
QStringList probeDisplayModelNames(CommandRunner& runner);

// The rotational rates (RPM) in the output of `system_profiler SPSerialATADataType
// SPUSBDataType SPThunderboltDataType`, in output order; a rate given in words is
// left out.
QList<int> rotationalRates(const QString& output);

// Runs that command and reads the rates from it. Blocks while the tool runs.
QList<int> probeRotationalRates(CommandRunner& runner);

} // namespace tavimo::systemprofiler
