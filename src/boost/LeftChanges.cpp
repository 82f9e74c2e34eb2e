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
    for (const ProcessChange& change : file.entries) {
        const std::optional<ProcessInfo> info = source.info(change.pid);
        if (!info || info->startTime != change.startTime) {
            // The process has gone (a reused id names another): only what was made for it is left to clear.
            if (change.kind == ProcessChange::Kind::background) control.forgetBackground(change.pid, change.background);
            continue;
        }
        switch (change.kind) {
        case ProcessChange::Kind::stopped:
            if (const std::unique_ptr<PinnedProcess> process = control.pin(change.pid);
                process && process->signal(SIGCONT))
                ++left.undone;
            break;
        case ProcessChange::Kind::background:
            if (control.undoBackground(change.pid, change.background)) ++left.undone;
            break;
        case ProcessChange::Kind::nice:
            if (control.setNice(change.pid, change.earlierNice))
                ++left.undone;
            else if (control.isAlive(change.pid))
                left.needPassword.push_back(change);
            break;
        }
    }
    journal.reset(left.needPassword);
    // Groups no entry holds any longer, left by runs whose journal was lost or that ended mid-change.
    std::vector<BackgroundChange> held;
    for (const ProcessChange& change : journal.entries())
        if (change.kind == ProcessChange::Kind::background) held.push_back(change.background);
    control.sweepBackground(held);
    return left;
}

} // namespace tavimo
