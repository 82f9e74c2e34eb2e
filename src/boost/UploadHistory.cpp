#include "boost/UploadHistory.h"

#include "network/NetworkMonitor.h"
#include "network/TrafficHistory.h"

namespace tavimo {

namespace {

// Reaches the shared history and monitor only when asked, so nothing starts them early.
class SharedUploadHistory final : public UploadHistory {
public:
    QStringList appKeys() const override { return TrafficHistory::shared().appKeys(); }
    Figures uploadStats(const QString& key, const QDateTime& now) const override {
        return TrafficHistory::shared().uploadStats(key, now);
    }
    const std::vector<NetApp>& apps() const override { return NetworkMonitor::shared().apps(); }
};

} // namespace

UploadHistory& UploadHistory::system() {
    static SharedUploadHistory history;
    return history;
}

} // namespace tavimo
