#pragma once

#include <QObject>
#include <QString>

namespace tavimo {

// A file the home search offers for the Trash: an installer of an installed app, a
// zip already unpacked next to itself, or a copy of another file.
struct Leftover {
    Q_GADGET
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(QString reason MEMBER reason)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    // Absolute path; it identifies the entry.
    QString url;
    // Allocated bytes.
    qint64 size = 0;
    QString reason;
    bool selected = false;
    // For a copy: the file it copies, which the search keeps. Once that file is moved
    // away, the copy may be the last one and is no longer offered.
    QString copyOf;

    bool operator==(const Leftover&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::Leftover)
