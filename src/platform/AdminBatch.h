#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavimo {

class CommandRunner;

// The outcome of a batch of administrator steps run behind one prompt.
struct AdminBatchResult {
    // Per step, in order: whether it exited with status 0.
    std::vector<bool> succeeded;
    // None when every step succeeded; otherwise the runner's message ("Cancelled."
    // when the prompt was dismissed) or the failed steps' own output.
    std::optional<QString> message;
    // True when the batch never ran (the prompt was cancelled or could not be shown):
    // no step ran at all.
    bool notRun = false;
    // True when it did not run because the user dismissed the prompt.
    bool cancelled = false;
    // True when it did not run because no administrator prompt can be shown on this system.
    bool noPrompt = false;
    // True when the wait for it ended while it ran as root: no step is known to have
    // succeeded, yet any may have run, so what they change stays on record for its undo.
    bool unfinished = false;

    bool allSucceeded() const {
        for (bool ok : succeeded)
            if (!ok) return false;
        return true;
    }
};

// Runs `steps` as one shell line behind one administrator prompt, with the exit
// status of every step noted, so that a failed step is not hidden by a later one
// that succeeded.
AdminBatchResult runAdminBatch(CommandRunner& runner, const QStringList& steps);

// The shell line pieces that runAdminBatch hands to the administrator runner.
QStringList adminBatchScript(const QStringList& steps);
// Whether `piece` is one of the status notes adminBatchScript adds between steps.
bool isAdminBatchNote(const QString& piece);

} // namespace tavimo
