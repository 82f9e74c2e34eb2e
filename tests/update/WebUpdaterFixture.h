/*
 * Sets up everything a web updater needs inside one temporary folder, so that a test can publish a
 * release, let the updater check and install it, and look at what it did. package() builds, signs
 * and serves a zip, release() describes it, manifest() turns that into bytes and publish() serves
 * them with their signature. The updater's outward actions are recorded in lists and not carried
 * out. Work runs on real background threads, so a test waits with idle() or settled() before it
 * looks at results, while time passes only when the test fires a timer or moves the clock.
 */
#pragma once

#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/linux/LinuxCodeSigning.h"
#include "platform/linux/ZipPackageImage.h"
#include "support/FakeBundleFiles.h"
#include "support/FakeClock.h"
#include "support/HeldTimers.h"
#include "support/FakeUpdateServer.h"
#include "support/FakeLocalNotifications.h"
#include "support/TempDir.h"
#include "support/TreeFixture.h"
#include "support/WaitUntil.h"
#include "support/ZipWriter.h"
#include "update/AppBundle.h"
#include "update/WebUpdater.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tavimo::test {

// A web updater on a running tree of version 1.0 (build 10), talking to a fake update
// server over HTTPS; its timers are held for the test to fire.
struct WebUpdaterFixture : HeldTimers {
    struct Package {
        QString url;
        QString sha256;
        qint64 size;
    };

    TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    FakeClock clock;
    // Two separate key pairs: one signs the manifest, the other signs the app tree inside the
    // package.
    UpdateKeys manifestKeys;
    UpdateKeys treeKeys;
    LinuxCodeSigning signing{treeKeys.publicHex};
    ZipPackageImage image;
    FakeBundleFiles files;
    FakeLocalNotifications notices;
    FakeUpdateServer server;
    QString running = makeTree(dir.file(QStringLiteral("Apps/Tavimo+.app")), "1.0", "10");
    AppBundle bundle{running};
    QString backups = dir.file(QStringLiteral("Application Support/Tavimo"));
    QStringList relaunched;
    QList<QUrl> opened;
    bool busy = false;
    int packages = 0;
    std::atomic<int> tasksStarted = 0;
    std::atomic<int> tasksDone = 0;
    // Has to stay the last member: make() uses the ones above, which are initialised in the order
    // they are declared. They are also destroyed in reverse, so the updater goes before the
    // services it points to.
    std::unique_ptr<WebUpdater> updater = make();

    std::unique_ptr<WebUpdater> make(const AppBundle* runningBundle = nullptr) {
        WebUpdater::Services s;
        s.defaults = &defaults;
        s.clock = &clock;
        s.signing = &signing;
        s.image = &image;
        s.files = &files;
        s.notifications = &notices;
        s.bundle = runningBundle ? runningBundle : &bundle;
        s.openURL = [this](const QUrl& url) { opened << url; };
        s.relaunch = [this](const QString& app) { relaunched << app; };
        s.queues = WebUpdater::Queues{
            [this](std::function<void()> work) {
                // Counted before the work is handed over, so a task cannot finish without having
                // been counted as started.
                ++tasksStarted;
                dispatch::background([this, work = std::move(work)] {
                    work();
                    ++tasksDone;
                });
            },
            &dispatch::onMain,
            afterQueue(), everyQueue()};
        s.server = server.base();
        s.publicKey = manifestKeys.publicHex;
        s.team = QStringLiteral("TESTTEAM01");
        s.trusted = {server.certificate()};
        s.tempFolder = dir.file(QStringLiteral("tmp"));
        s.backupFolder = backups;
        QDir().mkpath(s.tempFolder);
        auto made = std::make_unique<WebUpdater>(std::move(s));
        // The updater is already started when make() returns, so its first timers are held by
        // then. The busy flag is read at each call, which lets a test change it later.
        made->start([this] { return busy; });
        return made;
    }


    QByteArray manifest(const QJsonObject& mac) const {
        return QJsonDocument(QJsonObject{{QStringLiteral("mac"), mac}}).toJson(QJsonDocument::Indented);
    }
    void publish(const QByteArray& manifest) {
        server.answer(QStringLiteral("/update/latest.json"), manifest);
        // Signs exactly the bytes that are served, so a manifest has to be turned into bytes once
        // and passed on unchanged.
        server.answer(QStringLiteral("/update/latest.sig"), manifestKeys.sign(manifest).toLatin1() + '\n');
    }
    QJsonObject release(const Package& p, const QString& version = QStringLiteral("2.0"), qint64 build = 20) const {
        return {{QStringLiteral("version"), version}, {QStringLiteral("build"), build}, {QStringLiteral("url"), p.url},
                {QStringLiteral("sha256"), p.sha256}, {QStringLiteral("size"), p.size},
                {QStringLiteral("notes"), QStringLiteral("Faster boosts.")}};
    }

    // A signed tree of `version` and `build` zipped and served; `change` alters the
    // tree after signing, `team` is the team it is signed for.
    Package package(const QByteArray& version = "2.0", const QByteArray& build = "20",
                    const std::function<void(const QString& tree)>& change = {},
                    const QString& team = QStringLiteral("TESTTEAM01")) {
        // The counter gives each package its own folder and address, so two of the same version do
        // not overwrite each other: the first 2.0 is served as Tavimo-2.0-1.zip.
        const QString folder = dir.file(QStringLiteral("pkg%1").arg(++packages));
        const QString tree = makeTree(folder + QStringLiteral("/Tavimo+.app"), version, build);
        signTree(tree, treeKeys, treeIdentity(team, QString::fromLatin1(version), QString::fromLatin1(build)));
        if (change) change(tree);
        const QString zip = folder + QStringLiteral("/package.zip");
        zipFolder(tree, zip);
        QFile f(zip);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        const QString path = QStringLiteral("/update/Tavimo-%1-%2.zip").arg(QString::fromLatin1(version)).arg(packages);
        server.answer(path, bytes);
        // The server's base ends in a slash, so the leading one of the path is dropped. Digest and
        // size are taken from the very bytes served.
        return {server.base() + path.mid(1), sha256Hex(bytes), bytes.size()};
    }

    bool idle() { return waitUntil([this] { return !updater->working(); }); }
    // Every background task has ended and handed its result to the main thread.
    bool settled() {
        // Equal counts mean the work has returned, but what it posted to the main thread may still
        // be queued; processEvents runs that.
        const bool done = waitUntil([this] { return tasksDone == tasksStarted; });
        QCoreApplication::processEvents();
        return done;
    }
};

} // namespace tavimo::test
