#pragma once

#include "platform/ProcessLauncher.h"

#include <set>
#include <vector>

namespace tavimo::test {

// Records every launch and lets the test play the tool's output and end through the
// handlers the caller gave; programs listed in `failing` cannot be started.
class FakeProcessLauncher final : public ProcessLauncher {
public:
    struct Launch {
        ToolLine line;
        Handlers handlers;
        std::shared_ptr<bool> terminated;
    };

    std::shared_ptr<Process> launch(const ToolLine& line, QObject*, Handlers handlers) override {
        if (failing.count(line.program)) return nullptr;
        auto terminated = std::make_shared<bool>(false);
        launches.push_back({line, std::move(handlers), terminated});
        return std::make_shared<Handle>(terminated);
    }

    void output(std::size_t launch, const QByteArray& data) { launches.at(launch).handlers.output(data); }
    void end(std::size_t launch) { launches.at(launch).handlers.ended(); }

    std::vector<Launch> launches;
    std::set<QString> failing;

private:
    struct Handle final : Process {
        explicit Handle(std::shared_ptr<bool> flag) : terminated(std::move(flag)) {}
        void terminate() override { *terminated = true; }
        std::shared_ptr<bool> terminated;
    };
};

} // namespace tavimo::test
