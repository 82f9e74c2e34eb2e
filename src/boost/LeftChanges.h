#pragma once

#include "boost/ChangeJournal.h"

#include <vector>

namespace tavimo {

class ProcessControl;
class ProcessSource;

// What a run that ended without its quit work (a crash, a kill) left changed on other
// processes, as the next launch found it.
struct LeftChanges {
    // Changes put back now.
    int undone = 0;
    // Priorities the processes refuse to give back without the password; they stay in
    // the journal until a restore with the password puts them back.
    std::vector<ProcessChange> needPassword;
    // Processes held back that could not be returned (or what a gone one started); they
    // stay in the journal for the next launch to try again.
    std::vector<ProcessChange> stillHeld;
    // The journal file could not be read and was set aside.
    bool unreadable = false;

    // Undoes every entry of the journal's file whose process still runs with the same
    // start time (a reused id names another process and is left alone), before this run
    // changes anything; returns what a held process started in its group or scope, also
    // where that process has gone, and clears what was made for it, and the empty groups
    // of the app's own that no entry holds. Keeps in the journal only what needs the
    // password or could not be put back.
    static LeftChanges undo(ChangeJournal& journal, ProcessControl& control, const ProcessSource& source);
};

} // namespace tavimo
