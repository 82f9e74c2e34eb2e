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

QString DesktopWords::previewFailed() { return QStringLiteral("Couldn't open a preview: no app here can show it."); }

QString DesktopWords::showIn() { return showIn(DesktopTerms::system()); }
QString DesktopWords::showFilesIn() { return showFilesIn(DesktopTerms::system()); }
QString DesktopWords::preview() { return preview(DesktopTerms::system()); }
QString DesktopWords::libraryTip() { return libraryTip(DesktopTerms::system()); }
QString DesktopWords::revealFailed() { return revealFailed(DesktopTerms::system()); }

} // namespace tavimo
