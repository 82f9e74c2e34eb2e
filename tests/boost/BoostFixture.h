#pragma once

#include "boost/AIOptimizer.h"
#include "platform/AdminBatch.h"
#include "platform/CommandTable.h"
#include "platform/macos/MacCommandTable.h"
#include "sampling/HardwareInfo.h"
#include "support/FakeCommandRunner.h"
#include "support/FakeProcessControl.h"
#include "support/FakeProcessSource.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace tavimo::test {

inline HardwareInfo machine(bool appleSilicon, double ramGB) {
    HardwareInfo h;
    h.isAppleSilicon = appleSilicon;
    h.ramGB = ramGB;
    return h;
}

// The macOS command lines, with an inhibitor check the test decides.
class TestCommandTable final : public macos::MacCommandTable {
public:
    using MacCommandTable::MacCommandTable;
    bool keepAwakeHolds(std::int32_t pid) const override {
        asked.push_back(pid);
        return inhibitorHolds;
    }
    bool inhibitorHolds = true;
    mutable std::vector<std::int32_t> asked;
};

// An optimizer over fakes, with the macOS command table (whose texts are the ones
// to check) and a home folder without model folders.
class BoostFixture : public ::testing::Test {
protected:
    BoostFixture()
        : table(runner, [this] { return lowPowerOn; }),
          optimizer(control, source, table, runner, [this] { return gpuSwitch; }) {
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // The keep-awake processes the fake control will start.
        for (std::int32_t pid = control.nextPID; pid < control.nextPID + 4; ++pid) source.add(pid, "/x/keepawake");
    }
    ~BoostFixture() override { qputenv("HOME", oldHome); }

    // A process that exists, in the table and alive.
    ProcessSample process(std::int32_t pid, const QString& name, double cpu) {
        source.add(pid, "/x/" + name.toUtf8());
        control.alive.insert(pid);
        return ProcessSample{pid, name, cpu, 1};
    }
    void addApp(const std::vector<std::int32_t>& pids) {
        for (std::int32_t pid : pids) process(pid, QStringLiteral("App"), 50);
    }
    // The steps of every prompt, without the batch's status notes.
    std::vector<QStringList> prompts() const {
        std::vector<QStringList> out;
        for (const QStringList& call : runner.adminCalls) {
            QStringList steps;
            for (const QString& p : call)
                if (!isAdminBatchNote(p)) steps << p;
            out.push_back(steps);
        }
        return out;
    }
    // Makes the prompt's batch fail the steps at these indexes, as the shell would report it.
    void failSteps(const QString& indexes, const QString& output = QStringLiteral("renice: Operation not permitted")) {
        runner.adminResults.push_back(AdminOutcome::failed(output + QStringLiteral("\ntavimo-failed-steps: ") + indexes));
    }

    bool lowPowerOn = false;
    bool gpuSwitch = false;
    FakeCommandRunner runner;
    TestCommandTable table;
    FakeProcessControl control;
    FakeProcessSource source;
    TempDir home;
    QByteArray oldHome;
    AIOptimizer optimizer;
};

} // namespace tavimo::test
