#pragma once

#include <QObject>
#include <QString>

namespace tavimo {

// The big files found under one entry of the home folder.
struct FolderTotal {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(int count MEMBER count)

public:
    // The entry's name, or "Home"; a big file directly in the home folder is its own entry.
    QString name;
    qint64 size = 0;
    int count = 0;

    bool operator==(const FolderTotal&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::FolderTotal)
