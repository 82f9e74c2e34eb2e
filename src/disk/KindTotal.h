#pragma once

#include <QObject>
#include <QString>

namespace tavimo {

// Bytes of one file kind in the last finished scan.
struct KindTotal {
    Q_GADGET
    Q_PROPERTY(int id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 bytes MEMBER bytes)

public:
    // 0 to 7, as the kind table numbers them.
    int id = 0;
    QString name;
    qint64 bytes = 0;

    bool operator==(const KindTotal&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::KindTotal)
