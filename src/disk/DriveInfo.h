#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace tavimo {

// One physical drive.
struct DriveInfo {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool isSSD MEMBER isSSD)
    Q_PROPERTY(bool isInternal MEMBER isInternal)

public:
    // The product name without the white space around it; "Disk" when it has none.
    QString name;
    // False only for a spinning disk.
    bool isSSD = true;
    // Revolutions per minute of a spinning disk, when known.
    std::optional<int> rpm;
    // The bus it is attached through, when known.
    std::optional<QString> connection;
    bool isInternal = true;

    // The name followed by the connection, no separator.
    QString id() const { return name + connection.value_or(QString()); }
    // The text for a drive that is not an SSD.
    QString kindLabel() const {
        return rpm ? QStringLiteral("Hard drive, %1 RPM").arg(*rpm) : QStringLiteral("Hard drive");
    }

    bool operator==(const DriveInfo&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::DriveInfo)
