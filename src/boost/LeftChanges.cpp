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
        return left;
    }
    for (const ProcessChange& change : file.entries) {
        const std::optional<ProcessInfo> info = source.info(change.pid);
        if (!info || info->startTime != change.startTime) continue;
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
    return left;
}

} // namespace tavimo
