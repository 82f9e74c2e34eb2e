#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace tavimo {

// One writable local volume per physical disk: where the speed test writes its file.
struct SpeedTarget {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString volumeName MEMBER volumeName)
    Q_PROPERTY(bool isStartup MEMBER isStartup)

public:
    // The volume's UUID, else its mount point; also the key of results and errors.
    QString id;
    QString volumeName;
    // The disk's product name; links the target to its drive and its live rates.
    std::optional<QString> driveName;
    // The folder the test file goes into.
    QString folder;
    bool isStartup = false;

    bool operator==(const SpeedTarget&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::SpeedTarget)
