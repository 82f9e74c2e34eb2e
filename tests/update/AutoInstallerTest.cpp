/*
 * Exercises AutoInstaller from manifest decoding and version choice to the shell line that starts
 * an install. Fixture writes real package folders, zips and signed manifests into a scratch
 * folder, while the command runner, clock and notifications are fakes whose records the tests read
 * back. A typical test builds a package, perhaps spoils it after signing, calls findNewest() or
 * scan(), then checks the runner's calls, the pending entry and the notes. Queued work runs
 * inline, so results are there when the call returns. The last test uses LinuxCommandRunner and
 * executes the launch line for real.
 */
#include "platform/Defaults.h"
#include "platform/linux/LibarchiveZipArchiver.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "support/FakeBundleFiles.h"
#include "support/FakeClock.h"
#include "support/FakeCommandRunner.h"
#include "support/FakeLocalNotifications.h"
#include "support/TempDir.h"
#include "support/UpdateKeys.h"
#include "support/WaitUntil.h"
#include "support/ZipWriter.h"
#include "update/AutoInstaller.h"
#include "update/UpdateSigning.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace tavimo;

namespace {

using Found = AutoInstaller::Found;
using Kind = AutoInstaller::NoteKind;

QString sha(const QByteArray& bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()); }

// A file that can't be opened reads as empty, so a missing file shows up as a failed comparison
// and can't be told from an empty one.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The defaulted equality lets a test compare whole vectors of notes, which checks their order and
// number along with the text.
struct Note {
    QString icon, text;
    Kind kind;
    bool operator==(const Note&) const = default;
};

// A publishing machine running 2.9 with a Downloads folder of the test's. Background
// work runs at once; timers are only recorded.
struct Fixture {
    // Declared first because other members build their paths from it. It is also destroyed last,
    // after everything that uses those paths.
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeClock clock;
    test::FakeCommandRunner runner;
    LibarchiveZipArchiver archiver;
    test::FakeBundleFiles files;
    test::FakeLocalNotifications notifications;
    test::UpdateKeys keys;
    bool publisher = true;
    bool busy = false;
    bool away = false;
    std::vector<Note> notes;
    // Delays given to the third queue are stored as they are and those given to the fourth are
    // negated, so one list keeps both order and kind: {60, -300} is 60 s on the third, then 300 s
    // on the fourth.
    std::vector<double> timers;
    QString downloads = dir.file(QStringLiteral("Downloads"));
    QString appFolder = dir.file(QStringLiteral("Tavimo"));
    // Has to stay below the other members: services() reads downloads, appFolder and the public
    // key while this initialiser runs, and members are initialised in declaration order.
    AutoInstaller installer{services()};

    // The installer is already started when a test body begins, so whatever start() recorded in
    // `timers` is there too.
    Fixture() {
        QDir().mkpath(downloads);
        installer.start(hub());
    }

    // Installers made from one fixture share its defaults, clock and fakes through these pointers.
    // `publisher` is read at each call and can be flipped later, but the running version, the
    // identity flag and the paths are values fixed when the struct is filled.
    AutoInstaller::Services services(const QString& running = QStringLiteral("2.9")) {
        AutoInstaller::Services s;
        s.defaults = &defaults;
        s.clock = &clock;
        s.runner = &runner;
        s.archiver = &archiver;
        s.files = &files;
        s.notifications = &notifications;
        s.isPublisher = [this] { return publisher; };
        s.runningVersion = running;
        s.hasIdentity = true;
        s.downloads = downloads;
        s.appFolder = appFolder;
        s.publicKey = keys.publicHex;
        // Both work queues call straight through. The two timer queues drop their callback, so
        // nothing fires by itself and tests call scan() or checkResult() directly.
        s.queues = UpdateQueues{[](std::function<void()> work) { work(); }, [](QObject*, std::function<void()> work) { work(); },
                                [this](double seconds, QObject*, std::function<void()>) { timers.push_back(seconds); },
                                [this](double seconds, QObject*, std::function<void()>) { timers.push_back(-seconds); }};
        return s;
    }
    // busy and away are looked up at each call, so a test can change them after start().
    AutoInstaller::Hub hub() {
        return {[this] { return busy; }, [this] { return away; },
                [this](const QString& icon, const QString& text, Kind kind) { notes.push_back({icon, text, kind}); }};
    }

    // The common stem of a package: as it stands it names the folder, and with .zip,
    // .manifest.json or .manifest.sig added it names the files beside it.
    QString package(const QString& version) const { return downloads + QStringLiteral("/Tavimo+ ") + version; }

    // A package folder with the install script, the build script and the app model's source.
    QString makeFolder(const QString& version, bool build = true, const QString& source = QStringLiteral("Tavimo")) {
        const QString root = package(version);
        test::TempDir::writeTo(root + QStringLiteral("/Install ") + version + QStringLiteral(".sh"), "echo install\n");
        // Passing false here, or an empty `source` below, leaves out one required part and gives a
        // package that scan() has to turn down.
        if (build) test::TempDir::writeTo(root + QStringLiteral("/build-app.sh"), "echo build\n");
        if (!source.isEmpty()) test::TempDir::writeTo(root + QStringLiteral("/Sources/") + source + QStringLiteral("/AppModel.cpp"), "// model\n");
        return root;
    }
    // Describes the tree as it is at this moment, so it has to run after the last wanted file is
    // written and before a test spoils anything. Hidden files are listed as well.
    static QJsonArray listing(const QString& root) {
        QStringList paths;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) paths << QDir(root).relativeFilePath(it.next());
        // Sorts by UTF-8 bytes, since decodeManifest() refuses a list that is out of order.
        // QString's own order goes by UTF-16 units and differs beyond the basic plane: U+1F600
        // starts with 0xD83D and would sort before U+FB01, while in UTF-8 it sorts after it.
        std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
        QJsonArray files;
        for (const QString& p : paths) {
            const QByteArray bytes = read(root + u'/' + p);
            files.append(QJsonObject{{"path", p}, {"size", bytes.size()}, {"sha256", sha(bytes)}});
        }
        return files;
    }
    // Packs the folder as it stands, so makeFolder() has to come first; the folder may be deleted
    // once the zip is written.
    QString zip(const QString& version) {
        const QString zipPath = package(version) + QStringLiteral(".zip");
        test::zipFolder(package(version), zipPath);
        return zipPath;
    }
    // Measures the finished archive, so the result holds only until the zip is written again.
    QJsonObject zipDescription(const QString& zipPath) const {
        const QByteArray bytes = read(zipPath);
        return QJsonObject{{"size", bytes.size()}, {"sha256", sha(bytes)}};
    }
    // App and version are filled in only when the caller gave none, which lets a test sign a
    // manifest that names something else. `by` replaces the fixture's key, to get a signature that
    // AutoInstaller's public key doesn't match.
    void sign(const QString& version, QJsonObject manifest, const test::UpdateKeys* by = nullptr) {
        if (!manifest.contains("app")) manifest.insert("app", "Tavimo");
        if (!manifest.contains("version")) manifest.insert("version", version);
        // The same bytes are written and signed. Serialising twice, or touching the file
        // afterwards, would risk a signature that no longer fits.
        const QByteArray bytes = QJsonDocument(manifest).toJson();
        test::TempDir::writeTo(package(version) + QStringLiteral(".manifest.json"), bytes);
        test::TempDir::writeTo(package(version) + QStringLiteral(".manifest.sig"), (by ? by : &keys)->sign(bytes).toUtf8());
    }
    // A signed folder package.
    void folderPackage(const QString& version) {
        sign(version, {{"folder", listing(makeFolder(version))}});
    }
    // Asks for versions above 2.9 directly, without the publisher, busy and pending conditions
    // that scan() adds.
    std::optional<Found> newest(const QStringList& failed = {}) const {
        return installer.findNewest(QStringLiteral("2.9"), QSet<QString>(failed.begin(), failed.end()));
    }
    // Holds the version and the start time in seconds since the epoch, or nothing when no install
    // is pending.
    QVariantList pending() const { return defaults.value(QLatin1String(AutoInstaller::pendingKey)).toList(); }
};

// A Found carries the path, the version as written and whether it is a zip; a zip's path includes
// its extension.
Found folder(const Fixture& f, const QString& v) { return {f.package(v), v, false}; }
Found zipped(const Fixture& f, const QString& v) { return {f.package(v) + QStringLiteral(".zip"), v, true}; }

} // namespace

TEST(AutoInstaller, CompareVersions) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Parts compare as numbers, so 2.10 beats 2.9 because 10 > 9. Missing parts count as 0 (2.0
    // equals 2), empty ones drop out (2..1 equals 2.1), and a part without a number counts as 0,
    // which makes "?" lower than 0.1.
    for (const Case& c : {Case{"2.10", "2.9", 1}, Case{"2.9", "2.10", -1}, Case{"2.0", "2", 0}, Case{"2..1", "2.1", 0},
                          Case{"2.x", "2.0", 0}, Case{"3", "2.99", 1}, Case{"", "0", 0}, Case{"1.2.3", "1.2", 1}, Case{"?", "0.1", -1}}) {
        const int r = AutoInstaller::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Reduces the result to -1, 0 or 1, so compareVersions() is free to return any magnitude.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// The choice works on plain values, so no package exists on disk here. Each mixed pair runs in
// both orders, so a preference for the folder or the newer version can't pass through position
// alone; order matters only between equal versions of the same kind.
TEST(AutoInstaller, ChoosesTheNewestAndAFolderOverAZipOfOneVersion) {
    Fixture f;
    const Found f210 = folder(f, "2.10"), z210 = zipped(f, "2.10"), z211 = zipped(f, "2.11"), f2010 = folder(f, "2.010");
    struct Case {
        QList<Found> kept;
        std::optional<Found> chosen;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{z210, f210}, f210},
        {{f210, z210}, f210},
        {{f210, z211}, z211},
        {{z211, f210}, z211},
        {{f210, f2010}, f2010},  // equal versions written differently: the later one
        {{f2010, f210}, f210},
    };
    for (const Case& c : cases) EXPECT_EQ(AutoInstaller::chooseNewest(c.kept), c.chosen);
}

TEST(AutoInstaller, FindsOnlyVerifiedNewerTwoPartVersions) {
    Fixture f;
    f.folderPackage("2.10");
    f.folderPackage("2.8");                                 // older than the running 2.9
    f.makeFolder("2.10.1");                                 // three parts
    f.makeFolder("2.1x");                                   // a letter
    // A fresh key pair: 3.0 gets a well-formed manifest with a genuine signature, only not one
    // made with the key the installer knows. As 3.0 outranks 2.10, accepting it would change the
    // answer below.
    const test::UpdateKeys other;
    f.makeFolder("3.0");
    f.sign("3.0", {{"folder", Fixture::listing(f.package("3.0"))}}, &other);  // signed with another key
    f.makeFolder("4.0");                                                      // no manifest at all
    EXPECT_EQ(f.newest(), folder(f, "2.10"));

    // The failed set skips the newest; an older verified package is then chosen.
    f.folderPackage("2.9.5");  // three parts: never
    f.folderPackage("3.1");
    EXPECT_EQ(f.newest(), folder(f, "3.1"));
    EXPECT_EQ(f.newest({QStringLiteral("3.1")}), folder(f, "2.10"));
    // The older 2.8 and the three-part 2.9.5 are still on disk with valid signatures, yet neither
    // steps in when both candidates have failed.
    EXPECT_EQ(f.newest({QStringLiteral("3.1"), QStringLiteral("2.10")}), std::nullopt);
}

TEST(AutoInstaller, ManifestsThatDoNotVouchForThePackageAreIgnored) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> spoil;
    };
    // The first three are signed again with the right key, so only what the manifest says rules
    // them out. In the fourth the JSON means the same, but the added space no longer matches the
    // signed bytes.
    const Case cases[] = {
        {"names another version", [](Fixture& f) { f.sign("2.10", {{"version", "2.11"}, {"folder", Fixture::listing(f.package("2.10"))}}); }},
        {"names another app", [](Fixture& f) { f.sign("2.10", {{"app", "Other"}, {"folder", Fixture::listing(f.package("2.10"))}}); }},
        {"describes only a zip", [](Fixture& f) { f.sign("2.10", {{"zip", QJsonObject{{"size", 1}, {"sha256", QString(64, u'a')}}}}); }},
        {"changed after signing",
         [](Fixture& f) { test::TempDir::writeTo(f.package("2.10") + ".manifest.json", read(f.package("2.10") + ".manifest.json") + " "); }},
        {"no signature", [](Fixture& f) { QFile::remove(f.package("2.10") + ".manifest.sig"); }},
        {"a linked manifest",
         [](Fixture& f) {
             // The manifest's bytes stay the same and the signature still fits them; being reached
             // through a link is the only thing that changed.
             QFile::rename(f.package("2.10") + ".manifest.json", f.dir.file("elsewhere.json"));
             QFile::link(f.dir.file("elsewhere.json"), f.package("2.10") + ".manifest.json");
         }},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.folderPackage("2.10");
        // Proves the package is accepted before the spoiling, so that the nullopt afterwards can
        // come only from the spoiled part.
        ASSERT_TRUE(f.newest()) << c.what;
        c.spoil(f);
        EXPECT_EQ(f.newest(), std::nullopt) << c.what;
    }
}

TEST(AutoInstaller, DecodesOnlyWellFormedManifests) {
    const QString digest(64, u'a');
    // Size and digest are well formed, so a bad entry built with this is bad only through its path
    // or its place in the list.
    const auto file = [&](const QString& path) { return QJsonObject{{"path", path}, {"size", 1}, {"sha256", digest}}; };
    const auto decode = [](const QJsonObject& o) { return AutoInstaller::decodeManifest(QJsonDocument(o).toJson()); };
    const QJsonObject zip{{"size", 5}, {"sha256", digest}};
    EXPECT_TRUE(decode({{"app", "Tavimo"}, {"version", "2.10"}, {"zip", zip}}));
    EXPECT_TRUE(decode({{"app", "Tavimo"}, {"version", "2.10"}, {"folder", QJsonArray{file("a"), file("b/c")}}, {"zip", zip}}));
    // One defect per entry. At least a zip or a folder list is required, version has to be a
    // string, sizes can't be negative and digests need their full length. Folder paths have to be
    // strictly ascending, which also rules out duplicates, and relative, with no empty, "." or
    // ".." segment.
    const QJsonObject bad[] = {
        {{"app", "Tavimo"}, {"version", "2.10"}},
        {{"app", "Tavimo"}, {"zip", zip}},
        {{"app", "Tavimo"}, {"version", 2.1}, {"zip", zip}},
        {{"app", "Tavimo"}, {"version", "2.10"}, {"zip", QJsonObject{{"size", -1}, {"sha256", digest}}}},
        {{"app", "Tavimo"}, {"version", "2.10"}, {"zip", QJsonObject{{"size", 5}, {"sha256", "ABC"}}}},
        {{"app", "Tavimo"}, {"version", "2.10"}, {"folder", QJsonArray{file("b"), file("a")}}},
        {{"app", "Tavimo"}, {"version", "2.10"}, {"folder", QJsonArray{file("a"), file("a")}}},
        {{"app", "Tavimo"}, {"version", "2.10"}, {"folder", QJsonArray{file("../a")}}},
        {{"app", "Tavimo"}, {"version", "2.10"}, {"folder", QJsonArray{file("/etc/passwd")}}},
        {{"app", "Tavimo"}, {"version", "2.10"}, {"folder", QJsonArray{file("a//b")}}},
        {{"app", "Tavimo"}, {"version", "2.10"}, {"folder", QJsonArray{file("a/./b")}}},
        {{"app", "Tavimo"}, {"version", "2.10"}, {"folder", QJsonArray{file("")}}},
        {{"app", "Tavimo"}, {"version", "2.10"}, {"folder", QJsonArray{"a"}}},
    };
    for (const QJsonObject& o : bad) EXPECT_EQ(decode(o), std::nullopt) << QJsonDocument(o).toJson().toStdString();
    EXPECT_EQ(AutoInstaller::decodeManifest("not json"), std::nullopt);
}

TEST(AutoInstaller, CheckResultOnAFakeClock) {
    struct Case {
        const char* what;
        QVariant pending;
        double after;
        QString running;
        std::vector<Note> notes;
        bool stillPending;
        QStringList failed;
    };
    const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());
    // Pending start times are kept as seconds in a double, while Qt counts milliseconds.
    const double t0 = double(start.toMSecsSinceEpoch()) / 1000;
    const Note installed{"checkmark.seal", "Installed 2.10 by itself from Downloads", Kind::done};
    const Note failed{"exclamationmark.triangle", "Couldn't build 2.10 – see auto-install.log", Kind::warn};
    // The limit is 1500 s and still counts as in time: at 1500 the install stays pending, at 1501
    // it is reported as failed and its version recorded. A start time stored as text is parsed,
    // and one that isn't a number counts as run out even after 0 s. An entry whose first item
    // isn't text is left untouched.
    const Case cases[] = {
        {"reached", QVariantList{"2.10", t0}, 10, "2.10", {installed}, false, {}},
        {"passed", QVariantList{"2.10", t0}, 10, "2.11", {{"checkmark.seal", "Installed 2.10 by itself from Downloads", Kind::done}}, false, {}},
        {"1500 s", QVariantList{"2.10", t0}, 1500, "2.9", {}, true, {}},
        {"1499 s", QVariantList{"2.10", t0}, 1499, "2.9", {}, true, {}},
        {"past it", QVariantList{"2.10", t0}, 1501, "2.9", {failed}, false, {"2.10"}},
        {"the ini form", QStringList{"2.10", QString::number(t0, 'f', 3)}, 1499, "2.9", {}, true, {}},
        {"not a number", QVariantList{"2.10", "soon"}, 0, "2.9", {failed}, false, {"2.10"}},
        {"no pending", QVariant(), 99999, "2.9", {}, false, {}},
        {"first item not text", QVariantList{2.1, t0}, 99999, "2.9", {}, true, {}},
    };
    for (const Case& c : cases) {
        Fixture f;
        // A second installer is needed because the running version is fixed at construction and
        // the fixture's own one runs 2.9.
        AutoInstaller installer(f.services(c.running));
        f.clock.set(start);
        installer.start(f.hub());
        f.notes.clear();
        // Set after start() and after the notes are cleared, so the notes compared below come from
        // the explicit checkResult() call. An invalid variant leaves the key absent.
        if (c.pending.isValid()) f.defaults.setValue(QLatin1String(AutoInstaller::pendingKey), c.pending);
        f.clock.advance(c.after);
        installer.checkResult();
        EXPECT_EQ(f.notes, c.notes) << c.what;
        EXPECT_EQ(f.defaults.contains(QLatin1String(AutoInstaller::pendingKey)), c.stillPending) << c.what;
        EXPECT_EQ(f.defaults.stringList(QLatin1String(AutoInstaller::failedKey)), c.failed) << c.what;
        // Reported once.
        installer.checkResult();
        EXPECT_EQ(f.notes.size(), c.notes.size()) << c.what;
    }
}

TEST(AutoInstaller, StartsOnlyOnThePublisherOnce) {
    Fixture f;
    // The fixture's own installer has already asked for its timers; left in place they would be
    // counted as this one's.
    f.timers.clear();
    AutoInstaller installer(f.services());
    f.publisher = false;
    installer.start(f.hub());
    EXPECT_TRUE(f.timers.empty());
    // A start() turned down for a non-publisher leaves the installer able to start later. Once it
    // has started, another call adds nothing: two timers, not four.
    f.publisher = true;
    installer.start(f.hub());
    installer.start(f.hub());
    EXPECT_EQ(f.timers, (std::vector<double>{60, -300}));
}

TEST(AutoInstaller, ScanPreparesACheckedCopyAndLaunchesTheScript) {
    Fixture f;
    f.folderPackage("2.10");
    f.installer.scan();

    // The script that runs is the one in this copy under the app folder, not the one in Downloads.
    const QString copy = f.appFolder + QStringLiteral("/Incoming2.10/Tavimo+ 2.10");
    const QString script = copy + QStringLiteral("/Install 2.10.sh");
    const QString log = f.appFolder + QStringLiteral("/auto-install.log");
    ASSERT_EQ(f.runner.calls.size(), 1u);
    EXPECT_EQ(f.runner.calls[0].path, "/bin/sh");
    // After -c, "sh" becomes $0, the script $1 and the log $2. The paths travel as arguments and
    // are never part of the command text, so spaces as in "Tavimo+ 2.10" need no escaping.
    EXPECT_EQ(f.runner.calls[0].arguments,
              (QStringList{"-c", "nohup /usr/bin/nice -n 10 /bin/bash \"$1\" >> \"$2\" 2>&1 &", "sh", script, log}));
    EXPECT_EQ(read(script), "echo install\n");
    // Exact equality of the doubles works because the fake clock hasn't moved since scan() ran.
    EXPECT_EQ(f.pending(), (QVariantList{"2.10", double(f.clock.now().toMSecsSinceEpoch()) / 1000}));
    EXPECT_EQ(f.notes, (std::vector<Note>{{"arrow.down.circle", "Installing 2.10 from Downloads – a few minutes", Kind::info}}));
    ASSERT_EQ(f.notifications.posted.size(), 1u);
    EXPECT_EQ(f.notifications.posted[0].title, "Installing Tavimo+ 2.10");
    EXPECT_EQ(f.notifications.posted[0].body, "It builds in the background and restarts by itself in a few minutes.");

    // While it is pending nothing else starts, not even a newer package.
    f.folderPackage("2.11");
    f.installer.scan();
    EXPECT_EQ(f.runner.calls.size(), 1u);
}

TEST(AutoInstaller, ScanUnpacksACheckedZip) {
    Fixture f;
    // The model's source sits in a folder not called Tavimo, which shows that the completeness
    // check doesn't depend on that name.
    f.makeFolder("2.10", true, QStringLiteral("Pellam"));
    const QString zipPath = f.zip("2.10");
    f.sign("2.10", {{"zip", f.zipDescription(zipPath)}});
    // The order matters: the zip is made from the folder and described from its final bytes.
    // Removing the folder then leaves the zip as the only source for the unpacked copy.
    QDir(f.package("2.10")).removeRecursively();
    f.installer.scan();
    ASSERT_EQ(f.runner.calls.size(), 1u);
    EXPECT_EQ(read(f.appFolder + QStringLiteral("/Incoming2.10/Tavimo+ 2.10/Sources/Pellam/AppModel.cpp")), "// model\n");
    EXPECT_EQ(read(f.appFolder + QStringLiteral("/Incoming2.10/Tavimo+ 2.10.zip")), read(zipPath));
}

// Each round has a complete, signed package and just one condition set, so that condition alone
// must stop scan(), and before anything is copied or noted.
TEST(AutoInstaller, ScanGates) {
    enum Gate { off, notPublisher, pending, busy, away };
    for (const Gate gate : {off, notPublisher, pending, busy, away}) {
        Fixture f;
        f.folderPackage("2.10");
        if (gate == off) f.defaults.setBool(QLatin1String(AutoInstaller::enabledKey), false);
        if (gate == notPublisher) f.publisher = false;
        // Started just now, so it hasn't run out, and for another version than the package, so it
        // is the presence of a pending install that blocks.
        if (gate == pending) f.defaults.setValue(QLatin1String(AutoInstaller::pendingKey), QVariantList{"3.0", double(f.clock.now().toMSecsSinceEpoch()) / 1000});
        if (gate == busy) f.busy = true;
        if (gate == away) f.away = true;
        f.installer.scan();
        EXPECT_TRUE(f.runner.calls.empty()) << gate;
        EXPECT_FALSE(QFileInfo::exists(f.appFolder + QStringLiteral("/Incoming2.10"))) << gate;
        EXPECT_TRUE(f.notes.empty()) << gate;
    }
}

TEST(AutoInstaller, ContentThatDiffersFromTheManifestIsNeitherUnpackedNorRun) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> spoil;
        bool zip;
    };
    // The manifest and its signature stay valid throughout; only the content moves away from them.
    // Extra and missing files count as differences just as changed ones do.
    const Case cases[] = {
        {"a changed file", [](Fixture& f) { test::TempDir::writeTo(f.package("2.10") + "/build-app.sh", "echo evil\n"); }, false},
        {"an unlisted file", [](Fixture& f) { test::TempDir::writeTo(f.package("2.10") + "/extra.sh", "x"); }, false},
        {"a missing file", [](Fixture& f) { QFile::remove(f.package("2.10") + "/Sources/Tavimo/AppModel.cpp"); }, false},
        {"a link", [](Fixture& f) {
             // The link leads to a file with the same text as the listed one, so size and digest
             // would both agree; it has to be refused for being a link.
             QFile::remove(f.package("2.10") + "/build-app.sh");
             QFile::link(f.dir.file("outside.sh"), f.package("2.10") + "/build-app.sh");
             test::TempDir::writeTo(f.dir.file("outside.sh"), "echo build\n");
         }, false},
        {"a changed zip", [](Fixture& f) {
             QByteArray bytes = read(f.package("2.10") + ".zip");
             // Flips one bit in the middle, which keeps the size and leaves only the digest to
             // tell. The longer zip below differs in size as well.
             bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
             test::TempDir::writeTo(f.package("2.10") + ".zip", bytes);
         }, true},
        {"a longer zip", [](Fixture& f) { test::TempDir::writeTo(f.package("2.10") + ".zip", read(f.package("2.10") + ".zip") + "x"); }, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.makeFolder("2.10");
        if (c.zip) {
            f.sign("2.10", {{"zip", f.zipDescription(f.zip("2.10"))}});
            QDir(f.package("2.10")).removeRecursively();
        } else {
            f.sign("2.10", {{"folder", Fixture::listing(f.package("2.10"))}});
        }
        c.spoil(f);
        f.installer.scan();
        EXPECT_TRUE(f.runner.calls.empty()) << c.what;
        EXPECT_TRUE(f.pending().isEmpty()) << c.what;
        // A zip has to be checked before it is unpacked, so its folder must not appear at all. For
        // folder packages the test makes no claim about what the copy leaves behind.
        if (c.zip) {
            EXPECT_FALSE(QFileInfo::exists(f.appFolder + "/Incoming2.10/Tavimo+ 2.10")) << c.what;
        }
    }
}

TEST(AutoInstaller, IncompletePackagesAreNotStarted) {
    for (const bool withBuild : {false, true}) {
        Fixture f;
        // false leaves out the build script but keeps the model; true keeps the build script and
        // leaves out the model. The manifest matches the folder both times, so the content check
        // passes and the missing part is what stops the install.
        f.sign("2.10", {{"folder", Fixture::listing(f.makeFolder("2.10", withBuild, withBuild ? QString() : QStringLiteral("Tavimo")))}});
        f.installer.scan();
        EXPECT_TRUE(f.runner.calls.empty());
        EXPECT_TRUE(f.pending().isEmpty());
    }
}

TEST(AutoInstaller, AShellThatCannotStartClearsThePendingStateSilently) {
    Fixture f;
    // A status of -1 plays the shell that couldn't be started.
    f.runner.defaultResult = {-1, {}};
    f.folderPackage("2.10");
    f.installer.scan();
    EXPECT_EQ(f.runner.calls.size(), 1u);
    // A leftover entry would block later scans and end up reported as a failed build, though
    // nothing ever ran.
    EXPECT_FALSE(f.defaults.contains(QLatin1String(AutoInstaller::pendingKey)));
    EXPECT_TRUE(f.notes.empty());
    EXPECT_TRUE(f.notifications.posted.empty());
}

TEST(AutoInstaller, LaunchChecksAgainAndNotifiesOnlyAnInstalledApp) {
    Fixture f;
    f.busy = true;
    // Called directly, past scan(), to show that launch() looks at busy itself; the state may have
    // changed while the copy was being made.
    f.installer.launch(QStringLiteral("/x/Install 2.10.sh"), QStringLiteral("2.10"));
    EXPECT_TRUE(f.runner.calls.empty());

    f.busy = false;
    AutoInstaller::Services s = f.services();
    s.hasIdentity = false;
    // The identity flag is taken at construction, so this needs its own installer. It still shares
    // the fixture's defaults and runner.
    AutoInstaller bare(s);
    bare.start(f.hub());
    bare.launch(QStringLiteral("/x/Install 2.10.sh"), QStringLiteral("2.10"));
    EXPECT_EQ(f.runner.calls.size(), 1u);
    EXPECT_TRUE(f.notifications.posted.empty());
    // The launch of 2.10 left its pending entry in the shared defaults, and that turns 2.11 away.
    bare.launch(QStringLiteral("/x/Install 2.11.sh"), QStringLiteral("2.11"));
    EXPECT_EQ(f.runner.calls.size(), 1u) << "one build at a time";
}

// The launch line really runs the script detached at nice 10, its output appended to the
// log, whatever the paths hold.
TEST(AutoInstaller, TheLaunchLineRunsTheScriptInTheBackground) {
    test::TempDir dir;
    // Both paths hold shell syntax. If the line expanded them, the script wouldn't be found or the
    // output would miss this log. The script prints its own nice value.
    const QString script = dir.write(QStringLiteral("a \"b\" $(touch pwned)/Install 2.10.sh"), "echo \"nice $(nice)\"\n");
    const QString log = dir.write(QStringLiteral("log $x/auto-install.log"), "before\n");
    LinuxCommandRunner runner;
    const ProcessResult shell = runner.runProcess(QStringLiteral("/bin/sh"), AutoInstaller::launchArguments(script, log));
    // The trailing & lets the shell return at once, so success here says nothing about the script;
    // its output has to be waited for.
    EXPECT_EQ(shell.status, 0);
    EXPECT_TRUE(test::waitUntil([&] { return read(log).contains("nice"); }));
    // nice adds to the level the test itself runs at and stops at 19: from 0 the script gets 10,
    // from 12 it gets 19 and not 22.
    const int expected = std::min(19, ::getpriority(PRIO_PROCESS, 0) + 10);
    // The "before" line has to survive, which shows that the log is appended to and not replaced.
    EXPECT_EQ(read(log), "before\nnice " + QByteArray::number(expected) + "\n");
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("pwned"))));
}
