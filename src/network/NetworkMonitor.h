#pragma once

#include "network/NetApp.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

namespace tavimo {

// Per-app network use. Sampling is not built yet: a sample finds nothing, so
// `apps` stays empty; the timer that drives it is real.
class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    explicit NetworkMonitor(QObject* parent = nullptr);

    static NetworkMonitor& shared();

    // None until sampling was started.
    QTimer* timer() const { return timer_.get(); }
    // Replaces the sampling timer by one repeating every `interval` seconds.
    void startTimer(double interval);
    // One sample.
    void tick();

    const std::vector<NetApp>& apps() const { return apps_; }

signals:
    void changed();

private:
    std::unique_ptr<QTimer> timer_;
    std::vector<NetApp> apps_;
};

} // namespace tavimo
