#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

struct DesktopTerms;

// The words of the buttons that hand an item to the desktop (its file manager, its
// preview), and what a click says when the desktop could not take it: named after what
// this system has.
class DesktopWords : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString showIn READ showIn CONSTANT)
    Q_PROPERTY(QString showFilesIn READ showFilesIn CONSTANT)
    Q_PROPERTY(QString preview READ preview CONSTANT)
    Q_PROPERTY(QString libraryTip READ libraryTip CONSTANT)
    Q_PROPERTY(QString showInDock READ showInDock CONSTANT)
    Q_PROPERTY(QString showInDockHelp READ showInDockHelp CONSTANT)

public:
    using QObject::QObject;

    // "Show in Finder"
    static QString showIn(const DesktopTerms& terms);
    // "Show these files in Finder"
    static QString showFilesIn(const DesktopTerms& terms);
    // "Quick Look"
    static QString preview(const DesktopTerms& terms);
    // A library's warning that its files are removed inside its app.
    static QString libraryTip(const DesktopTerms& terms);
    // What a click says when the file manager could not be opened.
    static QString revealFailed(const DesktopTerms& terms);
    // What a click says when no preview could be shown.
    static QString previewFailed();
    // About's switch for the app's own icon: "Show in the Dock", and what it does.
    static QString showInDock(const DesktopTerms& terms);
    static QString showInDockHelp(const DesktopTerms& terms);

    // The same for the system the app runs on.
    static QString showIn();
    static QString showFilesIn();
    static QString preview();
    static QString libraryTip();
    static QString revealFailed();
    static QString showInDock();
    static QString showInDockHelp();
};

} // namespace tavimo
