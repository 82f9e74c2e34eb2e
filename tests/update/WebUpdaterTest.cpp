/*
 * Drives the updater from the first timer to the relaunch against a local update server. A check
 * fetches the manifest and its signature, verifies them, compares build numbers, and then
 * downloads, unpacks, verifies and swaps in the new tree. The tests break this path at one point
 * at a time and look at the sentence shown, the requests made and the running tree. Most cases get
 * a fresh fixture, because the stored settings, held timers and request counts carry over from one
 * check to the next.
 */
#include "WebUpdaterFixture.h"

#include <QDirIterator>
#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace tavimo;
using test::WebUpdaterFixture;

namespace {

const QString checkingText = QStringLiteral("Checking for updates…");
// Names the running version, 1.0 from the fixture, and not the version the manifest offers.
const QString newestText = QStringLiteral("You have the newest version (1.0).");

// Every file of a tree with its contents, to see that it was left as it was.
QByteArray treeContents(const QString& tree) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList paths;
    // Hidden and system entries are listed too, so a stray dot file would change the result. Empty
    // folders and file permissions are not covered.
    QDirIterator it(tree, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) paths << it.next();
    // The iterator promises no order, and the hash depends on it.
    paths.sort();
    for (const QString& path : paths) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // The path goes in with the contents, so a renamed or moved file shows up even when no
        // byte inside it changed.
        hash.addData(path.toUtf8());
        hash.addData(f.readAll());
    }
    return hash.result();
}

// The time is stored as a number of seconds with a fraction. It is cut to whole seconds, as the
// expected values are, and a check never stored stays distinct from one at 0.
std::optional<qint64> storedCheck(const Defaults& d) {
    const std::optional<double> v = d.number(QStringLiteral("autoUpdateChecked"));
    if (!v) return std::nullopt;
    return qint64(*v);
}

} // namespace

TEST(WebUpdater, VerifyManifestTable) {
    WebUpdaterFixture f;
    const QString url = f.server.base() + QStringLiteral("update/Tavimo-2.0.zip");
    // The digest is in upper case on purpose: a complete release is accepted with either case.
    // Nothing is downloaded here, so it need not match a real package.
    const QJsonObject good{{"version", "2.0"}, {"build", 20}, {"url", url}, {"sha256", QString(64, u'A')}, {"size", 1234}};
    // Changes one key of the good release; an undefined value stands for leaving the key out.
    auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject o = good;
        if (value.isUndefined()) o.remove(QLatin1String(key));
        else o.insert(QLatin1String(key), value);
        return f.manifest(o);
    };
    struct Case {
        const char* name;
        QByteArray manifest;
        bool accepted;
    };
    // Unknown keys and a missing build are tolerated, while a wrong type, a foreign address or an
    // unusable version is not. In the prefix case the base loses its slash and gains ".evil.org",
    // so the address still begins with the server's characters; a comparison without the slash
    // would let it through.
    const Case cases[] = {
        {"complete", f.manifest(good), true},
        {"extra keys", with("channel", "beta"), true},
        {"no build", with("build", QJsonValue::Undefined), true},
        {"size as text", with("size", "1234"), false},
        {"build as text", with("build", "20"), false},
        {"no url", with("url", QJsonValue::Undefined), false},
        {"no mac", "{\"windows\": {}}", false},
        {"not JSON", "version 2.0", false},
        {"another host", with("url", "https://example.org/update/Tavimo-2.0.zip"), false},
        {"plain http", with("url", QString(url).replace(QLatin1String("https:"), QLatin1String("http:"))), false},
        {"host as a prefix of another", with("url", f.server.base().chopped(1) + QStringLiteral(".evil.org/x.zip")), false},
        {"version climbing folders", with("version", "../../x"), false},
        {"version with a slash", with("version", "2.0/x"), false},
        {"version too long", with("version", QString(33, u'1')), false},
    };
    // Every manifest is signed as it stands, so a refusal comes from its contents and not from the
    // signature.
    for (const Case& c : cases) {
        const std::optional<WebUpdater::Release> release =
            f.updater->verifyManifest(c.manifest, f.manifestKeys.sign(c.manifest).toLatin1());
        EXPECT_EQ(release.has_value(), c.accepted) << c.name;
    }
    const std::optional<WebUpdater::Release> noBuild =
        f.updater->verifyManifest(with("build", QJsonValue::Undefined), f.manifestKeys.sign(with("build", QJsonValue::Undefined)).toLatin1());
    ASSERT_TRUE(noBuild);
    // A missing build reads as 0. The running copy has build 10, so such a release is genuine but
    // can never count as newer.
    EXPECT_EQ(noBuild->build, 0);

    // The signature covers the exact bytes: the same manifest re-indented, or signed by another key, is refused.
    const QByteArray manifest = f.manifest(good);
    const QByteArray compact = QJsonDocument::fromJson(manifest).toJson(QJsonDocument::Compact);
    EXPECT_FALSE(f.updater->verifyManifest(compact, f.manifestKeys.sign(manifest).toLatin1()));
    const test::UpdateKeys other;
    EXPECT_FALSE(f.updater->verifyManifest(manifest, other.sign(manifest).toLatin1()));
    EXPECT_FALSE(f.updater->verifyManifest(manifest, "\xff\xfe not text"));
    EXPECT_TRUE(f.updater->verifyManifest(manifest, "\r\n " + f.manifestKeys.sign(manifest).toLatin1() + " \n\n"));
}

TEST(WebUpdater, StartSchedulesTheFirstCheckAndTheTimerOnce) {
    WebUpdaterFixture f;
    // The fixture has already called start(), which leaves a single check after a minute and a
    // repeating one every 21600 s, or 6 hours.
    ASSERT_EQ(f.timers.size(), 2u);
    EXPECT_EQ(f.timers[0].seconds, 60);
    EXPECT_FALSE(f.timers[0].repeating);
    EXPECT_EQ(f.timers[1].seconds, 21600);
    EXPECT_TRUE(f.timers[1].repeating);
    // A second start must add no timers, or each check would come twice.
    f.updater->start([] { return true; });
    EXPECT_EQ(f.timers.size(), 2u);
}

TEST(WebUpdater, AutomaticChecksComeOnlyWhenDue) {
    WebUpdaterFixture f;
    f.server.answer(QStringLiteral("/update/latest.json"), "{}", 404);
    // Never checked: the first automatic check runs, fails, and is stored anyway.
    EXPECT_EQ(f.fire(60), 1);
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.server.countTo(QStringLiteral("/update/latest.json")), 1);
    EXPECT_EQ(storedCheck(f.defaults), qint64(toReferenceSeconds(f.clock.now())));
    EXPECT_EQ(f.updater->status(), std::nullopt);

    // 72000 s are 20 hours. The timer comes round more often than that, so each firing has to
    // compare the time since the stored check.
    f.clock.advance(72000);
    f.fire(21600);
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.server.countTo(QStringLiteral("/update/latest.json")), 1) << "exactly 20 hours is not more than 20 hours";
    // Now 72001 s have passed, which is over the limit, so the same timer leads to a request.
    f.clock.advance(1);
    f.fire(21600);
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.server.countTo(QStringLiteral("/update/latest.json")), 2);

    // Switched off, only the button checks.
    f.defaults.setBool(QStringLiteral("autoUpdate"), false);
    // Well past the 72000 s, so only the switch can be what holds the check back.
    f.clock.advance(100000);
    f.fire(21600);
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.server.countTo(QStringLiteral("/update/latest.json")), 2);
    f.updater->check(true);
    EXPECT_EQ(f.updater->status(), checkingText);
    // A second press while the first runs starts nothing.
    f.updater->check(true);
    // An automatic check is ignored as well while one runs. The count below rises from 2 to 3 for
    // all three calls.
    f.updater->check(false);
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.server.countTo(QStringLiteral("/update/latest.json")), 3);
    EXPECT_EQ(f.updater->status(), WebUpdater::unreachableSentence());
    // A manual check is stored like an automatic one, even when it failed.
    EXPECT_EQ(storedCheck(f.defaults), qint64(toReferenceSeconds(f.clock.now())));
}

// A manual check that could not get its answer, or could not trust it, says which; an
// automatic one stays silent. Only a trusted answer says "newest".
TEST(WebUpdater, AFailedCheckSaysSoWhenAskedAndIsSilentOtherwise) {
    const QString unreachable = WebUpdater::unreachableSentence();
    const QString unverified = WebUpdater::unverifiedSentence();
    EXPECT_EQ(unreachable, QStringLiteral("Couldn't check for updates. Check the internet connection and try again."));
    EXPECT_EQ(unverified, QStringLiteral("Couldn't check for updates. The answer from the update site couldn't be verified."));
    const QString json = QStringLiteral("/update/latest.json");
    const QString sig = QStringLiteral("/update/latest.sig");
    using Serve = std::function<void(WebUpdaterFixture&)>;
    // Signed with the right key, whatever the bytes are.
    auto signedBody = [](const QByteArray& body) { return Serve([body](WebUpdaterFixture& f) { f.publish(body); }); };
    // Changes the release before it is signed, so the signature is right and only the changed
    // value can decide the outcome.
    auto withRelease = [](const std::function<void(QJsonObject&)>& change) {
        return Serve([change](WebUpdaterFixture& f) {
            QJsonObject release = f.release(f.package());
            change(release);
            f.publish(f.manifest(release));
        });
    };
    struct Case {
        const char* name;
        Serve serve;
        QString said;
    };
    // The cases fall into three groups: a file that did not arrive, an answer that arrived but
    // cannot be trusted or read, and a signed answer with nothing to install. The manifest past
    // its limit has 70 * 1024 = 71680 characters of notes; its signature is right, so its size
    // alone gets it refused.
    const Case cases[] = {
        {"no manifest (404)", [&](WebUpdaterFixture& f) { f.server.answer(json, "{}", 404); }, unreachable},
        {"server error", [&](WebUpdaterFixture& f) { f.server.answer(json, "oops", 500); }, unreachable},
        {"connection cut", [&](WebUpdaterFixture& f) { f.server.drop(json); }, unreachable},
        {"no signature", [&](WebUpdaterFixture& f) {
             f.publish(f.manifest(f.release(f.package())));
             // Comes after publish(), which serves both files; in the other order the signature
             // would be back.
             f.server.remove(sig);
         }, unreachable},
        {"signature connection cut", [&](WebUpdaterFixture& f) {
             f.publish(f.manifest(f.release(f.package())));
             f.server.drop(sig);
         }, unreachable},
        {"signature of another key", [&](WebUpdaterFixture& f) {
             const QByteArray manifest = f.manifest(f.release(f.package()));
             f.server.answer(json, manifest);
             f.server.answer(sig, test::UpdateKeys().sign(manifest).toLatin1());
         }, unverified},
        {"signature not hex", [&](WebUpdaterFixture& f) {
             f.server.answer(json, f.manifest(f.release(f.package())));
             f.server.answer(sig, "not a signature");
         }, unverified},
        {"manifest changed after signing", [&](WebUpdaterFixture& f) {
             const QByteArray manifest = f.manifest(f.release(f.package()));
             f.publish(manifest);
             // Replaces only the manifest. The signature still covers the indented bytes, so the
             // same content in compact form does not verify.
             f.server.answer(json, QJsonDocument::fromJson(manifest).toJson(QJsonDocument::Compact));
         }, unverified},
        {"signed body not JSON", signedBody("version 2.0"), unverified},
        {"signed body a JSON list", signedBody("[1, 2]"), unverified},
        {"signed release that cannot be read", withRelease([](QJsonObject& r) { r.insert(QStringLiteral("size"), QStringLiteral("big")); }), unverified},
        {"manifest past its limit", withRelease([](QJsonObject& r) { r.insert(QStringLiteral("notes"), QString(70 * 1024, u'n')); }), unverified},
        // Answers the maker signed, which offer nothing to install here.
        {"signed, no release for this system", signedBody("{\"windows\": {}}"), newestText},
        {"signed release on another host", withRelease([](QJsonObject& r) {
             r.insert(QStringLiteral("url"), QStringLiteral("https://example.org/update/Tavimo-2.0.zip"));
         }), newestText},
        {"signed release not newer", withRelease([](QJsonObject& r) { r.insert(QStringLiteral("build"), 10); }), newestText},
    };
    for (const Case& c : cases) {
        WebUpdaterFixture f;
        c.serve(f);
        f.updater->check(true);
        ASSERT_TRUE(f.idle()) << c.name;
        EXPECT_EQ(f.updater->status(), c.said) << c.name;
        EXPECT_FALSE(f.updater->available()) << c.name;
        // The requests for the two small files make up the total, so no package was asked for.
        EXPECT_EQ(f.server.requestCount(), f.server.countTo(json) + f.server.countTo(sig)) << c.name << ": nothing downloaded";

        // The same answer to an automatic check shows nothing, and the check still counts.
        WebUpdaterFixture quiet;
        // A separate fixture, since the manual check above has already left a status and a stored
        // time in the first one.
        c.serve(quiet);
        // Goes through the one-minute timer and not check(false), so the decision that a check is
        // due is part of the test.
        EXPECT_EQ(quiet.fire(60), 1);
        ASSERT_TRUE(quiet.idle()) << c.name;
        EXPECT_GE(quiet.server.countTo(json), 1) << c.name << ": the check ran";
        EXPECT_EQ(quiet.updater->status(), std::nullopt) << c.name;
        EXPECT_EQ(storedCheck(quiet.defaults), qint64(toReferenceSeconds(quiet.clock.now()))) << c.name;
    }
}

TEST(WebUpdater, OnlyANewerBuildIsInstalled) {
    WebUpdaterFixture f;
    // A real package is served, so an updater that went by the version would have something to
    // download.
    const WebUpdaterFixture::Package p = f.package();
    for (const auto& [build, version] : {std::pair<QJsonValue, QString>{QJsonValue(10), QStringLiteral("9.9")},
                                         {QJsonValue(QJsonValue::Undefined), QStringLiteral("9.9")}}) {
        // Version 9.9 looks newer than 1.0, but the build decides: 10 is not above the running 10,
        // and a missing build counts as 0.
        QJsonObject release = f.release(p, version);
        if (build.isUndefined()) release.remove(QStringLiteral("build"));
        else release.insert(QStringLiteral("build"), build);
        f.publish(f.manifest(release));
        f.updater->check(true);
        ASSERT_TRUE(f.idle());
        EXPECT_EQ(f.updater->status(), newestText);
        // The server counts by path, so the host is cut from the package's address.
        EXPECT_EQ(f.server.countTo(QUrl(p.url).path()), 0);
    }
}

TEST(WebUpdater, ABusyAppWaitsAndRetriesHourlyWithoutANewCheck) {
    WebUpdaterFixture f;
    const WebUpdaterFixture::Package p = f.package();
    f.publish(f.manifest(f.release(p)));
    f.busy = true;
    f.updater->check(true);
    // Waiting for a busy app does not count as working, which is why the updater is idle here and
    // a further check can start.
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.updater->status(), checkingText);
    // The app is still busy, so this retry ends by holding another one for the next hour.
    EXPECT_EQ(f.fire(3600), 1);
    EXPECT_EQ(f.updater->status(), checkingText);
    // The retry uses the release already found and does not fetch the manifest again.
    EXPECT_EQ(f.server.countTo(QStringLiteral("/update/latest.json")), 1);

    // A manual check meanwhile finds the same release: two retries are now pending.
    f.updater->check(true);
    ASSERT_TRUE(f.idle());
    f.busy = false;
    // Both retries run in this call. The first starts the install, and the second has to notice
    // that and do nothing.
    EXPECT_EQ(f.fire(3600), 2);
    // Read before waiting, while the download is still under way; a finished install clears the
    // status.
    EXPECT_EQ(f.updater->status(), QStringLiteral("Downloading Tavimo+ 2.0…"));
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.server.countTo(QUrl(p.url).path()), 1) << "only one install of the release runs";
    EXPECT_EQ(f.relaunched, QStringList{f.running});
}

TEST(WebUpdater, SuccessfulInstallSwapsKeepsABackupAndRelaunches) {
    WebUpdaterFixture f;
    const WebUpdaterFixture::Package p = f.package();
    QJsonObject release = f.release(p);
    // The package's digest is computed in lower case, so this install succeeds only if the
    // comparison ignores case.
    release.insert(QStringLiteral("sha256"), p.sha256.toUpper());
    f.publish(f.manifest(release));
    f.updater->check(true);
    ASSERT_TRUE(f.idle());

    EXPECT_EQ(f.updater->status(), std::nullopt);
    // The next start reads this to tell a first run after a web install from a first run ever.
    EXPECT_EQ(f.defaults.string(QStringLiteral("webUpdateInstalled")), QStringLiteral("2.0"));
    EXPECT_EQ(f.notices.posted, (std::vector<test::FakeLocalNotifications::Notice>{
                                    {QStringLiteral("web-update"), QStringLiteral("Tavimo+ updated to 2.0"),
                                     QStringLiteral("It reopens by itself in a moment.")}}));
    // The new copy is started from the path of the old one, and once only.
    EXPECT_EQ(f.relaunched, QStringList{f.running});
    EXPECT_EQ(AppBundle(f.running).buildNumber(), 20);
    // Verified again in its final place, so a file lost or changed while unpacking or moving would
    // show.
    EXPECT_TRUE(LinuxCodeSigning(f.treeKeys.publicHex).verifyStrict(f.running));
    // The backup folder is named after the version being installed, but holds the copy it
    // replaced, here build 10.
    EXPECT_EQ(AppBundle(f.backups + QStringLiteral("/before_update_2.0/Tavimo+.app")).buildNumber(), 10);
    // The working folder is gone.
    EXPECT_TRUE(QDir(f.dir.file(QStringLiteral("tmp"))).isEmpty());
}

TEST(WebUpdater, EachFailurePointEndsInItsSentenceAndLeavesTheRunningCopy) {
    using Change = std::function<void(WebUpdaterFixture&, QJsonObject& release)>;
    const QString download = WebUpdater::downloadSentence(QStringLiteral("2.0"));
    const QString manual = WebUpdater::manualSentence(QStringLiteral("2.0"));
    const QString signature = WebUpdater::signatureSentence(QStringLiteral("2.0"));
    const QString replacement = WebUpdater::replacementSentence(QStringLiteral("2.0"));
    // Serves another body at the release's address and makes size and digest fit it. "PK but not
    // really a zip" therefore passes the download checks and fails only when it is opened.
    auto serveInstead = [](const QByteArray& body, int status = 200) {
        return Change([body, status](WebUpdaterFixture& f, QJsonObject& r) {
            f.server.answer(QUrl(r.value(QStringLiteral("url")).toString()).path(), body, status);
            r.insert(QStringLiteral("size"), body.size());
            r.insert(QStringLiteral("sha256"), sha256Hex(body));
        });
    };
    // Builds a second package and points the release at it. release() still lists build 20, so a
    // tree built as "19" is properly signed but does not match its manifest.
    auto packageWith = [](const std::function<void(const QString&)>& change, const QString& team = QStringLiteral("TESTTEAM01"),
                          const QByteArray& build = "20") {
        return Change([=](WebUpdaterFixture& f, QJsonObject& r) { r = f.release(f.package("2.0", build, change, team)); });
    };
    // The rows follow the order of an install, and the sentence shows how far it got: size and
    // digest first, then opening the package, the tree's signature and team, its build against the
    // manifest, the backup, and the move into place. Size is tried one byte off in both
    // directions, so a body that is cut short and one that runs on are both caught.
    const std::pair<const char*, std::pair<Change, QString>> cases[] = {
        {"package missing", {serveInstead("gone", 404), download}},
        {"body longer than its size", {[](WebUpdaterFixture&, QJsonObject& r) {
             r.insert(QStringLiteral("size"), r.value(QStringLiteral("size")).toInteger() - 1);
         }, download}},
        {"body shorter than its size", {[](WebUpdaterFixture&, QJsonObject& r) {
             r.insert(QStringLiteral("size"), r.value(QStringLiteral("size")).toInteger() + 1);
         }, download}},
        {"another digest", {[](WebUpdaterFixture&, QJsonObject& r) { r.insert(QStringLiteral("sha256"), QString(64, u'0')); }, download}},
        {"not a zip", {serveInstead("PK but not really a zip"), manual}},
        {"no app inside", {[serveInstead](WebUpdaterFixture& f, QJsonObject& r) {
             const QString zip = f.dir.file(QStringLiteral("noapp.zip"));
             test::writeZip(zip, {{"Tavimo+/bin/tavimo", "x"}});
             QFile file(zip);
             file.open(QIODevice::ReadOnly);
             serveInstead(file.readAll())(f, r);
         }, manual}},
        {"an extra file", {packageWith([](const QString& t) { test::TempDir::writeTo(t + "/bin/extra", "x"); }), signature}},
        {"a changed file", {packageWith([](const QString& t) { test::TempDir::writeTo(t + "/lib/libtavimo.so.1", "changed"); }), signature}},
        {"unsigned", {packageWith([](const QString& t) { QDir(t + "/_CodeSignature").removeRecursively(); }), signature}},
        {"another team", {packageWith({}, QStringLiteral("OTHERTEAM1")), signature}},
        {"a team that only begins alike", {packageWith({}, QStringLiteral("TESTTEAM01X")), signature}},
        {"a mismatched build", {packageWith({}, QStringLiteral("TESTTEAM01"), "19"), download}},
        {"backup cannot be made", {[](WebUpdaterFixture& f, QJsonObject&) { f.files.failMovesFrom = f.running; }, replacement}},
        {"new copy cannot move in", {[](WebUpdaterFixture& f, QJsonObject&) { f.files.failMovesTo = f.running; }, manual}},
    };
    for (const auto& [name, change] : cases) {
        WebUpdaterFixture f;
        // Taken before anything runs, so a copy that was moved aside and put back has to have the
        // same files and bytes.
        const QByteArray before = treeContents(f.running);
        QJsonObject release = f.release(f.package());
        // Runs after the package is served and before the manifest is signed. The manifest is thus
        // genuine in each case, and the failure comes from the install and not from the check.
        change.first(f, release);
        f.publish(f.manifest(release));
        f.updater->check(true);
        ASSERT_TRUE(f.idle()) << name;
        EXPECT_EQ(f.updater->status(), change.second) << name;
        // The offer has to outlive the failure, because the download page takes its address from
        // it.
        ASSERT_TRUE(f.updater->available()) << name;
        EXPECT_EQ(f.updater->available()->url, release.value(QStringLiteral("url")).toString()) << name;
        EXPECT_EQ(treeContents(f.running), before) << name;
        EXPECT_TRUE(f.relaunched.isEmpty()) << name;
        EXPECT_TRUE(f.notices.posted.empty()) << name;
        // Must stay unset, or the next start could take the failed install for a finished one.
        EXPECT_EQ(f.defaults.string(QStringLiteral("webUpdateInstalled")), std::nullopt) << name;
        EXPECT_TRUE(QDir(f.dir.file(QStringLiteral("tmp"))).isEmpty()) << name;

        // "Download" opens the release's address.
        f.updater->openDownloadPage();
        EXPECT_EQ(f.opened, QList<QUrl>{QUrl(release.value(QStringLiteral("url")).toString())}) << name;
    }
}

TEST(WebUpdater, ACopyNotRunFromATreeCannotReplaceItself) {
    WebUpdaterFixture f;
    // A bundle without a tree has build number 0, so build 20 counts as newer and the update gets
    // as far as the replacement, where there is no tree to swap.
    const AppBundle inPlace{QString()};
    f.updater = f.make(&inPlace);
    f.publish(f.manifest(f.release(f.package())));
    f.updater->check(true);
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.updater->status(), WebUpdater::replacementSentence(QStringLiteral("2.0")));
}

TEST(WebUpdater, DownloadPageWithoutAnOfferIsTheSite) {
    WebUpdaterFixture f;
    f.updater->openDownloadPage();
    // With no release found, the address falls back to the server's base.
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl(f.server.base())});
}

TEST(WebUpdater, WhatsNewDecisionTable) {
    // Notes are fetched when the last run was another version, or when there was no last run and
    // the web install recorded is the running version. They are shown only if the manifest lists
    // the running version and some text is left after trimming.
    struct Case {
        const char* name;
        std::optional<QString> lastRun;
        std::optional<QString> installed;
        QString listed;
        QString notes;
        bool fetches;
        bool shown;
    };
    const Case cases[] = {
        {"after an update", QStringLiteral("0.9"), std::nullopt, QStringLiteral("1.0"), QStringLiteral("Faster."), true, true},
        {"a version change however installed", QStringLiteral("1.1"), std::nullopt, QStringLiteral("1.0"), QStringLiteral("Faster."), true, true},
        {"no change", QStringLiteral("1.0"), QStringLiteral("1.0"), QStringLiteral("1.0"), QStringLiteral("Faster."), false, false},
        {"first start after a web install", std::nullopt, QStringLiteral("1.0"), QStringLiteral("1.0"), QStringLiteral("Faster."), true, true},
        {"first start ever", std::nullopt, std::nullopt, QStringLiteral("1.0"), QStringLiteral("Faster."), false, false},
        {"first start, another version installed", std::nullopt, QStringLiteral("0.9"), QStringLiteral("1.0"), QStringLiteral("Faster."), false, false},
        {"manifest lists another version", QStringLiteral("0.9"), std::nullopt, QStringLiteral("1.1"), QStringLiteral("Faster."), true, false},
        {"notes only white space", QStringLiteral("0.9"), std::nullopt, QStringLiteral("1.0"), QStringLiteral(" \n\t"), true, false},
    };
    for (const Case& c : cases) {
        WebUpdaterFixture f;
        // The fixture's own updater has stored its start already.
        f.defaults.remove(QStringLiteral("lastRunVersion"));
        // Both settings have to be in place before the second updater is made, as it reads them
        // when it starts.
        if (c.lastRun) f.defaults.setString(QStringLiteral("lastRunVersion"), *c.lastRun);
        if (c.installed) f.defaults.setString(QStringLiteral("webUpdateInstalled"), *c.installed);
        QJsonObject release = f.release(f.package("1.0", "10"), c.listed, 10);
        // The added line breaks must not reach the alert, which is expected as "1.0:Faster."
        // without them.
        release.insert(QStringLiteral("notes"), QStringLiteral("\n") + c.notes + QStringLiteral("\n"));
        f.publish(f.manifest(release));
        QStringList alerts;
        f.updater = f.make();
        // Connecting after the start misses nothing, because the alert waits for a held timer that
        // only the test fires.
        QObject::connect(f.updater.get(), &WebUpdater::whatsNewReady,
                         [&](const QString& version, const QString& notes) { alerts << version + u':' + notes; });
        // The running version is stored at once, whether or not notes are fetched, so the same
        // change is not announced at the next start.
        EXPECT_EQ(f.defaults.string(QStringLiteral("lastRunVersion")), QStringLiteral("1.0")) << c.name;
        // The count covers both updaters. The fixture's own one found no earlier run and no web
        // install, so it started no task, and the regular checks are still held by their timers.
        EXPECT_EQ(f.tasksStarted > 0, c.fetches) << c.name;
        ASSERT_TRUE(f.settled()) << c.name;
        // The alert comes 3 s after the notes arrived.
        EXPECT_TRUE(alerts.isEmpty()) << c.name;
        // The result is not checked, because the cases without notes to show may hold no such
        // timer.
        f.fire(3);
        EXPECT_EQ(alerts, c.shown ? QStringList{QStringLiteral("1.0:Faster.")} : QStringList()) << c.name;
    }
}
