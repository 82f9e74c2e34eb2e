#pragma once

#include "platform/macos/MacCommandTable.h"
#include "support/AppModelFixture.h"
#include "support/HeldQueues.h"

#include <algorithm>
#include <deque>

namespace tavimo::test {

// A hub whose process and GPU samples the test writes: each tick publishes them.
class ScriptedModel : public AppModel {
public:
    using AppModel::AppModel;
    std::vector<ProcessSample> nextProcesses;
    std::vector<GPUClientSample> nextGPUClients;
    std::optional<double> wholeGPU;
    ThermalReading thermal;
    // The whole snapshot, where a test sets more than the GPU and the heat.
    std::optional<SystemSnapshot> nextSystem;

protected:
    void sampleProcesses() override { setProcesses(nextProcesses); }
    void sampleSystem() override {
        if (nextSystem) return setSystem(*nextSystem);
        SystemSnapshot s = SystemSnapshot::empty();
        s.gpuPercent = wholeGPU;
        s.thermal = thermal;
        setSystem(s);
    }
    void sampleGPUClients() override { setGpuClients(nextGPUClients); }
};

// An 8-core machine, a scripted hub over it, and an optimizer that works through the
// fake control and runner. The macOS command table is used because it has a Low
// Power Mode whose undo needs the password; a home folder without model folders.
struct BoostHub : AppModelFixture {
    using PID = AppModel::PID;

    bool lowPowerOn = false;
    macos::MacCommandTable table{runner, [this] { return lowPowerOn; }};
    TempDir home;
    QByteArray oldHome = qgetenv("HOME");
    // Work the hub asked to run later, with its delay.
    std::deque<std::pair<double, std::function<void()>>> later;
    // Where `beforeHub` makes one, the learner the hub uses instead of `learning`.
    std::unique_ptr<MacLearning> learner;
    // Where `beforeHub` sets one, the journal the hub writes its changes to other processes to.
    ChangeJournal* journal = nullptr;
    std::unique_ptr<ScriptedModel> model;

    // `held`: background work and hand-offs to the main thread wait there until the test runs them.
    // `beforeHub`: runs on the fixture before the hub is made.
    explicit BoostHub(int cores = 8, HeldQueues* held = nullptr, const std::function<void(BoostHub&)>& beforeHub = {}) {
        qputenv("HOME", home.path().toUtf8());
        processes.cores = cores;
        // The keep-awake processes the fake control starts.
        for (PID pid = control.nextPID; pid < control.nextPID + 8; ++pid) processes.add(pid, "/x/keepawake");
        if (beforeHub) beforeHub(*this);
        AppModel::Setup s = setup();
        if (learner) s.learning = learner.get();
        s.commands = &table;
        s.journal = journal;
        if (held) {
            const dispatch::Queues queues = held->queues();
            s.queues.background = queues.background;
            s.queues.main = queues.main;
            s.queues.lane = queues.lane;
        }
        s.queues.after = [this](double seconds, QObject*, std::function<void()> work) {
            later.emplace_back(seconds, std::move(work));
        };
        model = std::make_unique<ScriptedModel>(std::move(s));
        model->tick();
    }
    ~BoostHub() { qputenv("HOME", oldHome); }

    ScriptedModel& hub() { return *model; }

    // A process that runs now, at `cpu` % of the machine; `window`: a regular app.
    void run(PID pid, const QString& name, double cpu, bool window = false, PID parent = 1) {
        processes.add(pid, "/x/" + name.toUtf8(), 0, parent);
        control.alive.insert(pid);
        if (window) apps.run(pid);
        auto& list = model->nextProcesses;
        const auto it = std::find_if(list.begin(), list.end(), [pid](const ProcessSample& s) { return s.pid == pid; });
        const ProcessSample sample{pid, name, cpu, parent, it == list.end() || it->usersOwn};
        if (it == list.end()) list.push_back(sample);
        else *it = sample;
        // The sampler lists the busiest first.
        std::stable_sort(list.begin(), list.end(), [](const ProcessSample& a, const ProcessSample& b) {
            return a.cpuPercentOfMac > b.cpuPercentOfMac;
        });
    }
    // The process runs as another user (root, say), from the next tick on.
    void ownedByAnother(PID pid) {
        processes.entries.at(pid).owner = 0;
        for (ProcessSample& s : model->nextProcesses)
            if (s.pid == pid) s.usersOwn = false;
    }
    void setCPU(PID pid, double cpu) {
        const std::vector<ProcessSample> list = model->nextProcesses;
        for (const ProcessSample& s : list)
            if (s.pid == pid) return run(pid, s.name, cpu, false, s.parentPID);
    }
    void quit(PID pid) {
        std::erase_if(model->nextProcesses, [pid](const ProcessSample& s) { return s.pid == pid; });
        processes.remove(pid);
        control.alive.erase(pid);
        apps.running.erase(pid);
    }
    // `seconds` later, one tick.
    void tickAfter(double seconds) {
        clock.advance(seconds);
        model->tick();
    }
    QStringList logTexts() const {
        QStringList texts;
        for (const ActivityEvent& e : model->activity()) texts << e.text;
        return texts;
    }
    qsizetype logCount(const QString& text) const { return logTexts().count(text); }
};

} // namespace tavimo::test
