#pragma once

#include <QString>

namespace tavimo {

class BundleFiles;

enum class Replacement {
    done,
    // The backup folder could not be made or the running copy could not be moved into it.
    notMovedAside,
    // The new copy could not be moved into place; the kept copy was moved back.
    notMovedIn,
};

// Puts `fresh` in place of the app at `running`, keeping the old copy under its own
// name in "before_update_" + `version` inside `backupRoot` (an earlier backup of that
// version is replaced). `version` must already be known to be safe as a folder name.
Replacement replaceApp(BundleFiles& files, const QString& running, const QString& fresh, const QString& backupRoot,
                       const QString& version);

// A version text that may name a folder: letters, digits, ".", "_" and "-", at most
// 32 characters, beginning with a letter or digit, and no "..".
bool isSafeVersion(const QString& version);

} // namespace tavimo
