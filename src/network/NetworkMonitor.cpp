#include "network/NetworkMonitor.h"

#include <cmath>

namespace tavimo {

NetworkMonitor::NetworkMonitor(QObject* parent) : QObject(parent) {}

NetworkMonitor& NetworkMonitor::shared() {
    static NetworkMonitor* instance = new NetworkMonitor;
    return *instance;
}

void NetworkMonitor::startTimer(double interval) {
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(int(std::lround(interval * 1000.0)));
    connect(timer_.get(), &QTimer::timeout, this, &NetworkMonitor::tick);
    timer_->start();
}

void NetworkMonitor::tick() {}

} // namespace tavimo
