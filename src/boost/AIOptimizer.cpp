/*
 * Speeds up a chosen app and its helpers by raising their priority, changing machine settings and
 * holding other processes back, and later undoes this from its own records. boost() puts the steps
 * that need a password into one batch and records the ones that took effect; maintain() then holds
 * back processes that turn up or get busy later; restore() walks the records. What cannot be
 * undone yet stays recorded, so the next restore tries again. Start times are kept beside process
 * ids, so that an id the system has reused is not mistaken for the process that was changed.
 */
#include "boost/AIOptimizer.h"

#include "boost/ProcessChanges.h"
#include "platform/AdminBatch.h"
#include "platform/CommandRunner.h"
#include "platform/CommandTable.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"
#include "sampling/HardwareInfo.h"
#include "sampling/JoinedNames.h"

#include <algorithm>
#include <cmath>

namespace tavimo {

// `gpuSwitch` must hold a callable: boost() asks it each time the discrete GPU option applies, so
// the answer is current rather than fixed here.
AIOptimizer::AIOptimizer(ProcessControl& control, const ProcessSource& source, const CommandTable& commands,
                         CommandRunner& runner, std::function<bool()> gpuSwitch, ChangeJournal* journal)
    : control_(control),
      changes_(std::make_unique<ProcessChanges>(control, source, journal)),
      source_(source),
      commands_(commands),
      runner_(runner),
      gpuSwitch_(std::move(gpuSwitch)) {}

AIOptimizer::~AIOptimizer() = default;

ProcessControl& AIOptimizer::defaultControl() { return ProcessControl::system(); }
const ProcessSource& AIOptimizer::defaultSource() { return ProcessSource::system(); }
const CommandTable& AIOptimizer::defaultCommands() { return CommandTable::system(); }
CommandRunner& AIOptimizer::defaultRunner() { return CommandRunner::system(); }

std::int64_t AIOptimizer::gpuMemoryLimitMB(double ramGB) {
    // ramGB is a byte count divided by 2^30, which a double holds exactly.
    const std::int64_t m = std::llround(ramGB * 1024.0 * 1024.0 * 1024.0) / 1'048'576;
    // The larger of three quarters of the memory and all but 8 GB. With 16 GB that is 12288 MB
    // (against 8192), with 64 GB it is 57344 MB (against 49152); the two meet at 32 GB with 24576
    // MB.
    return std::max(m * 3 / 4, m - 8192);
}

namespace {

// The words carry their own leading space: 1 gives "1 helper process", 2 gives "2 helper
// processes".
QString plural(qsizetype n, const char* one, const char* many) {
    return QString::number(n) + QLatin1String(n == 1 ? one : many);
}

template <typename T>
bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

template <typename T>
void appendOnce(std::vector<T>& list, const T& value) {
    if (!contains(list, value)) list.push_back(value);
}

void addOnce(QStringList& names, const QString& name) {
    if (!names.contains(name)) names << name;
}

const QString kBackToNormal = QStringLiteral("✓ Back to normal");

} // namespace

// The first id is taken as the app itself: the keep-awake tool is given that id, and the rest are
// counted as its helpers. The returned lines are for the user, one for each step that has
// something to report.
QStringList AIOptimizer::boost(const std::vector<std::int32_t>& pids, const std::vector<ProcessSample>& samples,
                               const AIOptions& options, AIWorkload workload, const HardwareInfo& hardware) {
    if (pids.empty()) return {};

    // An unknown workload gets both the graphics steps here and the CPU steps below; only a
    // definite CPU or GPU workload leaves one side out.
    const bool graphics = workload != AIWorkload::cpu;
    const bool gpuSwitchStep = graphics && options.discreteGPU && gpuSwitch_();
    const bool gpuMemoryStep = graphics && options.gpuMemoryBoost && hardware.isAppleSilicon;
    // Only when the mode is on now, because restore() undoes this step by turning it on again.
    const bool lowPowerStep = options.lowPowerOff && commands_.lowPowerModeEnabled();

    enum class Step { topPriority, freeMemory, lowPower, gpuSwitch, gpuMemory };
    struct PasswordStep {
        Step step;
        QString command;
        QString text;
    };
    std::vector<PasswordStep> steps;
    // This step has to stay the first one pushed: the check for a renice below looks only at the
    // front of the list.
    if (options.topPriority && workload != AIWorkload::gpu) {
        const qsizetype helpers = qsizetype(pids.size()) - 1;
        const QString text = helpers == 0 ? QStringLiteral("App set to top CPU priority")
                                          : QStringLiteral("App and its ") +
                                                plural(helpers, " helper process", " helper processes") +
                                                QStringLiteral(" set to top CPU priority");
        steps.push_back({Step::topPriority, commands_.renice(-20, pids), text});
    }
    if (options.freeMemory)
        if (auto command = commands_.freeMemory())
            steps.push_back({Step::freeMemory, *command, QStringLiteral("Freed cached memory")});
    if (lowPowerStep)
        if (auto command = commands_.setLowPowerMode(false))
            steps.push_back({Step::lowPower, *command,
                             QStringLiteral("Turned off Low Power Mode (full CPU and GPU speed)")});
    if (gpuSwitchStep)
        if (auto command = commands_.setGPUSwitch(1))
            steps.push_back({Step::gpuSwitch, *command, QStringLiteral("Switched to the discrete GPU")});
    if (gpuMemoryStep) {
        const std::int64_t limit = gpuMemoryLimitMB(hardware.ramGB);
        if (auto command = commands_.setGPUWiredLimit(limit))
            steps.push_back({Step::gpuMemory, *command,
                             QStringLiteral("GPU can now use up to %1 GB of memory").arg(limit / 1024)});
    }

    QStringList commands;
    for (const PasswordStep& s : steps) commands << s.command;
    const bool renices = !steps.empty() && steps.front().step == Step::topPriority;
    // Announced before the batch runs, and withdrawn with niceRestored() when the batch did not
    // run at all.
    if (renices) changes_->willRenice(pids);
    const AdminBatchResult batch = runAdminBatch(runner_, commands);
    // An empty batch says nothing about whether this machine can show a password prompt.
    if (!commands.isEmpty()) notePrompt(batch);

    QStringList lines;
    if (batch.notRun) {
        if (renices) changes_->niceRestored(pids);
        lines << QStringLiteral("⚠︎ Password steps skipped: ") + *batch.message;
    } else {
        // Only the steps that really succeeded are marked done and recorded for undo.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // The batch results are in the order of the commands, which were copied from the steps
            // one for one, so the same index fits both.
            const PasswordStep& s = steps[i];
            if (!batch.succeeded[i]) {
                lines << QStringLiteral("⚠︎ ") + s.text;
                // renice goes on past an id that has gone (a helper that quit while the
                // prompt was up) and then reports failure, yet the other ids did get top
                // priority: they are kept for the undo, which leaves gone ids alone.
                if (s.step == Step::topPriority) recordBoosted(pids);
                continue;
            }
            lines << QStringLiteral("✓ ") + s.text;
            switch (s.step) {
            case Step::topPriority: recordBoosted(pids); break;
            // This flag and the two below are what restore() reads to decide which machine
            // settings to put back.
            case Step::lowPower: changedLowPower = true; break;
            case Step::gpuSwitch: changedGPUSwitch = true; break;
            case Step::gpuMemory: changedGPUMemory = true; break;
            // Dropped caches fill again by themselves, so there is nothing to record for undo.
            case Step::freeMemory: break;
            }
        }
    }

    // Neither the boosted family nor this app itself may be held back or paused.
    QSet<std::int32_t> leaveAlone(pids.begin(), pids.end());
    leaveAlone.insert(source_.ownPID());

    if (options.lowerOthers && workload != AIWorkload::gpu) {
        // Set even if no process qualifies now, so that maintain() can still catch one that gets
        // busy later.
        holdingBack = true;
        for (const ProcessSample& sample : samples) {
            // Only the user's own programs are held: another user's services are not theirs to slow.
            if (!sample.usersOwn || leaveAlone.contains(sample.pid) || stillHeld(sample.pid) ||
                sample.cpuPercentOfMac < 2.0)
                continue;
            if (appKind(sample.name) || !isHoldable(sample.name)) continue;
            // The background state comes first because it can be released without a password. A
            // nice value of 10 is the fallback, and its undo has to wait for one.
            if (changes_->setBackground(sample.pid, true)) {
                appendOnce(backgroundedPIDs, sample.pid);
            } else if (changes_->setNice(sample.pid, 10)) {
                appendOnce(loweredPIDs, sample.pid);
            } else {
                continue;
            }
            // Stores the start time that sameProcess() later compares before a nice value is put
            // back.
            remember(sample.pid);
            const std::optional<QString> helper = helperName(sample.name);
            const QString shown = helper ? *helper : appName(sample.name);
            (helper ? pausedHelperNames : heldBackNames)[sample.pid] = shown;
            // A separate copy of the name, since restore() clears the other two maps while a
            // lowered process may still be waiting for the password.
            if (contains(loweredPIDs, sample.pid)) loweredNames_[sample.pid] = shown;
        }
        const qsizetype held = qsizetype(backgroundedPIDs.size() + loweredPIDs.size());
        lines << (held == 0 ? QStringLiteral("✓ No other busy apps to hold back")
                            : QStringLiteral("✓ Held back ") + plural(held, " other busy app", " other busy apps"));
    }

    if (options.pauseHelpers) {
        pausingHelpers = true;
        // Takes helpers whatever their CPU use. Those the step above already moved to the
        // background are passed over and so do not appear in this line.
        const QStringList paused = pauseHelpers(samples, leaveAlone);
        if (!paused.isEmpty()) lines << QStringLiteral("✓ Paused background work: ") + paused.join(QStringLiteral(", "));
    }

    if (options.keepAwake)
        if (const std::optional<ToolLine> tool = commands_.keepAwake(pids.front()))
            if (const std::optional<std::int32_t> pid = control_.startDetached(tool->program, tool->arguments))
                // A process that is gone at once (or cannot be told apart later), or that
                // does not hold the machine awake, did not start.
                if (const std::optional<ProcessInfo> info = source_.info(*pid); info && keepAwakeHolds(*pid, *info)) {
                    // An earlier keep-awake process would otherwise outlive this boost's restore.
                    endKeepAwake();
                    // Reached only once the new process is seen to hold the machine awake, so a
                    // failed start leaves an earlier one running. The start time is kept to
                    // recognise the process when it is to be ended.
                    caffeinate = RunningProcess{*pid, info->startTime};
                    lines << QStringLiteral("✓ Mac and disk will stay awake while the app runs");
                }

    if (options.excludeFromBackup) {
        // Nothing is recorded here, so restore() leaves these folders excluded.
        qsizetype excluded = 0;
        for (const QString& folder : modelFolders())
            if (commands_.excludeFromBackup(folder)) ++excluded;
        if (excluded >= 1)
            lines << QStringLiteral("✓ Excluded ") + plural(excluded, " model folder", " model folders") +
                         QStringLiteral(" from Time Machine");
    }
    return lines;
}

// Returns only the names newly paused by this call, each once even if several processes share it.
// Both boost() and maintain() use it, and ids that are already held are skipped, so repeated calls
// report only what is new.
QStringList AIOptimizer::pauseHelpers(const std::vector<ProcessSample>& samples, const QSet<std::int32_t>& leaveAlone) {
    QStringList paused;
    for (const ProcessSample& sample : samples) {
        if (!sample.usersOwn || leaveAlone.contains(sample.pid) || contains(backgroundedPIDs, sample.pid) ||
            stillHeld(sample.pid))
            continue;
        const std::optional<QString> helper = helperName(sample.name);
        // There is no fallback to a nice value here. A helper that refuses is left unrecorded, and
        // the next maintain() pass tries it again.
        if (!helper || !changes_->setBackground(sample.pid, true)) continue;
        backgroundedPIDs.push_back(sample.pid);
        remember(sample.pid);
        pausedHelperNames[sample.pid] = *helper;
        addOnce(paused, *helper);
    }
    return paused;
}

// Returns the apps newly held back and the helpers newly paused in this pass, in that order. Both
// are empty before a boost has turned either kind of holding on, and again after restore().
std::pair<QStringList, QStringList> AIOptimizer::maintain(const std::vector<std::int32_t>& boosted,
                                                          const std::vector<ProcessSample>& samples) {
    if (!holdingBack && !pausingHelpers) return {};
    // The family is passed in anew on each call, so helpers the caller has added since the boost
    // are spared too.
    QSet<std::int32_t> excluded(boosted.begin(), boosted.end());
    excluded.insert(source_.ownPID());

    QStringList held;
    if (holdingBack) {
        for (const ProcessSample& sample : samples) {
            if (!sample.usersOwn || excluded.contains(sample.pid) || contains(backgroundedPIDs, sample.pid) ||
                contains(loweredPIDs, sample.pid) || stillHeld(sample.pid) || sample.cpuPercentOfMac < 2.0)
                continue;
            // Unlike in boost(), a busy helper is left out here; pauseHelpers() below takes it if
            // pausing was asked for.
            if (appKind(sample.name) || !isHoldable(sample.name) || helperName(sample.name)) continue;
            // Upkeep never falls back to a nice value: that would need a password to undo.
            if (!changes_->setBackground(sample.pid, true)) continue;
            backgroundedPIDs.push_back(sample.pid);
            remember(sample.pid);
            const QString name = appName(sample.name);
            heldBackNames[sample.pid] = name;
            addOnce(held, name);
        }
    }
    QStringList paused;
    if (pausingHelpers) paused = pauseHelpers(samples, excluded);
    return {held, paused};
}

// Works in two parts: first what can go back without a password, then the rest in one batch if
// `allowPassword` permits it. `passwordControl` is the label of the control that the advice line
// tells the user to click. The first returned line starts as the good news and is replaced at the
// end if something is still held back.
QStringList AIOptimizer::restore(bool allowPassword, const std::optional<QString>& passwordControl) {
    QStringList lines{kBackToNormal};
    endKeepAwake();

    // Every id is checked against the process it named when it was changed, so that a
    // reused id is never touched.
    // A top priority the process refuses to give up without the password (another
    // user's process) is kept until a restore with the password puts it back.
    for (std::int32_t pid : boostedPIDs)
        if (sameProcess(pid) && !changes_->setNice(pid, 0)) appendOnce(refusedPIDs_, pid);
    // Nothing is lost by this: the ids that refused have just moved to refusedPIDs_.
    boostedPIDs.clear();
    std::vector<std::int32_t> refused;
    for (std::int32_t pid : refusedPIDs_)
        if (sameProcess(pid)) refused.push_back(pid);
    // Each process that refused has quit by now, so no priority is left to put back and the record
    // can go.
    if (refused.empty()) {
        changes_->niceRestored(refusedPIDs_);
        refusedPIDs_.clear();
    }

    // A held process whose group or scope could not give back all it holds (it, or what it
    // started there) is not back to normal, and the lines say so. It stays on record until
    // a restore gets it back, so every later restore tries again and names it meanwhile.
    std::vector<std::pair<std::int32_t, QString>> release = std::move(stillHeld_);
    // A moved-from vector may hold anything, so it is emptied before it is filled again.
    stillHeld_.clear();
    // Each id takes its name along, from the app names first, then the helper names, then the bare
    // number, because both maps are cleared below.
    for (std::int32_t pid : backgroundedPIDs) {
        const auto held = heldBackNames.find(pid);
        const auto helper = pausedHelperNames.find(pid);
        release.emplace_back(pid, held != heldBackNames.end()       ? held->second
                                  : helper != pausedHelperNames.end() ? helper->second
                                                                      : QString::number(pid));
    }
    // Goes through earlier leftovers and this boost's processes alike; only those that are still
    // kept go back on the list.
    for (auto& [pid, name] : release)
        if (changes_->releaseBackground(pid) == ProcessChanges::Release::kept) stillHeld_.emplace_back(pid, std::move(name));
    backgroundedPIDs.clear();
    heldBackNames.clear();
    pausedHelperNames.clear();
    pausingHelpers = false;
    holdingBack = false;

    // The owner may raise a nice value (-20 to 0), but lowering one (10 to 0) normally needs
    // privileges. So these are not tried directly and go to the password batch.
    std::vector<std::int32_t> lowered;
    for (std::int32_t pid : loweredPIDs)
        if (sameProcess(pid)) lowered.push_back(pid);
    if (lowered.empty()) {
        changes_->niceRestored(loweredPIDs);
        loweredPIDs.clear();
    }
    // Whatever the ending, the lines say what stays held back and never that all is back.
    const auto finish = [&](QStringList out) {
        // Runs after the batch where there is one: if that cleared loweredPIDs, no name is
        // collected here, otherwise the living ones are listed.
        leftLowered_.clear();
        for (std::int32_t pid : lowered)
            if (contains(loweredPIDs, pid)) {
                const auto name = loweredNames_.find(pid);
                addOnce(leftLowered_, name != loweredNames_.end() ? name->second : QString::number(pid));
            }
        // Overwrites the first line, so `out` must not be empty; it begins with the back-to-normal
        // line.
        if (const std::optional<QString> left = leftHeldBack()) out.front() = QStringLiteral("⚠︎ ") + *left;
        // Comes last, when the lists show which ids still await an undo.
        forgetUnused();
        return out;
    };

    enum class Undo { boosted, lowered, gpuSwitch, gpuMemory, lowPower };
    // Each command is paired with what it undoes, so that a result can be matched to the record it
    // clears.
    std::vector<std::pair<Undo, QString>> undo;
    if (!refused.empty()) undo.push_back({Undo::boosted, commands_.renice(0, refused)});
    if (!lowered.empty()) undo.push_back({Undo::lowered, commands_.renice(0, lowered)});
    if (changedGPUSwitch)
        if (auto command = commands_.setGPUSwitch(2)) undo.push_back({Undo::gpuSwitch, *command});
    if (changedGPUMemory)
        if (auto command = commands_.setGPUWiredLimit(0)) undo.push_back({Undo::gpuMemory, *command});
    if (changedLowPower)
        if (auto command = commands_.setLowPowerMode(true)) undo.push_back({Undo::lowPower, *command});

    if (undo.empty()) {
        // A flag whose undo the platform has no command for cannot be undone by anyone.
        changedGPUSwitch = changedGPUMemory = changedLowPower = false;
        return finish(lines);
    }
    // The lists and flags stay as they are, so a later restore with the password can still undo
    // them.
    if (!allowPassword) {
        if (const std::optional<QString> way = wayOut(passwordControl)) lines << *way;
        return finish(lines);
    }

    QStringList commands;
    for (const auto& u : undo) commands << u.second;
    const AdminBatchResult batch = runAdminBatch(runner_, commands);
    notePrompt(batch);
    for (std::size_t i = 0; i < undo.size(); ++i) {
        // A failed step keeps its record and is offered again at the next restore.
        if (!batch.succeeded[i]) continue;
        switch (undo[i].first) {
        case Undo::boosted:
            // Passes the whole list, not just the living ids in `refused`, so entries of processes
            // that have quit are settled too.
            changes_->niceRestored(refusedPIDs_);
            refusedPIDs_.clear();
            break;
        case Undo::lowered:
            changes_->niceRestored(loweredPIDs);
            loweredPIDs.clear();
            break;
        case Undo::gpuSwitch: changedGPUSwitch = false; break;
        case Undo::gpuMemory: changedGPUMemory = false; break;
        case Undo::lowPower: changedLowPower = false; break;
        }
    }
    if (!batch.allSucceeded()) lines << QStringLiteral("⚠︎ Some settings weren't restored: ") + *batch.message;
    // Without a prompt nothing will ask for the password: only the way this machine has is left.
    if (promptMissing_)
        if (const std::optional<QString> way = wayOut(std::nullopt)) lines << *way;
    return finish(lines);
}

// Tells the user how to get rid of what is left. With a changed app still running and the control
// "X" it reads "click X or restart those apps"; without a usable prompt only the restart remains.
// If only machine settings are left, it names the control, or returns none when there is no prompt
// to offer.
std::optional<QString> AIOptimizer::wayOut(const std::optional<QString>& passwordControl) const {
    if (!needsPasswordToUndo()) return std::nullopt;
    bool apps = false;
    for (const std::vector<std::int32_t>* list : {&loweredPIDs, &refusedPIDs_})
        for (std::int32_t pid : *list) apps = apps || sameProcess(pid);
    const bool ask = passwordControl && !promptMissing_;
    // A process started again runs at its normal priority; a setting of the machine has no such way.
    if (apps)
        return QStringLiteral("Some settings stay changed until you ") +
               (ask ? QStringLiteral("click ") + *passwordControl + QStringLiteral(" or ") : QString()) +
               QStringLiteral("restart those apps.");
    if (ask) return QStringLiteral("Some settings stay changed until you click ") + *passwordControl + QStringLiteral(".");
    return std::nullopt;
}

// A batch that did not run for a reason other than a missing prompt or a cancel proves neither
// case, so the earlier finding stands.
void AIOptimizer::notePrompt(const AdminBatchResult& batch) {
    if (batch.noPrompt) promptMissing_ = true;
    // A batch that got past the prompt, or a prompt the user dismissed: there is one.
    else if (!batch.notRun || batch.cancelled) promptMissing_ = false;
}

// Sets no priority itself: it reports both lists to changes_ as settled, and leaves the lists
// alone.
void AIOptimizer::leaveAtQuit() {
    changes_->niceRestored(loweredPIDs);
    changes_->niceRestored(refusedPIDs_);
}

std::optional<QString> AIOptimizer::leftHeldBack() const { return heldBackSentence(stillHeldNames()); }

// Joins the processes that could not be released with those whose nice value was still lowered at
// the end of the last restore; a name in both appears once.
QStringList AIOptimizer::stillHeldNames() const {
    QStringList names;
    for (const auto& [pid, name] : stillHeld_) addOnce(names, name);
    for (const QString& name : leftLowered_) addOnce(names, name);
    return names;
}

// One name gives "A is still held back.", two or more give "are"; no names give no sentence.
std::optional<QString> AIOptimizer::heldBackSentence(const QStringList& names) {
    if (names.isEmpty()) return std::nullopt;
    return QStringLiteral("Some settings weren't restored: ") + joinedNames(names) +
           (names.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) + QStringLiteral(" still held back.");
}

// Keeps a process that an earlier restore could not release from being held a second time and
// listed twice.
bool AIOptimizer::stillHeld(std::int32_t pid) const {
    return std::any_of(stillHeld_.begin(), stillHeld_.end(), [pid](const auto& held) { return held.first == pid; });
}

bool AIOptimizer::isActive() const {
    return caffeinate.has_value() || !boostedPIDs.empty() || !backgroundedPIDs.empty() || !loweredPIDs.empty() ||
           !refusedPIDs_.empty() || changedGPUSwitch || changedGPUMemory || changedLowPower;
}

// A machine setting counts by its flag alone, a nice value only while its process lives. The
// answer can therefore turn false when the last such app quits, whereas isActive() goes by the
// lists until a restore clears them.
bool AIOptimizer::needsPasswordToUndo() const {
    if (changedGPUSwitch || changedGPUMemory || changedLowPower) return true;
    for (const auto& list : {loweredPIDs, refusedPIDs_})
        for (std::int32_t pid : list)
            if (sameProcess(pid)) return true;
    return false;
}

bool AIOptimizer::sameProcess(std::int32_t pid) const {
    // An id with no start time on record was already gone when it was changed, so
    // whatever process holds it now is another one.
    const auto recorded = startTimes_.find(pid);
    if (recorded == startTimes_.end()) return false;
    const std::optional<ProcessInfo> info = source_.info(pid);
    // A reused id fails on the start time: recorded as 1000 but now 2000, it names another
    // process.
    return info && control_.isAlive(pid) && recorded->second == info->startTime;
}

// Takes on a priority this object did not change itself. The start time comes from the caller
// instead of a fresh look, so an id reused in the meantime still fails sameProcess().
void AIOptimizer::keepForPasswordUndo(std::int32_t pid, std::uint64_t startTime) {
    appendOnce(refusedPIDs_, pid);
    startTimes_[pid] = startTime;
    changes_->adoptNice(pid, startTime);
}

// Replaces the list rather than adding to it. The start times are read after the batch.
void AIOptimizer::recordBoosted(const std::vector<std::int32_t>& pids) {
    boostedPIDs = pids;
    for (std::int32_t pid : pids) remember(pid);
}

// A process that has already gone adds no entry.
void AIOptimizer::remember(std::int32_t pid) {
    if (const std::optional<ProcessInfo> info = source_.info(pid)) startTimes_[pid] = info->startTime;
}

bool AIOptimizer::keepAwakeHolds(std::int32_t pid, const ProcessInfo& started) {
    if (commands_.keepAwakeHolds(pid)) return true;
    // One that lingers without holding anything is not left behind.
    const std::optional<ProcessInfo> now = source_.info(pid);
    // The start time is compared first, so a process that has since taken over the id is not
    // ended.
    if (now && now->startTime == started.startTime) control_.terminate(pid);
    return false;
}

void AIOptimizer::endKeepAwake() {
    if (!caffeinate) return;
    // Only while the id still names the process the boost started.
    const std::optional<ProcessInfo> info = source_.info(caffeinate->pid);
    if (info && info->startTime == caffeinate->startTime) control_.terminate(caffeinate->pid);
    caffeinate.reset();
}

// Drops start times and names that no list needs any more. It must run only after the lists are
// final: without its start time a listed id fails sameProcess(), and its undo would be skipped.
// Entries of stillHeld_ need none, as their release does not go through that check.
void AIOptimizer::forgetUnused() {
    std::map<std::int32_t, std::uint64_t> kept;
    for (const auto& list : {boostedPIDs, backgroundedPIDs, loweredPIDs, refusedPIDs_})
        for (std::int32_t pid : list)
            if (auto it = startTimes_.find(pid); it != startTimes_.end()) kept.insert(*it);
    startTimes_ = std::move(kept);
    std::erase_if(loweredNames_, [this](const auto& entry) { return !contains(loweredPIDs, entry.first); });
}

} // namespace tavimo
