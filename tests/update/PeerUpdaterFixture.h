/*
 * Supplies what Updater tests need: signed install trees, mounted volumes, drop folders with a
 * signed manifest and archive, and updaters wired to them. A test lays out the files, calls make()
 * for an updater, then inspects the folders or `relaunched`. Updaters from one fixture share its
 * defaults, clock, volumes and queues by pointer or captured `this`, so the fixture has to outlive
 * them.
 */
#pragma once

#include "platform/Defaults.h"
#include "platform/linux/LibarchiveZipArchiver.h"
#include "platform/linux/LinuxCodeSigning.h"
#include "support/FakeBundleFiles.h"
#include "support/FakeClock.h"
#include "support/HeldTimers.h"
#include "support/FakePeerVolumes.h"
#include "support/TempDir.h"
#include "support/TreeFixture.h"
#include "update/AppBundle.h"
#include "update/Updater.h"

#include <QDir>
#include <QFile>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tavimo::test {

// Peer updaters over real files in a scratch folder: volumes are folders there, the
// maker's peer key and tree key are made for the test, and the queues run at once
// unless the test holds them.
struct PeerUpdaterFixture : HeldTimers {

    TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    FakeClock clock;
    UpdateKeys peerKeys;
    UpdateKeys treeKeys;
    // Knows only the tree key. Peer manifests are checked against peerKeys, so a test can get one
    // signature wrong and keep the other right.
    LinuxCodeSigning signing{treeKeys.publicHex};
    LibarchiveZipArchiver archiver;
    FakeBundleFiles files;
    FakePeerVolumes volumes;
    QString backups = dir.file(QStringLiteral("Application Support/Tavimo"));
    QStringList relaunched;
    bool busy = false;
    // Parks the work of the two run queues only; timers go through HeldTimers.
    bool hold = false;
    std::deque<std::function<void()>> held;

    PeerUpdaterFixture() { QDir().mkpath(dir.file(QStringLiteral("tmp"))); }

    // A signed install tree of this version and build under `relative`.
    QString tree(const QString& relative, const QByteArray& version, const QByteArray& build, bool isPublic = false,
                 bool sign = true) {
        const QString path = makeTree(dir.file(relative), version, build);
        QFile info(path + QStringLiteral("/Info.json"));
        if (info.open(QIODevice::WriteOnly | QIODevice::Truncate))
            info.write("{\"CFBundleShortVersionString\": \"" + version + "\", \"CFBundleVersion\": \"" + build +
                       "\", \"TavimoPublicBuild\": " + (isPublic ? "true" : "false") + "}\n");
        info.close();
        // Signing comes last so that it sees the final Info.json; rewriting that file afterwards
        // would leave the signature describing the old one.
        if (sign) signTree(path, treeKeys, treeIdentity(QStringLiteral("TESTTEAM01"), QString::fromLatin1(version), QString::fromLatin1(build)));
        return path;
    }

    // A volume folder listed as mounted.
    QString volume(const QString& name) {
        const QString path = dir.file(QStringLiteral("media/") + name);
        QDir().mkpath(path);
        volumes.points << path;
        return path;
    }
    static QString marker(const QString& folder) {
        const QString path = folder + QStringLiteral("/.ostrel_index");
        QDir().mkpath(path);
        return path;
    }

    // Returns an updater that is already started. It keeps a pointer to `bundle`, which has to
    // live as long as it does. Without `publisher` the key loader yields nothing.
    std::unique_ptr<Updater> make(const AppBundle& bundle, bool publisher) {
        Updater::Services s;
        s.defaults = &defaults;
        s.clock = &clock;
        s.signing = &signing;
        s.archiver = &archiver;
        s.files = &files;
        s.volumes = &volumes;
        s.bundle = &bundle;
        const QByteArray seed = peerKeys.seed;
        s.loadKey = [publisher, seed]() -> std::optional<SigningKey> {
            if (!publisher) return std::nullopt;
            return SigningKey::fromSeed(seed);
        };
        s.relaunch = [this](const QString& app) { relaunched << app; };
        s.queues = Updater::Queues{
            [this](std::function<void()> work) { run(std::move(work)); },
            [this](QObject*, std::function<void()> work) { run(std::move(work)); },
            afterQueue(), everyQueue()};
        s.publicKey = peerKeys.publicHex;
        s.tempFolder = dir.file(QStringLiteral("tmp"));
        s.backupFolder = backups;
        auto made = std::make_unique<Updater>(std::move(s));
        made->start([this] { return busy; });
        return made;
    }

    void run(std::function<void()> work) {
        if (hold) held.push_back(std::move(work));
        else work();
    }
    void release() {
        // Cleared first, so work queued by the released work runs at once and doesn't join the
        // queue again.
        hold = false;
        while (!held.empty()) {
            auto work = std::move(held.front());
            // Taken off before it runs, so the queue is consistent if the work itself touches it.
            held.pop_front();
            work();
        }
    }

    // Writes a signed manifest (and, unless `archive` is empty, its archive) into the
    // drop folder of `marker`.
    QString drop(const QString& markerPath, const Updater::Manifest& m, const QByteArray& archive = {}) {
        const QString d = markerPath + QStringLiteral("/tavimo_updates");
        QDir().mkpath(d);
        // Encoded once, so the signature covers exactly the bytes in latest.json. The names are
        // fixed, so a second drop replaces the first.
        const QByteArray bytes = Updater::encodeManifest(m);
        TempDir::writeTo(d + QStringLiteral("/latest.json"), bytes);
        TempDir::writeTo(d + QStringLiteral("/latest.sig"), peerKeys.sign(bytes).toUtf8());
        // The default argument is a null array and writes no archive; an empty array that isn't
        // null writes a file of zero bytes.
        if (!archive.isNull()) TempDir::writeTo(d + u'/' + m.file, archive);
        return d;
    }
    static Updater::Manifest manifest(qint64 build, const QString& version = QStringLiteral("2.0")) {
        // Build 7 gives the file name Tavimo_2.0_b7.zip. The digest and the size of 1 are fillers,
        // so a test that drops a real archive has to set both.
        return {QStringLiteral("Tavimo"), version, build, QStringLiteral("Tavimo_") + version + QStringLiteral("_b") + QString::number(build) + QStringLiteral(".zip"),
                QString(64, u'a'), 1, QStringLiteral("2026-03-02 10:00")};
    }
};

} // namespace tavimo::test
