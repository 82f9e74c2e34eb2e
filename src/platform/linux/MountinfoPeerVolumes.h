#pragma once

#include "platform/PeerVolumes.h"

#include <QString>

namespace tavimo {

// The mount points of /proc/self/mountinfo below the user's media folders
// (/media/USER, then /run/media/USER) and below /mnt, in that order and, within each,
// in the order the kernel lists them; each once.
class MountinfoPeerVolumes final : public PeerVolumes {
public:
    explicit MountinfoPeerVolumes(QString procRoot = QStringLiteral("/proc"), QString user = QString());

    QStringList mountPoints() const override;

private:
    QString proc_;
    QString user_;
};

} // namespace tavimo
