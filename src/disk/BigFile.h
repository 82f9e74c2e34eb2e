#pragma once

#include <QObject>
#include <QString>

namespace tavimo {

// A file or library package of the home folder at or above the search's minimum size.
struct BigFile {
    Q_GADGET
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(bool isLibrary MEMBER isLibrary)

public:
    // Absolute path; it identifies the entry.
    QString url;
    // Allocated bytes; for a package its whole tree.
    qint64 size = 0;
    // A photo, music, TV or video-editing library: shown, never moved.
    bool isLibrary = false;

    bool operator==(const BigFile&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::BigFile)
