#pragma once

#include "update/BusyCheck.h"

#include <QObject>

namespace tavimo {

// The peer updater for the user's other machines. Not built yet: start keeps the busy check and runs no checks.
class Updater : public QObject {
    Q_OBJECT
public:
    // `isPublisher`: this machine holds the update signing key.
    explicit Updater(QObject* parent = nullptr, bool isPublisher = false);

    static Updater& shared();

    void start(BusyCheck isBusy);
    const BusyCheck& busyCheck() const { return isBusy_; }
    // Fixed when the updater is made. The signing-key check is not built yet, so the
    // shared updater never counts as the publisher.
    bool isPublisher() const { return isPublisher_; }

private:
    BusyCheck isBusy_;
    bool isPublisher_;
};

} // namespace tavimo
