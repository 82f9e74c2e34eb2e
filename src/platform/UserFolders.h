#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavimo {

// The folders of this system's own layout that stand where a Mac keeps the Desktop,
// Documents, Downloads, Movies, Music and Pictures folders, the Library's settings and
// data, and its caches. Absolute, clean paths; never the home folder itself (a user
// folder set to the home folder is turned off); empty where the system has none.
struct UserFolders {
    QStringList desktop;
    QStringList documents;
    QStringList downloads;
    QStringList movies;
    QStringList music;
    QStringList pictures;
    // Where apps keep their settings and data, as they do in Library/Application Support.
    QStringList appData;
    // Where apps keep their caches, as they do in Library/Caches.
    QStringList caches;

    // A variable of the environment; empty when unset.
    using Environment = std::function<QByteArray(const char* name)>;

    // The folders of `home`, read from its settings with `environment`.
    static UserFolders of(const QString& home, const Environment& environment);
    // The folders of the process's own home folder and environment.
    static const UserFolders& system();
};

} // namespace tavimo
