#pragma once

#include "platform/ProcessControl.h"
#include "platform/linux/SystemdUserManager.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tavimo {

class CpuWeightBackground;

// Scheduling changes through the kernel's own calls, applied to every thread of a
// process (Linux sets priorities per thread); background priority through the CPU
// weight of control groups (CpuWeightBackground).
class LinuxProcessControl final : public ProcessControl {
public:
    // `manager`: the user's systemd manager; left out, the session bus's is asked for
    // at the first background change.
    explicit LinuxProcessControl(QString procRoot = QStringLiteral("/proc"));
    // Where an undo's moves run (the processes a held one started going back, its group
    // going): apart from the caller, on the tidying thread, so that the caller is done once
    // the weight is back; or by the caller before it returns (tests that read the result).
    enum class Moves { apart, byTheCaller };
    // `mountInfo`: where the control-group hierarchies are read from (tests leave none).
    LinuxProcessControl(QString procRoot, std::unique_ptr<SystemdUserManager> manager,
                        QString mountInfo = QStringLiteral("/proc/self/mountinfo"), Moves moves = Moves::apart);
    ~LinuxProcessControl() override;

    bool setNice(std::int32_t pid, int value) override;
    std::optional<int> niceValue(std::int32_t pid) const override;
    std::optional<BackgroundChange> planBackground(std::int32_t pid) override;
    bool applyBackground(std::int32_t pid, const BackgroundChange& change, std::function<void()> notTaken = {}) override;
    bool undoBackground(std::int32_t pid, const BackgroundChange& change, std::function<void()> finished = {}) override;
    bool forgetBackground(std::int32_t pid, const BackgroundChange& change, std::function<void()> finished = {}) override;
    int sweepBackground(const std::vector<BackgroundChange>& held) override;
    bool isAlive(std::int32_t pid) const override;
    bool terminate(std::int32_t pid) override;
    std::optional<std::int32_t> startDetached(const QString& program, const QStringList& arguments) override;
    std::unique_ptr<PinnedProcess> pin(std::int32_t pid) override;

private:
    // The process's threads, the main thread first; just the process id when the
    // thread list cannot be read.
    std::vector<std::int32_t> threads(std::int32_t pid) const;

    // Runs `use` with the background mover, one caller at a time: a boost applies and
    // undoes off the main thread while other owners change priorities on it.
    template <class Use>
    auto withBackground(Use use) {
        std::lock_guard lock(backgroundLock_);
        auto result = use(background());
        tidyLater();
        return result;
    }
    CpuWeightBackground& background();
    // Where an undo left a group or scope at the earlier weight with processes still to
    // move, or the user manager did not answer it, a thread of its own moves them and tries
    // again every few seconds until the group has gone and the manager has answered, so
    // no group of the app's outlives its processes for want of another boost, and none
    // stays at the lowest weight for want of an answer. It holds the lock only between
    // moves, so a boost's next hold or undo does not wait for a tree that keeps forking.
    // Called with `backgroundLock_` held.
    void tidyLater();
    void tidy();

    static constexpr std::chrono::seconds kTidyEvery{2};

    QString root_;
    QString mountInfo_ = QStringLiteral("/proc/self/mountinfo");
    Moves moves_ = Moves::apart;
    std::unique_ptr<SystemdUserManager> manager_;
    bool managerAsked_ = false;
    std::unique_ptr<CpuWeightBackground> background_;
    std::mutex backgroundLock_;
    std::condition_variable tidyWake_;
    std::thread tidier_;
    bool tidying_ = false;
    // An undo left moves to the tidying thread while it waited.
    bool tidyNow_ = false;
    bool ending_ = false;
};

} // namespace tavimo
