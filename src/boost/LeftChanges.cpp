#include "boost/LeftChanges.h"

#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"

#include <QtGlobal>

#include <signal.h>

namespace tavimo {

LeftChanges LeftChanges::undo(ChangeJournal& journal, ProcessControl& control, const ProcessSource& source) {
    LeftChanges left;
    const ChangeJournal::Left file = journal.readLeft();
    if (!file.readable) {
        qWarning("Tavimo+: the journal of changes to other processes from the last run cannot be read; it is ignored");
        left.unreadable = true;
        journal.reset({});
        control.sweepBackground({});
        return left;
    }
    // A run may have written a process held from inside another's group with that group
    // as its origin; it goes back where the other came from.
    std::vector<BackgroundChange> standing;
    for (const ProcessChange& change : file.entries)
        if (change.kind == ProcessChange::Kind::background) standing.push_back(change.background);
    // Each entry leaves the journal once it is undone: a hold once all of it is (its moves
    // may finish after this returns), the rest at once. What cannot be put back now stays
    // for a later restore or the next launch.
    journal.reset(file.entries);
    for (ProcessChange change : file.entries) {
        const std::function<void()> undone = journal.remover(change.pid, change.startTime, change.kind);
        if (change.kind == ProcessChange::Kind::background) change.background = change.background.through(standing);
        const std::optional<ProcessInfo> info = source.info(change.pid);
        if (!info || info->startTime != change.startTime) {
            // The process has gone (a reused id names another): what it started while held
            // still goes back, and what was made for it goes.
            if (change.kind != ProcessChange::Kind::background) undone();
            else if (!control.forgetBackground(change.pid, change.background, undone)) left.stillHeld.push_back(change);
            continue;
        }
        switch (change.kind) {
        case ProcessChange::Kind::stopped:
            if (const std::unique_ptr<PinnedProcess> process = control.pin(change.pid);
                process && process->signal(SIGCONT))
                ++left.undone;
            undone();
            break;
        case ProcessChange::Kind::background:
            if (control.undoBackground(change.pid, change.background, undone))
                ++left.undone;
            else
                left.stillHeld.push_back(change);
            break;
        case ProcessChange::Kind::nice:
            if (control.setNice(change.pid, change.earlierNice)) {
                ++left.undone;
                undone();
            } else if (control.isAlive(change.pid)) {
                left.needPassword.push_back(change);
            } else {
                undone();
            }
            break;
        }
    }
    // Groups no entry holds any longer, left by runs whose journal was lost or that ended mid-change.
    std::vector<BackgroundChange> held;
    for (const ProcessChange& change : journal.entries())
        if (change.kind == ProcessChange::Kind::background) held.push_back(change.background);
    control.sweepBackground(held);
    return left;
}

} // namespace tavimo
