#include "PeerUpdaterFixture.h"
#include "update/UpdateSigning.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace tavimo;
using PeerFixture = test::PeerUpdaterFixture;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A receiver of version 1.0 (build 10) and a drop folder on the volume "Stick" that
// a publisher of `version` and `build` filled.
struct PeerPair : PeerFixture {
    QString running = tree(QStringLiteral("Apps/Tavimo+.app"), "1.0", "10");
    AppBundle receiverBundle{running};
    QString stick = volume(QStringLiteral("Stick"));
    QString mark = marker(stick);
    QString dropFolder = mark + QStringLiteral("/tavimo_updates");

    void publishFrom(const QByteArray& version, const QByteArray& build, bool signedTree = true) {
        const QString publisherTree =
            tree(QStringLiteral("Publisher-") + QString::fromLatin1(build) + QStringLiteral("/Tavimo+.app"), version, build, false, signedTree);
        const AppBundle bundle(publisherTree);
        // The publisher's own timers are no concern of the receiver's tests.
        const size_t timersBefore = timers.size();
        const Updater::Publication p = make(bundle, true)->publish(mark);
        timers.erase(timers.begin() + qsizetype(timersBefore), timers.end());
        ASSERT_EQ(p.kind, Updater::Publication::Kind::published) << p.failure.toStdString();
    }
    Updater::Manifest published() const { return *Updater::decodeManifest(readAll(dropFolder + QStringLiteral("/latest.json"))); }
    QString runningVersion() const { return AppBundle(running).shortVersion(); }
};

} // namespace

TEST(PeerUpdater, MarkerSearchReachesTwoLevelsAndEightyEntriesWithoutFollowingLinks) {
    PeerFixture f;
    QStringList expected;
    expected << PeerFixture::marker(f.volume(QStringLiteral("Root")));
    expected << PeerFixture::marker(f.volume(QStringLiteral("One")) + QStringLiteral("/a"));
    expected << PeerFixture::marker(f.volume(QStringLiteral("Two")) + QStringLiteral("/a/b"));
    PeerFixture::marker(f.volume(QStringLiteral("Three")) + QStringLiteral("/a/b/c"));
    for (const int count : {80, 81}) {
        const QString v = f.volume(QStringLiteral("Many%1").arg(count));
        for (int i = 1; i < count; ++i) QDir().mkpath(v + QStringLiteral("/f%1").arg(i, 3, 10, QChar(u'0')));
        const QString last = PeerFixture::marker(v + QStringLiteral("/f%1").arg(count, 3, 10, QChar(u'0')));
        if (count == 80) expected << last;
    }
    const QString ext = f.volume(QStringLiteral("Ext"));
    PeerFixture::marker(ext + QStringLiteral("/Tools.app"));
    PeerFixture::marker(ext + QStringLiteral("/photos.backup"));
    PeerFixture::marker(ext + QStringLiteral("/.hidden"));
    const QString outside = PeerFixture::marker(f.dir.file(QStringLiteral("elsewhere/target")));
    const QString links = f.volume(QStringLiteral("Links"));
    QFile::link(QFileInfo(outside).absolutePath(), links + QStringLiteral("/folder"));
    QDir().mkpath(links + QStringLiteral("/inner"));
    QFile::link(outside, links + QStringLiteral("/inner/.ostrel_index"));
    // Unreadable for anyone but root: the search goes on past it either way.
    const QString locked = f.volume(QStringLiteral("Locked"));
    PeerFixture::marker(locked + QStringLiteral("/a/deep/deeper"));
    ::chmod(QFile::encodeName(locked + QStringLiteral("/a")).constData(), 0);
    expected << PeerFixture::marker(locked + QStringLiteral("/b"));
    PeerFixture::marker(f.volume(QStringLiteral("com.apple.TimeMachine.localsnapshots")));
    QFile::link(f.dir.file(QStringLiteral("media/Root")), f.dir.file(QStringLiteral("media/RootLink")));
    f.volumes.points << f.dir.file(QStringLiteral("media/RootLink"));

    const AppBundle bundle(f.tree(QStringLiteral("Apps/Tavimo+.app"), "1.0", "10"));
    EXPECT_EQ(f.make(bundle, false)->findDropFolders(), expected);
    ::chmod(QFile::encodeName(locked + QStringLiteral("/a")).constData(), 0755);
}

TEST(PeerUpdater, NamesAndFileRules) {
    const QStringList volumes{QStringLiteral("/media/ann/Stick"), QStringLiteral("/mnt/backup disk")};
    EXPECT_EQ(Updater::placeName(QStringLiteral("/media/ann/Stick/.ostrel_index"), volumes), QStringLiteral("Stick"));
    EXPECT_EQ(Updater::placeName(QStringLiteral("/media/ann/Stick/a/b/.ostrel_index"), volumes), QStringLiteral("Stick"));
    EXPECT_EQ(Updater::placeName(QStringLiteral("/mnt/backup disk/x/.ostrel_index"), volumes), QStringLiteral("backup disk"));
    EXPECT_EQ(Updater::placeName(QStringLiteral("/media/ann/Sticky/.ostrel_index"), volumes), QStringLiteral("Sticky"));
    EXPECT_EQ(Updater::placeName(QStringLiteral("/srv/share/inbox/.ostrel_index"), volumes), QStringLiteral("inbox"));

    const std::vector<std::pair<QString, qint64>> builds{
        {QStringLiteral("Tavimo_2.0_b20.zip"), 20},      {QStringLiteral("Tavimo_b1_b7.zip"), 7},
        {QStringLiteral("Tavimo_2.0.zip"), 0},           {QStringLiteral("Tavimo_2.0_b.zip"), 0},
        {QStringLiteral("Tavimo_2_b99999999999999999999.zip"), 0}, {QStringLiteral("Tavimo_2.0_b12x.zip"), 12}};
    for (const auto& [name, build] : builds) EXPECT_EQ(Updater::build(name), build) << name.toStdString();

    for (const char* bad : {"", "a/b.zip", "a..b.zip", "x.ZIP", "x.zip.part", "../x.zip"})
        EXPECT_FALSE(Updater::isSafeFileName(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(Updater::isSafeFileName(QStringLiteral("Tavimo_2.0_b20.zip")));
}

TEST(PeerUpdater, OnlyAVerifiedNewerManifestOfThisAppIsFound) {
    struct Case {
        const char* name;
        std::function<void(Updater::Manifest&)> change;
        std::function<void(const QString& drop, PeerFixture& f)> after;
        bool found;
    };
    const std::vector<Case> cases{
        {"good", {}, {}, true},
        {"another app", [](auto& m) { m.app = QStringLiteral("Other"); }, {}, false},
        {"the same build", [](auto& m) { m.build = 10; }, {}, false},
        {"an empty file name", [](auto& m) { m.file = QString(); }, {}, false},
        {"a slash", [](auto& m) { m.file = QStringLiteral("a/b.zip"); }, {}, false},
        {"two dots", [](auto& m) { m.file = QStringLiteral("a..b.zip"); }, {}, false},
        {"upper-case ZIP", [](auto& m) { m.file = QStringLiteral("x.ZIP"); }, {}, false},
        {"a version that names another folder", [](auto& m) { m.version = QStringLiteral("../../x"); }, {}, false},
        {"signed by another key", {},
         [](const QString& d, PeerFixture&) {
             test::UpdateKeys other;
             test::TempDir::writeTo(d + QStringLiteral("/latest.sig"), other.sign(readAll(d + QStringLiteral("/latest.json"))).toUtf8());
         },
         false},
        {"one byte changed", {},
         [](const QString& d, PeerFixture&) {
             QByteArray bytes = readAll(d + QStringLiteral("/latest.json"));
             bytes.replace("\"build\": 11", "\"build\": 12");
             test::TempDir::writeTo(d + QStringLiteral("/latest.json"), bytes);
         },
         false},
        {"a signature ending in a line break", {},
         [](const QString& d, PeerFixture&) { test::TempDir::writeTo(d + QStringLiteral("/latest.sig"), readAll(d + QStringLiteral("/latest.sig")) + "\n"); },
         true},
        {"a manifest that is a link", {},
         [](const QString& d, PeerFixture&) {
             QFile::rename(d + QStringLiteral("/latest.json"), d + QStringLiteral("/real.json"));
             QFile::link(d + QStringLiteral("/real.json"), d + QStringLiteral("/latest.json"));
         },
         false},
    };
    for (const Case& c : cases) {
        PeerFixture f;
        const AppBundle bundle(f.tree(QStringLiteral("Apps/Tavimo+.app"), "1.0", "10"));
        const QString mark = PeerFixture::marker(f.volume(QStringLiteral("Stick")));
        Updater::Manifest m = PeerFixture::manifest(11);
        if (c.change) c.change(m);
        const QString d = f.drop(mark, m);
        if (c.after) c.after(d, f);
        const std::optional<Updater::Found> found = f.make(bundle, false)->findVerified({mark});
        EXPECT_EQ(found.has_value(), c.found) << c.name;
        if (found && c.found) {
            EXPECT_EQ(found->manifest, m) << c.name;
            EXPECT_EQ(found->dropFolder, d) << c.name;
        }
    }
}

TEST(PeerUpdater, TheHighestBuildWinsAndTiesKeepTheFirstFound) {
    PeerFixture f;
    const AppBundle bundle(f.tree(QStringLiteral("Apps/Tavimo+.app"), "1.0", "10"));
    QStringList marks;
    const std::vector<qint64> builds{12, 14, 13, 14};
    for (size_t i = 0; i < builds.size(); ++i) {
        marks << PeerFixture::marker(f.volume(QStringLiteral("V%1").arg(i)));
        f.drop(marks.last(), PeerFixture::manifest(builds[i]));
    }
    const auto updater = f.make(bundle, false);
    const std::optional<Updater::Found> found = updater->findVerified(marks);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->manifest.build, 14);
    EXPECT_EQ(found->dropFolder, marks[1] + QStringLiteral("/tavimo_updates"));
    EXPECT_FALSE(updater->findVerified({}));
}

TEST(PeerUpdater, PublishingWritesASignedManifestBesideItsArchiveOnce) {
    PeerPair f;
    f.publishFrom("2.0", "20");
    const QDir d(f.dropFolder);
    QStringList names = d.entryList(QDir::Files | QDir::Hidden);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Tavimo_2.0_b20.zip", "latest.json", "latest.sig"}));
    const QByteArray bytes = readAll(d.filePath(QStringLiteral("latest.json")));
    EXPECT_TRUE(verifyUpdateSignature(bytes, QString::fromUtf8(readAll(d.filePath(QStringLiteral("latest.sig")))), f.peerKeys.publicHex));
    const QByteArray archive = readAll(d.filePath(QStringLiteral("Tavimo_2.0_b20.zip")));
    EXPECT_EQ(f.published(), (Updater::Manifest{QStringLiteral("Tavimo"), QStringLiteral("2.0"), 20, QStringLiteral("Tavimo_2.0_b20.zip"),
                                                 sha256Hex(archive), archive.size(), QStringLiteral("2026-03-02 10:00")}));
    // Indented, keys in sorted order.
    qsizetype at = 0;
    for (const char* key : {"\"app\"", "\"build\"", "\"file\"", "\"made\"", "\"sha256\"", "\"size\"", "\"version\""}) {
        const qsizetype next = bytes.indexOf(key);
        EXPECT_GT(next, at) << key;
        at = next;
    }
    EXPECT_TRUE(bytes.startsWith("{\n    \""));
    // The archive holds the tree under its own name, and the tree still checks out.
    QTemporaryDir out;
    ASSERT_TRUE(f.archiver.unpack(d.filePath(QStringLiteral("Tavimo_2.0_b20.zip")), out.path()));
    EXPECT_TRUE(f.signing.verifyStrict(out.filePath(QStringLiteral("Tavimo+.app"))));
    EXPECT_TRUE(QDir(f.dir.file(QStringLiteral("tmp"))).isEmpty());

    // Current now: a second pass writes nothing.
    QFile::remove(d.filePath(QStringLiteral("Tavimo_2.0_b20.zip")));
    const AppBundle same(f.dir.file(QStringLiteral("Publisher-20/Tavimo+.app")));
    const auto publisher = f.make(same, true);
    EXPECT_TRUE(publisher->isPublishedCurrent(f.dropFolder));
    EXPECT_EQ(publisher->publish(f.mark).kind, Updater::Publication::Kind::skipped);
    EXPECT_FALSE(d.exists(QStringLiteral("Tavimo_2.0_b20.zip")));
}

TEST(PeerUpdater, ANewerDropIsKeptOnlyWhenItVerifies) {
    for (const bool verifies : {true, false}) {
        PeerPair f;
        f.drop(f.mark, PeerFixture::manifest(30, QStringLiteral("3.0")));
        if (!verifies) test::TempDir::writeTo(f.dropFolder + QStringLiteral("/latest.sig"), QByteArray(128, 'a'));
        const AppBundle bundle(f.tree(QStringLiteral("Publisher/Tavimo+.app"), "2.0", "20"));
        const Updater::Publication p = f.make(bundle, true)->publish(f.mark);
        EXPECT_EQ(p.kind, verifies ? Updater::Publication::Kind::skipped : Updater::Publication::Kind::published);
        EXPECT_EQ(f.published().build, verifies ? 30 : 20);
    }
}

TEST(PeerUpdater, PublishingPrunesArchivesMoreThanTwoBuildsOld) {
    PeerPair f;
    QDir().mkpath(f.dropFolder);
    const QStringList removed{"Tavimo_1.0_b5.zip", "Tavimo_1.0_b7.zip", "Tavimo_old.zip"};
    const QStringList kept{"Other_b1.zip", "Tavimo_1.0_b11.zip", "Tavimo_1.0_b3.ZIP", "Tavimo_1.0_b8.zip", "Tavimo_1.0_b9.zip"};
    for (const QString& name : removed + kept) test::TempDir::writeTo(f.dropFolder + u'/' + name, "zip");
    f.publishFrom("1.0", "10");
    QStringList expected = kept;
    expected << "Tavimo_1.0_b10.zip";
    expected.sort();
    QStringList left = QDir(f.dropFolder).entryList({QStringLiteral("*.zip")}, QDir::Files);
    left.sort();
    EXPECT_EQ(left, expected);
}

TEST(PeerUpdater, PublishingFailuresEndInTheirSentences) {
    struct Case {
        const char* name;
        std::function<void(PeerPair&)> setUp;
        const char* sentence;
    };
    const std::vector<Case> cases{
        {"a drop folder that is a link",
         [](PeerPair& f) { QFile::link(f.dir.file(QStringLiteral("elsewhere")), f.dropFolder); },
         "Couldn't write to Stick, so the update wasn't sent."},
        {"a drop folder that is a file",
         [](PeerPair& f) { test::TempDir::writeTo(f.dropFolder, "x"); }, "Couldn't write to Stick, so the update wasn't sent."},
        {"an archive name taken by a folder",
         [](PeerPair& f) { QDir().mkpath(f.dropFolder + QStringLiteral("/Tavimo_2.0_b20.zip/x")); },
         "Couldn't write the update to Stick."},
    };
    for (const Case& c : cases) {
        PeerPair f;
        c.setUp(f);
        const AppBundle bundle(f.tree(QStringLiteral("Publisher/Tavimo+.app"), "2.0", "20"));
        const Updater::Publication p = f.make(bundle, true)->publish(f.mark);
        EXPECT_EQ(p.kind, Updater::Publication::Kind::failed) << c.name;
        EXPECT_EQ(p.failure, QString::fromUtf8(c.sentence)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(f.dir.file(QStringLiteral("elsewhere/tavimo_updates")))) << c.name;
    }
    PeerPair f;
    const AppBundle notATree{QString()};
    EXPECT_EQ(f.make(notATree, true)->publish(f.mark).failure, QStringLiteral("Couldn't pack the update for your other Macs."));
    const AppBundle bundle(f.tree(QStringLiteral("Publisher/Tavimo+.app"), "2.0", "20"));
    // The key went away after start: nothing is written.
    Updater::Services s;
    s.bundle = &bundle;
    s.clock = &f.clock;
    s.archiver = &f.archiver;
    s.volumes = &f.volumes;
    s.tempFolder = f.dir.file(QStringLiteral("tmp"));
    int loads = 0;
    s.loadKey = [&]() -> std::optional<SigningKey> {
        if (loads++ == 0) return SigningKey::fromSeed(f.peerKeys.seed);
        return std::nullopt;
    };
    Updater keyGone(std::move(s));
    EXPECT_TRUE(keyGone.isPublisher());
    EXPECT_EQ(keyGone.publish(f.mark).failure, QStringLiteral("The update signing key on this Mac couldn't be read."));
    EXPECT_FALSE(QFileInfo::exists(f.dropFolder + QStringLiteral("/latest.json")));
}

TEST(PeerUpdater, AnOfferIsInstalledWhenNothingIsBoostedAndRelaunches) {
    PeerPair f;
    f.publishFrom("2.0", "20");
    auto receiver = f.make(f.receiverBundle, false);
    EXPECT_FALSE(receiver->isPublisher());
    receiver->poll();
    EXPECT_EQ(f.relaunched, QStringList{f.running});
    EXPECT_EQ(f.runningVersion(), QStringLiteral("2.0"));
    EXPECT_TRUE(f.signing.verifyStrict(f.running));
    EXPECT_EQ(AppBundle(f.backups + QStringLiteral("/before_update_2.0/Tavimo+.app")).shortVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(f.defaults.string(QStringLiteral("updaterInstalledVersion")), QStringLiteral("2.0"));
    EXPECT_TRUE(receiver->installing());
    EXPECT_TRUE(QDir(f.dir.file(QStringLiteral("tmp"))).isEmpty());

    // The next start says so once and forgets it.
    const AppBundle updated(f.running);
    EXPECT_EQ(f.make(updated, false)->statusText(), QStringLiteral("Updated to 2.0 from your main Mac."));
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("updaterInstalledVersion")));
    EXPECT_EQ(f.make(updated, false)->statusText(), std::nullopt);
}

TEST(PeerUpdater, InstallFailuresEndInTheirSentencesAndKeepTheRunningCopy) {
    struct Case {
        const char* name;
        std::function<void(PeerPair&)> setUp;
        const char* sentence;
    };
    auto rewrite = [](PeerPair& f, const QByteArray& archive) {
        Updater::Manifest m = f.published();
        test::TempDir::writeTo(f.dropFolder + u'/' + m.file, archive);
        m.size = archive.size();
        m.sha256 = sha256Hex(archive);
        f.drop(f.mark, m);
    };
    const std::vector<Case> cases{
        {"one byte more than the manifest says",
         [](PeerPair& f) {
             QFile zip(f.dropFolder + QStringLiteral("/Tavimo_2.0_b20.zip"));
             ASSERT_TRUE(zip.open(QIODevice::Append));
             zip.write("x");
         },
         "Update 2.0 didn't check out. It will try again later."},
        {"a changed byte",
         [](PeerPair& f) {
             const QString path = f.dropFolder + QStringLiteral("/Tavimo_2.0_b20.zip");
             QByteArray bytes = readAll(path);
             bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
             test::TempDir::writeTo(path, bytes);
         },
         "Update 2.0 didn't check out. It will try again later."},
        {"a missing archive", [](PeerPair& f) { QFile::remove(f.dropFolder + QStringLiteral("/Tavimo_2.0_b20.zip")); },
         "Update 2.0 didn't check out. It will try again later."},
        {"an archive that is no zip", [=](PeerPair& f) { rewrite(f, QByteArray(3000, 'z')); }, "Couldn't unpack update 2.0."},
        {"a zip without an app",
         [=](PeerPair& f) {
             const QString other = f.dir.file(QStringLiteral("notes/readme.txt"));
             test::TempDir::writeTo(other, "hello");
             const QString zip = f.dir.file(QStringLiteral("notes.zip"));
             ASSERT_TRUE(f.archiver.pack(QFileInfo(other).absolutePath(), zip));
             rewrite(f, readAll(zip));
         },
         "Couldn't unpack update 2.0."},
        {"a running copy that cannot be moved aside", [](PeerPair& f) { f.files.failMovesFrom = f.running; },
         "Couldn't replace the app in Apps."},
        {"a new copy that cannot be moved in", [](PeerPair& f) { f.files.failMovesTo = f.running; },
         "Couldn't install update 2.0; the old version is still here."},
    };
    for (const Case& c : cases) {
        PeerPair f;
        f.publishFrom("2.0", "20");
        c.setUp(f);
        auto receiver = f.make(f.receiverBundle, false);
        receiver->poll();
        EXPECT_EQ(receiver->statusText(), QString::fromUtf8(c.sentence)) << c.name;
        EXPECT_FALSE(receiver->installing()) << c.name;
        EXPECT_TRUE(receiver->available()) << c.name;
        EXPECT_TRUE(f.relaunched.isEmpty()) << c.name;
        EXPECT_EQ(f.runningVersion(), QStringLiteral("1.0")) << c.name;
        EXPECT_TRUE(f.signing.verifyStrict(f.running)) << c.name;
        EXPECT_FALSE(f.defaults.contains(QStringLiteral("updaterInstalledVersion"))) << c.name;
    }
}

TEST(PeerUpdater, ATreeThatFailsItsOwnCheckIsStillInstalledOnItsSignedManifest) {
    PeerPair f;
    f.publishFrom("2.0", "20", false);
    auto receiver = f.make(f.receiverBundle, false);
    const Updater::InstallResult result = receiver->install(f.published(), f.dropFolder);
    EXPECT_EQ(result.installed, f.running);
    EXPECT_FALSE(result.treeVerified);
    EXPECT_EQ(f.runningVersion(), QStringLiteral("2.0"));
}

TEST(PeerUpdater, WhileBusyAnOfferWaitsForInstallAndPollsPauseDuringTheInstall) {
    PeerPair f;
    f.publishFrom("2.0", "20");
    f.busy = true;
    auto receiver = f.make(f.receiverBundle, false);
    EXPECT_EQ(f.fire(20), 1);
    ASSERT_TRUE(receiver->available());
    EXPECT_EQ(receiver->available()->version, QStringLiteral("2.0"));
    EXPECT_EQ(receiver->availableDir(), f.dropFolder);
    EXPECT_FALSE(receiver->installing());
    EXPECT_TRUE(f.relaunched.isEmpty());

    f.hold = true;
    receiver->installAvailable();
    EXPECT_TRUE(receiver->installing());
    EXPECT_EQ(receiver->statusText(), QStringLiteral("Installing update 2.0…"));
    EXPECT_EQ(f.held.size(), 1u);
    EXPECT_EQ(f.fire(600), 1);
    receiver->installAvailable();
    EXPECT_EQ(f.held.size(), 1u);
    f.release();
    EXPECT_EQ(f.relaunched, QStringList{f.running});
}

TEST(PeerUpdater, AnOfferVanishesWithItsVolume) {
    PeerPair f;
    f.publishFrom("2.0", "20");
    f.busy = true;
    auto receiver = f.make(f.receiverBundle, false);
    receiver->poll();
    ASSERT_TRUE(receiver->available());
    f.volumes.points.clear();
    receiver->poll();
    EXPECT_FALSE(receiver->available());
    EXPECT_FALSE(receiver->availableDir());
}

TEST(PeerUpdater, ThePublisherSendsAndNeverOffers) {
    PeerFixture f;
    const QString stick = f.volume(QStringLiteral("Stick"));
    const QString first = PeerFixture::marker(stick + QStringLiteral("/a"));
    PeerFixture::marker(stick + QStringLiteral("/b"));
    // A newer build whose signature fails is no reason to hold back.
    f.drop(first, PeerFixture::manifest(30, QStringLiteral("3.0")), "zip");
    test::TempDir::writeTo(first + QStringLiteral("/tavimo_updates/latest.sig"), QByteArray(128, 'a'));
    const AppBundle bundle(f.tree(QStringLiteral("Publisher/Tavimo+.app"), "2.0", "20"));
    auto publisher = f.make(bundle, true);
    EXPECT_TRUE(publisher->isPublisher());
    publisher->poll();
    EXPECT_EQ(publisher->statusText(), QStringLiteral("Sent 2.0 to your other Macs (via Stick, Stick)."));
    EXPECT_FALSE(publisher->available());
    // Everything current: the sentence stays as it was.
    publisher->poll();
    EXPECT_EQ(publisher->statusText(), QStringLiteral("Sent 2.0 to your other Macs (via Stick, Stick)."));
    EXPECT_TRUE(f.relaunched.isEmpty());
}

TEST(PeerUpdater, StartPollsAfter20sThenEvery600sExceptInPublicBuilds) {
    PeerFixture f;
    const AppBundle bundle(f.tree(QStringLiteral("Apps/Tavimo+.app"), "1.0", "10"));
    auto updater = f.make(bundle, false);
    ASSERT_EQ(f.timers.size(), 2u);
    EXPECT_EQ(f.timers[0].seconds, 20);
    EXPECT_FALSE(f.timers[0].repeating);
    EXPECT_EQ(f.timers[1].seconds, 600);
    EXPECT_TRUE(f.timers[1].repeating);
    updater->start([] { return true; });
    EXPECT_EQ(f.timers.size(), 2u);

    for (const char* stored : {"1.5", "1.0"}) {
        PeerFixture p;
        const AppBundle publicBundle(p.tree(QStringLiteral("Apps/Tavimo+.app"), "1.5", "15", true));
        p.defaults.setString(QStringLiteral("updaterInstalledVersion"), QString::fromLatin1(stored));
        auto quiet = p.make(publicBundle, false);
        EXPECT_TRUE(p.timers.empty());
        EXPECT_EQ(quiet->statusText(), qstrcmp(stored, "1.5") == 0 ? std::optional<QString>(QStringLiteral("Updated to 1.5 from your main Mac."))
                                                                    : std::nullopt);
        EXPECT_FALSE(p.defaults.contains(QStringLiteral("updaterInstalledVersion")));
    }
}
