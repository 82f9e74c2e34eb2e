#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

namespace tavimo {

// One process's share of the machine's CPU since the previous sample.
struct ProcessSample {
    Q_GADGET
    Q_PROPERTY(int pid MEMBER pid CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(double cpuPercentOfMac MEMBER cpuPercentOfMac CONSTANT)
    Q_PROPERTY(int parentPID MEMBER parentPID CONSTANT)
public:
    std::int32_t pid = 0;
    QString name;
    double cpuPercentOfMac = 0;  // share of every processor, 0 to 100
    std::int32_t parentPID = 0;  // 0 when unreadable
    // Runs as the app's own user, or the app runs as root. Only such a process is
    // offered as the target, boosted or held back: another user's (root's services
    // among them) is none of the user's work, and not the user's to slow down.
    bool usersOwn = true;

    bool operator==(const ProcessSample&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::ProcessSample)
