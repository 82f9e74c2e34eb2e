#pragma once

#include "platform/ApfsContainers.h"

#include <QByteArray>

namespace tavimo {

class CommandRunner;

// The APFS containers as "diskutil apfs list -plist" prints them.
class DiskutilApfsContainers final : public ApfsContainers {
public:
    explicit DiskutilApfsContainers(CommandRunner& runner);

    // Runs the tool; its exit status is not looked at, only what it printed.
    std::optional<QList<Container>> list() const override;

    // The tool's output: none unless it is a property list whose top level holds
    // "Containers", a list of dictionaries. A container whose "Volumes" is not a list
    // of dictionaries is left out; "Roles" other than a list of texts reads as none.
    static std::optional<QList<Container>> parse(const QByteArray& output);

private:
    CommandRunner& runner_;
};

} // namespace tavimo
