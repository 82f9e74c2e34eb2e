#pragma once

#include "update/BusyCheck.h"

#include <QObject>

namespace tavimo {

// The web updater. Not built yet: start keeps the busy check and runs no checks.
class WebUpdater : public QObject {
    Q_OBJECT
public:
    explicit WebUpdater(QObject* parent = nullptr);

    static WebUpdater& shared();

    void start(BusyCheck isBusy);
    const BusyCheck& busyCheck() const { return isBusy_; }

private:
    BusyCheck isBusy_;
};

} // namespace tavimo
