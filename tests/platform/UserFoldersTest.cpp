#include "platform/UserFolders.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

UserFolders foldersOf(const test::TempDir& dir, const QHash<QByteArray, QByteArray>& environment = {}) {
    return UserFolders::of(dir.file("home"), [&](const char* name) { return environment.value(name); });
}

} // namespace

// What xdg-user-dirs writes, as its readers take it: quoted values below $HOME or
// absolute, escapes undone; anything else is passed over and the folder keeps its
// English name; a folder set to the home folder itself is off.
TEST(UserFolders, ReadsUserDirsAsXdgUserDirsWritesIt) {
    test::TempDir dir;
    const QString home = dir.file("home");
    dir.write("home/.config/user-dirs.dirs", "# This file is written by xdg-user-dirs-update\n"
                                             "XDG_DESKTOP_DIR=\"$HOME\"\n"
                                             "  XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"\n"
                                             "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"
                                             "XDG_MUSIC_DIR=\"/srv/music/\"\n"
                                             "XDG_PICTURES_DIR=Pictures\n"
                                             "XDG_VIDEOS_DIR=\"relative/Videos\"\n"
                                             "#XDG_VIDEOS_DIR=\"$HOME/Hidden\"\n");
    const UserFolders f = foldersOf(dir);
    EXPECT_EQ(f.desktop, QStringList()) << "turned off";
    EXPECT_EQ(f.downloads, QStringList{home + QString::fromUtf8("/Téléchargements")});
    EXPECT_EQ(f.documents, QStringList{home + "/My \"Docs\""});
    EXPECT_EQ(f.music, QStringList{"/srv/music"});
    EXPECT_EQ(f.pictures, QStringList{home + "/Pictures"}) << "unquoted: not a value";
    EXPECT_EQ(f.movies, QStringList{home + "/Videos"}) << "neither below $HOME nor absolute";
    EXPECT_EQ(f.appData, QStringList({home + "/.local/share", home + "/.config"}));
    EXPECT_EQ(f.caches, QStringList{home + "/.cache"});
}

// The base folders follow their variables when those hold absolute paths; the
// settings folder's variable also says where user-dirs.dirs is.
TEST(UserFolders, BaseFoldersFollowTheirVariables) {
    test::TempDir dir;
    const QString home = dir.file("home");
    dir.write("settings/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\n");
    const UserFolders f = foldersOf(dir, {{"XDG_CONFIG_HOME", QFile::encodeName(dir.file("settings"))},
                                          {"XDG_DATA_HOME", "relative/data"},
                                          {"XDG_CACHE_HOME", QFile::encodeName(dir.file("cache/"))}});
    EXPECT_EQ(f.movies, QStringList{home + QString::fromUtf8("/Vidéos")});
    EXPECT_EQ(f.appData, QStringList({home + "/.local/share", dir.file("settings")})) << "a relative value is ignored";
    EXPECT_EQ(f.caches, QStringList{dir.file("cache")});
    EXPECT_EQ(foldersOf(dir).movies, QStringList{home + "/Videos"}) << "no user-dirs.dirs in ~/.config";
}
