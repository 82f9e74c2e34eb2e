#pragma once

#include "platform/UnmountWatch.h"

#include <QDBusConnection>
#include <QObject>

class QDBusMessage;

namespace tavimo {

// Linux announces no coming unmount; the disk service UDisks2 (on the system bus)
// does start a job for each unmount it is asked for, before the file system goes.
// Each new "filesystem-unmount" job is answered with the mount points of the block
// devices it names. Without UDisks2 nothing is announced. Main thread only.
class UDisks2UnmountWatch final : public QObject, public UnmountWatch {
    Q_OBJECT
public:
    explicit UDisks2UnmountWatch(const QDBusConnection& bus, QObject* parent = nullptr);

    void watch(std::function<void(const QString& volume)> willUnmount) override;

private slots:
    void interfacesAdded(const QDBusMessage& message);

private:
    void announceMountPoints(const QString& blockObject);

    QDBusConnection bus_;
    std::function<void(const QString&)> willUnmount_;
};

} // namespace tavimo
