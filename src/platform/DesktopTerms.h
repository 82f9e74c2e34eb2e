#pragma once

#include <QString>

namespace tavimo {

// What the system the app runs on offers the user, as the app's sentences name it:
// the views choose their words on these, so no sentence names what the system lacks.
struct DesktopTerms {
    // The program that shows files in their folders, as a sentence names it.
    QString fileManager;
    // The quick look at a file or folder, as a button's tooltip names it.
    QString preview;
    // Spotlight, iCloud, Photos and Siri run as background helpers.
    bool appleHelpers = false;
    // Apps draw on the GPU through Metal.
    bool metal = false;
    // The display settings have "Reduce transparency" under Accessibility.
    bool reduceTransparency = false;
    // Where the user empties the Trash without the app, as a sentence names it.
    QString trashPlace;
    // Where a running app shows while its window is open, as a sentence names it.
    QString dock;
    // It keeps an icon there that opens the app while no window is open.
    bool dockKeepsIcon = false;

    static const DesktopTerms& system();
};

} // namespace tavimo
