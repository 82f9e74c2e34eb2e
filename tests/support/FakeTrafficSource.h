#pragma once

#include "platform/TrafficSource.h"

#include <vector>

namespace tavimo::test {

// Tables the test writes by hand; each reading hands over the ones asked for.
class FakeTrafficSource final : public TrafficSource {
public:
    AppBytes appBytes;
    Connections connections;
    Flows flows;
    std::vector<Tables> asked;
    QString hidden = QStringLiteral("other users' processes");

    Reading read(Tables tables) override {
        asked.push_back(tables);
        Reading r;
        if (tables.appBytes) r.appBytes = appBytes;
        if (tables.connections) r.connections = connections;
        if (tables.flows) r.flows = flows;
        return r;
    }
    QString hiddenProcesses() const override { return hidden; }
};

} // namespace tavimo::test
