#pragma once

#include <QObject>
#include <QString>

namespace tavimo {

// A place the disk map can scan: the startup disk, another volume, or a cloud-drive
// folder in the home folder.
struct ScanTarget {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(qint64 totalBytes MEMBER totalBytes)
    Q_PROPERTY(qint64 freeBytes MEMBER freeBytes)
    Q_PROPERTY(Kind kind MEMBER kind)

public:
    // Sets how a scan reads the target.
    enum class Kind { main, drive, external, network, image, cloud };
    Q_ENUM(Kind)

    // "/" for the startup disk, else the path of the target's folder.
    QString id;
    // The chip's label.
    QString name;
    // The folder the scan starts at.
    QString url;
    // System symbol of the chip.
    QString icon;
    // 0 when not available, and for cloud folders.
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;
    Kind kind = Kind::main;

    bool operator==(const ScanTarget&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::ScanTarget)
