/*
 * Lays out home folders with real files, folders, links and dates, then checks which cleanup
 * categories the cleaner finds there and in what order. Sizes are faked, at 1 MB an item unless
 * set otherwise, so the expectations are about paths, names and counts. A test builds its folders
 * first and asks for the categories afterwards, because the scan reads the disk as it is at that
 * moment. Near misses lie beside the real finds: what has to stay out is as much a part of each
 * check as what has to be listed.
 */
#include "disk/CleanerHome.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tavimo;

namespace {

// In seconds; dated() turns it into milliseconds.
constexpr qint64 kDay = 86'400;

// Every item reads as a 1 MB file unless a test sets its size, so the categories'
// contents, not their sizes, are what is checked.
struct Home : test::CleanerHome {
    Home() { files.others = test::FakeFileFacts::file(1'000'000); }

    // Sets the change and the access date the given days before the clock's now.
    QString dated(const QString& relative, double modifiedDaysAgo, double openedDaysAgo) const {
        const QString f = file(relative);
        const auto at = [&](double days) {
            // For 91 days this is 7,862,400 s before now. The result is then split into whole
            // seconds and a rest in nanoseconds, as timespec wants it.
            const qint64 ms = clock.now().toMSecsSinceEpoch() - qint64(days * kDay * 1000);
            return timespec{time_t(ms / 1000), long(ms % 1000) * 1'000'000};
        };
        // utimensat() takes the access time first and the modification time second, the reverse of
        // this method's parameters.
        const timespec times[2] = {at(openedDaysAgo), at(modifiedDaysAgo)};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(f).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
        return f;
    }

    // The services point at this object's fakes, so the cleaner must not outlive the Home it came
    // from.
    DiskCleaner cleaner() { return DiskCleaner(services()); }
};

// Null when the category is absent; the tests compare the list of ids first and then use the
// result directly. The pointer leads into `list`, so a temporary list must not be passed.
const DiskCleaner::Category* find(const QList<DiskCleaner::Category>& list, const char* id) {
    for (const auto& c : list)
        if (c.id == QLatin1String(id)) return &c;
    return nullptr;
}

// For lists whose order the tests leave open.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

} // namespace

TEST(CleanupCategoriesTest, EachRuleFindsItsItems) {
    Home h;
    h.folder("Library/Caches/com.example.app");
    h.file("Library/Caches/.DS_Store");
    h.file("Library/Logs/app.log");
    h.file("Library/Developer/Xcode/DerivedData/App-abc/x");
    // Items are what lies inside a container's Library/Caches. com.two has no such folder and adds
    // nothing.
    h.folder("Library/Containers/com.one/Data/Library/Caches/blob");
    h.folder("Library/Containers/com.two/Data/Library");

    // Both dates must be past a limit that lies between 89 and 91 days. opened.pdf was changed 200
    // days ago but opened 10 days ago, so it stays out.
    const QString old = h.dated("Downloads/old.dmg", 91, 91);
    h.dated("Downloads/recent.zip", 89, 89);
    h.dated("Downloads/opened.pdf", 200, 10);
    // The link leads nowhere and has no date to read; a file of unknown age does not count as old.
    ASSERT_TRUE(QFile::link(h.path("Downloads/gone"), h.path("Downloads/undated")));

    const QString shot = h.file("Desktop/Screenshot 2024-01-01 at 10.00.00.png");
    const QString gnome = h.file("Desktop/Screenshot from 2024-01-01 10-00-00.png");
    const QString oldShot = h.file("Desktop/Screen Shot 2019-05-05.png");
    const QString movie = h.file("Desktop/Screen Recording 2024-01-01.mov");
    // Three near misses: a small s, no space after the word, and the word with nothing after it.
    h.file("Desktop/screenshot 1.png");
    h.file("Desktop/Screenshot1.png");
    h.file("Desktop/Screenshot");
    // Items of 0 bytes keep their place in the list and in the count of 4. The category's size is
    // then 2 MB instead of 4, which the size check below allows for.
    h.files.entries[gnome] = test::FakeFileFacts::file(0);
    h.files.entries[oldShot] = test::FakeFileFacts::file(0);

    h.folder(".npm/_cacache");
    // The capitals do not matter: it lands in the same category as the lower-case folder in a
    // later test.
    h.folder(".cache/HuggingFace");
    h.folder(".cache/torch");
    h.folder(".cache/pip");
    // The entries of .cache are split over three categories. Models and developer tools have their
    // own, and what neither claims, like this file, goes to the app caches.
    h.file(".cache/fontconfig.cache");

    const auto categories = h.cleaner().scanCategories();
    QStringList ids;
    for (const auto& c : categories) {
        ids << c.id;
        EXPECT_FALSE(c.selected) << c.id.toStdString();
        EXPECT_EQ(c.size, c.items.size() * 1'000'000 - (c.id == "screenshots" ? 2'000'000 : 0));
    }
    EXPECT_EQ(ids, QStringList({"caches", "logs", "xcode", "downloads", "screenshots", "containercaches", "devcaches",
                                "aicaches"}))
        << "the table's order, empty categories left out";

    EXPECT_EQ(sorted(find(categories, "caches")->items),
              sorted({h.path("Library/Caches/.DS_Store"), h.path("Library/Caches/com.example.app"),
                      h.path(".cache/fontconfig.cache")}))
        << "what apps keep in the system's cache folder";
    EXPECT_EQ(find(categories, "xcode")->items, QStringList{h.path("Library/Developer/Xcode/DerivedData/App-abc")});
    EXPECT_EQ(find(categories, "containercaches")->items,
              QStringList{h.path("Library/Containers/com.one/Data/Library/Caches/blob")});

    const auto* downloads = find(categories, "downloads");
    EXPECT_EQ(downloads->items, QStringList{old});
    EXPECT_EQ(downloads->name, "Old downloads (1)");

    const auto* shots = find(categories, "screenshots");
    EXPECT_EQ(sorted(shots->items), sorted({shot, gnome, oldShot, movie}));
    EXPECT_EQ(shots->name, "Screenshots on Desktop (4)") << "counted before the sizes are measured";

    const auto* dev = find(categories, "devcaches");
    // first() needs at least one item, so an empty list has to end the test here.
    ASSERT_FALSE(dev->items.isEmpty());
    EXPECT_EQ(dev->items.first(), h.path(".npm/_cacache")) << "the package cache itself is one item";
    EXPECT_EQ(dev->items.mid(1), QStringList{h.path(".cache/pip")});
    EXPECT_EQ(sorted(find(categories, "aicaches")->items),
              sorted({h.path(".cache/HuggingFace"), h.path(".cache/torch")}));
    EXPECT_TRUE(find(categories, "aicaches")->help.endsWith("Not ticked by default. Ollama models are managed in the VRAM tab."));
}

TEST(CleanupCategoriesTest, ProjectWalkFindsBuildAndBackupFolders) {
    Home h;
    // node_modules beside package.json; without one it is entered like any folder.
    h.file("Developer/app/package.json");
    // Reported as a whole and not entered. The node_modules inside dep also sits beside a
    // package.json, but listing it would count the same bytes twice.
    const QString appModules = h.folder("Developer/app/node_modules");
    h.file("Developer/app/node_modules/dep/package.json");
    h.folder("Developer/app/node_modules/dep/node_modules");
    h.folder("Developer/lib/node_modules/pkg");
    h.file("Developer/lib/node_modules/pkg/package.json");
    // Reached by walking through lib/node_modules, which is no find itself since lib has no
    // package.json.
    const QString deepModules = h.folder("Developer/lib/node_modules/pkg/node_modules");
    // target needs Cargo.toml, .build needs Package.swift.
    h.folder("Projects/tool/target");
    h.file("Projects/crate/Cargo.toml");
    const QString target = h.folder("Projects/crate/target");
    h.file("Code/pkg/Package.swift");
    const QString build = h.folder("Code/pkg/.build");
    // Without Package.swift this is just a hidden folder, so the DerivedData in it stays unseen.
    h.folder("Code/nopkg/.build/DerivedData");
    // DerivedData needs no marker, down to level 6.
    const QString level6 = h.folder("Documents/a/b/c/d/e/DerivedData");
    // Below Documents, a is level 1 and e level 5, so the DerivedData above is at level 6 and this
    // one at 7, too deep.
    h.folder("Documents/a/b/c/d/e/f/DerivedData");
    // Environments and hidden folders are never entered.
    h.file("Documents/site/.venv/lib/python3.12/site-packages/x/package.json");
    h.folder("Documents/site/.venv/lib/python3.12/site-packages/x/node_modules");
    h.file("Documents/site/venv/package.json");
    h.folder("Documents/site/venv/node_modules");
    h.folder("Documents/lib/site-packages/DerivedData");
    // A linked folder is not followed.
    h.file("elsewhere/web/package.json");
    h.folder("elsewhere/web/node_modules");
    h.folder("GitHub");
    ASSERT_TRUE(QFile::link(h.path("elsewhere/web"), h.path("GitHub/web")));
    // Backups: _old folders, not entered, then all but the newest earlier app version.
    const QString old1 = h.folder("Documents/work/_old");
    // With the package.json beside it this would be a build folder if the walk entered _old.
    h.folder("Documents/work/_old/node_modules");
    h.file("Documents/work/_old/package.json");
    const QString old2 = h.folder("Velmora Projects/site/_old");
    const QString a = h.folder(".local/share/Tavimo/before_update_1.0");
    const QString b = h.folder(".local/share/Tavimo/before_update_1.2");
    const QString c = h.folder(".local/share/Tavimo/before_update_1.1");
    // Lies beside the earlier versions but is not named like them, so it must not be offered for
    // removal.
    h.folder(".local/share/Tavimo/update_signing_key");
    const auto utc = [](int month) { return QDateTime(QDate(2026, month, 1), QTime(9, 0), QTimeZone::utc()); };
    // The dates set the order: 1.2 from March is the newest and is kept, then 1.1 from February
    // and 1.0 from January are offered.
    h.files.created = {{a, utc(1)}, {b, utc(3)}, {c, utc(2)}};

    const DiskCleaner cleaner = h.cleaner();
    const DiskCleaner::ProjectFolders found = cleaner.findProjectFolders();
    EXPECT_EQ(sorted(found.builds), sorted({appModules, deepModules, target, build, level6}));
    // Two _old folders and two of the three versions; the mid() ranges below rely on this layout.
    ASSERT_EQ(found.backups.size(), 4);
    EXPECT_EQ(sorted(found.backups.mid(0, 2)), sorted({old1, old2}));
    EXPECT_EQ(found.backups.mid(2), QStringList({c, a})) << "newest first, the newest kept";

    const auto categories = cleaner.scanCategories();
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].name, "Project build folders (5)");
    EXPECT_EQ(categories[1].name, "Old backups (4)");
    EXPECT_EQ(categories[1].icon, "clock.arrow.circlepath");

    // A version whose creation date cannot be read sorts as the newest and is kept.
    const QString undated = h.folder(".local/share/Tavimo/before_update_0.9");
    const QStringList versions = cleaner.findProjectFolders().backups.mid(2);
    EXPECT_EQ(versions, QStringList({b, c, a}));
    EXPECT_FALSE(versions.contains(undated));
}

// A home laid out in the user's language, as user-dirs.dirs names its folders: each
// category finds what it finds in the Mac folder the local one stands for, and the
// cache folder's entries go where a user would look for them.
TEST(CleanupCategoriesTest, TheUserFoldersStandWhereTheMacFoldersDo) {
    Home h;
    // The c after the second é is written as \x63 because a hex escape takes in all hex digits
    // that follow, and a plain c would become part of it. The o in Vidéos is no hex digit and
    // needs no such care.
    h.dir.write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                               "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"\n"
                                               "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                                               "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\n");
    const QString downloads = QString::fromUtf8("Téléchargements");
    const QString old = h.dated(downloads + "/vieux.iso", 120, 120);
    h.dated(downloads + "/récent.pdf", 5, 5);
    const QString shot = h.file("Bureau/Screenshot 2024-01-01 at 10.00.00.png");
    h.file("Bureau/notes.txt");
    const QString clip = h.file(QString::fromUtf8("Vidéos/CacheClip/render.clip"));
    // A project on the desktop, so the walk has to cover the folder that stands for it here,
    // Bureau.
    h.file("Bureau/site/package.json");
    const QString modules = h.folder("Bureau/site/node_modules");
    const QString browser = h.folder(".cache/mozilla");
    const QString thumbnails = h.folder(".cache/thumbnails");
    // pip and go-build belong to developer tools and must not show up among the app caches as
    // well, or their bytes would count twice.
    const QString pip = h.folder(".cache/pip");
    const QString goBuild = h.folder(".cache/go-build");
    const QString models = h.folder(".cache/huggingface");

    const auto categories = h.cleaner().scanCategories();
    QStringList ids;
    for (const auto& c : categories) ids << c.id;
    ASSERT_EQ(ids, QStringList({"caches", "resolve", "downloads", "screenshots", "devcaches", "aicaches",
                                "projectbuilds"}));
    EXPECT_EQ(sorted(find(categories, "caches")->items), sorted({browser, thumbnails})) << "App caches";
    EXPECT_EQ(sorted(find(categories, "devcaches")->items), sorted({pip, goBuild})) << "tool caches only";
    EXPECT_EQ(find(categories, "aicaches")->items, QStringList{models});
    EXPECT_EQ(find(categories, "resolve")->items, QStringList{clip});
    EXPECT_EQ(find(categories, "downloads")->items, QStringList{old});
    EXPECT_EQ(find(categories, "downloads")->name, "Old downloads (1)");
    EXPECT_EQ(find(categories, "screenshots")->items, QStringList{shot});
    EXPECT_EQ(find(categories, "projectbuilds")->items, QStringList{modules});
}

TEST(CleanupCategoriesTest, AHomeWithoutSourcesHasNoCategories) {
    Home h;
    h.folder("Documents");
    // A file just written is too young for the old downloads, and the empty Documents holds no
    // project, so neither folder yields a category.
    h.file("Downloads/fresh.iso");
    EXPECT_TRUE(h.cleaner().scanCategories().isEmpty());
}
