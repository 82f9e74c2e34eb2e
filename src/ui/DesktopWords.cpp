/*
 * Puts together the button labels, tips and failure messages that name parts of the desktop. The
 * overloads that take DesktopTerms hold the wording, and those without arguments pass in
 * DesktopTerms::system(), so a text can be built for any system without running on it.
 */
#include "ui/DesktopWords.h"

#include "platform/DesktopTerms.h"

namespace tavimo {

QString DesktopWords::showIn(const DesktopTerms& terms) { return QStringLiteral("Show in ") + terms.fileManager; }

QString DesktopWords::showFilesIn(const DesktopTerms& terms) {
    return QStringLiteral("Show these files in ") + terms.fileManager;
}

QString DesktopWords::preview(const DesktopTerms& terms) { return terms.preview; }

QString DesktopWords::libraryTip(const DesktopTerms& terms) {
    return QStringLiteral("This is a library. Remove items inside its app (for example Photos) – deleting files from ") +
           terms.fileManager + QStringLiteral(" can damage it.");
}

QString DesktopWords::revealFailed(const DesktopTerms& terms) {
    return QStringLiteral("Couldn't open ") + terms.fileManager + QStringLiteral(" to show it.");
}

// Needs no terms, since the sentence names no part of the desktop.
QString DesktopWords::previewFailed() { return QStringLiteral("Couldn't open a preview: no app here can show it."); }

// The dock's name brings its own article, as in "the Dock". It also has to read well after "listed
// in" in the help text below.
QString DesktopWords::showInDock(const DesktopTerms& terms) { return QStringLiteral("Show in ") + terms.dock; }

// The Dock keeps an icon that opens the panel; a taskbar lists the app only while its
// main window is open.
QString DesktopWords::showInDockHelp(const DesktopTerms& terms) {
    return terms.dockKeepsIcon ? QStringLiteral("Click the Dock icon to open the panel.")
                               : QStringLiteral("The main window is listed in ") + terms.dock +
                                     QStringLiteral(" while it is open.");
}

// The QML properties read these overloads and are declared CONSTANT, so bindings do not follow a
// later change of the terms.
QString DesktopWords::showIn() { return showIn(DesktopTerms::system()); }
QString DesktopWords::showFilesIn() { return showFilesIn(DesktopTerms::system()); }
QString DesktopWords::preview() { return preview(DesktopTerms::system()); }
QString DesktopWords::libraryTip() { return libraryTip(DesktopTerms::system()); }
QString DesktopWords::revealFailed() { return revealFailed(DesktopTerms::system()); }
QString DesktopWords::showInDock() { return showInDock(DesktopTerms::system()); }
QString DesktopWords::showInDockHelp() { return showInDockHelp(DesktopTerms::system()); }

} // namespace tavimo
