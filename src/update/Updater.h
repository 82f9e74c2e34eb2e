#pragma once

#include "update/BusyCheck.h"

#include <QObject>

namespace tavimo {

// The peer updater for the user's other machines. Not built yet: start keeps the busy check and runs no checks.
class Updater : public QObject {
    Q_OBJECT
public:
    explicit Updater(QObject* parent = nullptr);

    static Updater& shared();

    void start(BusyCheck isBusy);
    const BusyCheck& busyCheck() const { return isBusy_; }

private:
    BusyCheck isBusy_;
};

} // namespace tavimo
