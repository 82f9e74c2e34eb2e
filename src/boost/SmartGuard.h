#pragma once

#include <QObject>

namespace tavimo {

class Defaults;

// Watches for runaway apps and full memory, and protects music apps while they
// play. So far it holds the performance-mode switch; the watching is not built yet.
class SmartGuard : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool performanceEnabled READ performanceEnabled WRITE setPerformanceEnabled NOTIFY changed)
public:
    // `defaults`: the store to use; none means the shared store at each call.
    explicit SmartGuard(Defaults* defaults = nullptr, QObject* parent = nullptr);

    static SmartGuard& shared();

    // Performance mode for music apps; stored under "performanceMode", on when missing.
    bool performanceEnabled() const { return performanceEnabled_; }
    void setPerformanceEnabled(bool on);

signals:
    void changed();

private:
    Defaults& defaults() const;

    Defaults* defaults_;
    bool performanceEnabled_;
};

} // namespace tavimo
