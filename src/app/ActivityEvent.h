#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <cstdint>

namespace tavimo {

// One line of the hub's activity log.
struct ActivityEvent {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QDateTime time MEMBER time CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(Kind kind MEMBER kind CONSTANT)
public:
    enum class Kind { info, boost, warn, done };
    Q_ENUM(Kind)

    std::int64_t id = 0;  // 1 for the first line of a run, then rising
    QDateTime time;
    QString icon;  // a system symbol name
    QString text;
    Kind kind = Kind::info;

    bool operator==(const ActivityEvent&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::ActivityEvent)
