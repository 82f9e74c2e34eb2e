/*
 * Feeds SmartGuard made-up process samples and resource figures on a fake clock and checks when it
 * lists a process as a runaway. run() sets what a process uses, check() moves the clock and then
 * lets the guard judge the current samples, and the results are read from the guard's list, the
 * log and the notices. CPU and memory are judged against a baseline per app, which learned()
 * stores before it builds a new guard; disk writes need none. State builds up from check to check,
 * so the number and spacing of the checks are part of each test.
 */
#include "boost/ChangeJournal.h"
#include "boost/GuardFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

constexpr double kRunawayGiB = 1024.0 * 1024.0 * 1024.0;
constexpr double kRunawayMiB = 1024.0 * 1024.0;
constexpr int kCores = 8;
const QString kKey = QString::fromLatin1(SmartGuard::baselineKey);

struct RunawayFixture : GuardFixture {
    // Process ids that checkRunaways() is told to leave alone, such as a boost target. Empty
    // unless a test fills it.
    std::set<std::int32_t> excluded;

    // What the guard knows of `app` when it starts.
    void learned(const QString& app, double cores, double memoryGiB, qint64 samples = 60) {
        // Adds the app to what is already stored, so several apps can be learned one after
        // another. The guard is built anew because it reads the baselines at its start; this also
        // drops its running stretches and its list, so call it before the first check. The default
        // of 60 samples is the least at which the CPU and memory rules judge.
        QJsonObject root = QJsonDocument::fromJson(defaults.data(kKey).value_or("{}")).object();
        root.insert(app, QJsonObject{{"cores", cores}, {"memory", memoryGiB * kRunawayGiB}, {"samples", samples}});
        defaults.setData(kKey, QJsonDocument(root).toJson(QJsonDocument::Compact));
        guard = make();
    }
    // A process using `cores`, holding `memoryGiB` (none: unreadable) and having written `written` bytes.
    void run(std::int32_t pid, const QString& name, double cores, std::optional<double> memoryGiB = std::nullopt,
             std::optional<double> written = std::nullopt) {
        // The old sample is dropped first, so there is one sample per process id however often a
        // test changes the load.
        std::erase_if(processes, [&](const ProcessSample& s) { return s.pid == pid; });
        // The sample holds a percentage of the whole machine: 7 of 8 cores are 87.5.
        processes.push_back({pid, name, cores / kCores * 100, 1});
        // The process source gets an id once. Calling run() again therefore changes the load of
        // the same process, while end() followed by run() gives a new process under the old id.
        if (!source.info(pid)) source.add(pid, "/x/" + name.toUtf8());
        ResourceUsage& u = usage.entries[pid];
        u.footprintBytes = memoryGiB ? std::optional<std::uint64_t>(std::uint64_t(*memoryGiB * kRunawayGiB)) : std::nullopt;
        u.writtenBytes = written ? std::optional<std::uint64_t>(std::uint64_t(*written)) : std::nullopt;
    }
    void end(std::int32_t pid) {
        std::erase_if(processes, [&](const ProcessSample& s) { return s.pid == pid; });
        source.remove(pid);
        usage.entries.erase(pid);
    }
    void check(double after = 5) {
        // The clock moves before the guard looks, so the first check of a test comes 5 s after the
        // start, and checkFor(115) makes 23 checks.
        clock.advance(after);
        guard->checkRunaways(processes, kCores, excluded, clock.now(), logger());
    }
    // Checks every 5 s for `seconds`.
    void checkFor(double seconds) {
        for (double t = 0; t < seconds; t += 5) check();
    }
    QStringList reasons() const {
        QStringList out;
        for (const Runaway& r : guard->runaways()) out << r.reason;
        return out;
    }
    SmartGuard::Baseline baseline(const QString& app) const { return guard->baselines().at(app); }
};

} // namespace

TEST(SmartGuardRunaways, CPUThresholdFollowsTheUsualCores) {
    struct Case {
        double usual, used;
        bool listed;
    };
    // The CPU limit is not one fixed multiple of the usual load. At a usual 2.0 cores it lies
    // above 6.4 and no higher than 6.5; at 0.1 cores it is above 1.4 and no higher than 1.5, so an
    // app that is nearly idle by habit is not listed for a small rise.
    const Case cases[] = {{2.0, 6.5, true}, {2.0, 6.4, false}, {0.1, 1.5, true}, {0.1, 1.4, false}};
    for (const Case& c : cases) {
        RunawayFixture f;
        f.learned("App", c.usual, 0);
        f.run(7, "App", c.used);
        // This check starts the stretch, and the 120 s must pass after it. Hence one check more
        // than two minutes' worth.
        f.check();
        f.checkFor(120);
        EXPECT_EQ(f.guard->runaways().size(), c.listed ? 1u : 0u) << c.usual << " " << c.used;
    }
}

TEST(SmartGuardRunaways, CPUStretchOfTwoMinutesRestartedByOneDip) {
    RunawayFixture f;
    f.learned("App", 2.0, 0);
    f.run(7, "App", 7);
    f.check();          // the stretch begins
    f.checkFor(115);    // 115 s in
    EXPECT_TRUE(f.guard->runaways().empty());
    f.check();          // 120 s
    EXPECT_EQ(f.reasons(), QStringList{"7.0 cores for 2+ min (usually 2.0)."});

    RunawayFixture g;
    g.learned("App", 2.0, 0);
    g.run(7, "App", 7);
    // Twelve checks at 7 cores, then one at 6, which is below the limit for a usual 2.0. The 60 s
    // are lost: the two minutes count from the first high check after the dip.
    g.checkFor(60);
    g.run(7, "App", 6);
    g.check();          // one check below the threshold
    g.run(7, "App", 7);
    g.check();          // a new stretch
    g.checkFor(115);
    EXPECT_TRUE(g.guard->runaways().empty());
    g.check();
    EXPECT_EQ(g.guard->runaways().size(), 1u);
    EXPECT_EQ(g.baseline("App").samples, 61) << "only the check below the threshold was learned";
}

TEST(SmartGuardRunaways, SixtySamplesBeforeTheCPUAndMemoryRulesJudge) {
    // 59: the first check is still learned, so the stretch begins one check later.
    for (const qint64 samples : {59, 60}) {
        RunawayFixture f;
        f.learned("App", 1.0, 0, samples);
        f.run(7, "App", 7);
        int checks = 0;
        // With 60 samples the first check starts the stretch and the 25th comes 24 × 5 = 120 s
        // later. With 59 the first check supplies the missing sample, so the listing comes at the
        // 26th. The limit of 40 ends the loop if the guard lists nothing.
        while (f.guard->runaways().empty() && checks < 40) {
            f.check();
            ++checks;
        }
        EXPECT_EQ(checks, samples == 60 ? 25 : 26) << samples;
    }

    // A new app holding more and more memory is not judged by memory yet.
    RunawayFixture g;
    g.run(7, "New", 0.1, 1.0);
    g.check();
    g.run(7, "New", 0.1, 5.0);
    g.check();
    EXPECT_TRUE(g.reasons().isEmpty());
}

TEST(SmartGuardRunaways, CPUReasonWinsOverMemory) {
    RunawayFixture f;
    f.learned("App", 1.0, 1.0);
    f.run(7, "App", 7, 2.0);
    f.check();
    // Within one check the footprint goes from 2.0 to 3.6, which is over the 3 GB minimum and over
    // 2.5 times the usual 1.0. The CPU stretch is just 5 s old here, so memory is the one reason.
    f.run(7, "App", 7, 3.6);
    f.check();
    EXPECT_EQ(f.reasons(), QStringList{"3.6 GB and growing (+1.6 GB in 10 min, usually 1.0 GB)."});
    // Brings the stretch to exactly 120 s. The entry stays and its text changes to the CPU reason,
    // even though the footprint still meets the memory rule.
    f.checkFor(115);  // two minutes of high CPU: both rules fire
    EXPECT_EQ(f.reasons(), QStringList{"7.0 cores for 2+ min (usually 1.0)."});
}

TEST(SmartGuardRunaways, MemoryMustBeLargeAndGrowing) {
    struct Case {
        double usual, start, end;
        const char* reason;  // none: not listed
    };
    const Case cases[] = {
        {2.0, 3.4, 5.2, "5.2 GB and growing (+1.8 GB in 10 min, usually 2.0 GB)."},
        {2.0, 3.4, 4.9, nullptr},  // below 2.5 × usual
        {2.0, 4.0, 5.4, nullptr},  // grown by only 1.4 GB
        {1.0, 1.4, 3.1, "3.1 GB and growing (+1.7 GB in 10 min, usually 1.0 GB)."},
        {1.0, 1.4, 2.95, nullptr},  // 3 GB at the least
    };
    for (const Case& c : cases) {
        RunawayFixture f;
        f.learned("App", 0.5, c.usual);
        f.run(7, "App", 0.5, c.start);
        f.check();
        f.run(7, "App", 0.5, c.end);
        f.check();
        EXPECT_EQ(f.reasons(), c.reason ? QStringList{c.reason} : QStringList{}) << c.usual << " " << c.end;
    }

    // The window is 600 s: growth counts from the oldest footprint of the last ten minutes.
    RunawayFixture f;
    f.learned("App", 0.5, 1.0);
    f.run(7, "App", 0.5, 1.4);
    f.check();
    f.run(7, "App", 0.5, 2.0);
    f.check(600);  // the first footprint is now 600 s old: it still counts
    // Were the first footprint of 1.4 still counted, the growth would be 1.7 GB and the app would
    // be listed, as in the table above. The edge of the window therefore lies between 600 and 601
    // s.
    f.run(7, "App", 0.5, 3.1);
    f.check(1);  // it is 601 s old and goes; growth from 2.0 is 1.1 GB
    EXPECT_TRUE(f.reasons().isEmpty());

}

TEST(SmartGuardRunaways, WriterListedOnceTwoMinutesOfWritesAreSeen) {
    RunawayFixture f;
    double written = 0;
    f.run(7, "Backup", 0.1, 0.1, written);
    f.check();
    // Each step writes 250 MB in 5 s, a steady 50 MB/s. After the first check come 21 more, the
    // last of them 105 s later.
    for (int t = 5; t < 110; t += 5) {
        written += 50 * kRunawayMiB * 5;
        f.run(7, "Backup", 0.1, 0.1, written);
        f.check();
    }
    EXPECT_TRUE(f.reasons().isEmpty()) << "the oldest write sample is 105 s old";
    written += 50 * kRunawayMiB * 5;
    f.run(7, "Backup", 0.1, 0.1, written);
    // Now the samples span 110 s, and that is enough for the text to speak of two minutes. The
    // rule does not wait for a full 120 s.
    f.check();
    EXPECT_EQ(f.reasons(), QStringList{"Writing 50 MB/s for 2+ min."}) << "no baseline needed";

    // The write counter closed to this app: no disk rule, the rest still judged.
    RunawayFixture g;
    g.run(7, "Backup", 0.1, 0.1);
    // 200 s at 5 s each are 40 checks, and each one adds a sample. An unreadable write counter
    // does not stop the learning.
    g.checkFor(200);
    EXPECT_TRUE(g.reasons().isEmpty());
    EXPECT_EQ(g.baseline("Backup").samples, 40);
}

TEST(SmartGuardRunaways, UsageIsReadAgainOnlyForAProcessThatRanAndTheKeptReadingIsJudged) {
    RunawayFixture f;
    f.run(7, "Idle", 0, 1.0, 100);
    f.run(8, "Busy", 0, 1.0, 100);
    f.run(9, "Unknown", 0, 1.0, 100);  // no CPU time: read at every check
    // CPU time per process id. The guard compares it with the time at its last read and skips the
    // costly read when it has not moved; a process without an entry gives it nothing to compare.
    f.usage.cpuTimes = {{7, 1000}, {8, 1000}};
    f.check();
    // What a read would see now; only Busy ran.
    for (const auto& [pid, name] : {std::pair{7, "Idle"}, {8, "Busy"}, {9, "Unknown"}}) f.run(pid, name, 0, 2.0, 200);
    f.usage.cpuTimes[8] = 2000;
    f.check();
    // Idle was read once, at the first check. Its new footprint of 2.0 stays unseen, yet the old
    // reading is judged again and counted as a second sample.
    EXPECT_EQ(f.usage.readsOf, (std::map<std::int32_t, int>{{7, 1}, {8, 2}, {9, 2}}));
    EXPECT_EQ(f.baseline("Idle").samples, 2) << "judged at every check";
    EXPECT_EQ(f.baseline("Idle").memory, 1.0 * kRunawayGiB) << "from the kept reading";
    EXPECT_EQ(f.baseline("Busy").memory, 1.5 * kRunawayGiB);
    EXPECT_EQ(f.baseline("Unknown").memory, 1.5 * kRunawayGiB);

    f.usage.cpuTimes[7] = 1001;  // a nanosecond is a run
    f.check();
    EXPECT_EQ(f.usage.readsOf[7], 2);
    // The third sample is the first to see 2.0, so the mean is (1 + 1 + 2) / 3, or 1 + 1/3.
    EXPECT_DOUBLE_EQ(f.baseline("Idle").memory, (1.0 + 1.0 / 3) * kRunawayGiB);

    // A writer whose time moves is read at each check and listed as before.
    RunawayFixture g;
    double written = 0;
    // The CPU time goes up by one at each of the 24 checks, so none of them reuses an old reading.
    // From the first to the last they span 115 s, enough for the disk rule.
    for (std::uint64_t t = 1; t <= 24; ++t) {
        g.usage.cpuTimes[7] = t;
        g.run(7, "Backup", 0.1, 0.1, written);
        g.check();
        written += 50 * kRunawayMiB * 5;
    }
    EXPECT_EQ(g.usage.readsOf[7], 24);
    EXPECT_EQ(g.reasons(), QStringList{"Writing 50 MB/s for 2+ min."});
}

TEST(SmartGuardRunaways, BaselineIsTheMeanThenASlowAverageAndRestsDuringAStretch) {
    RunawayFixture f;
    f.run(7, "App", 1.0, 1.0);
    f.check();
    EXPECT_EQ(f.baseline("App"), (SmartGuard::Baseline{1.0, 1.0 * kRunawayGiB, 1})) << "a new app starts at its values";
    f.run(7, "App", 3.0);  // footprint unreadable: memory stays
    f.check();
    // Cores are the mean of 1 and 3. The sample count covers the whole baseline, so it rises to 2
    // even though this check had no footprint to learn from.
    EXPECT_EQ(f.baseline("App"), (SmartGuard::Baseline{2.0, 1.0 * kRunawayGiB, 2}));

    // Ten processes of one app at one check: ten samples.
    for (int pid = 20; pid < 30; ++pid) f.run(pid, "App Helper (Renderer)", 2.0);
    f.check();
    EXPECT_EQ(f.baseline("App").samples, 13);

    RunawayFixture g;
    g.learned("App", 2.0, 1.0);
    g.run(7, "App", 4.0, 2.0);
    g.check();
    const SmartGuard::Baseline b = g.baseline("App");
    // From 60 samples on, a new value moves the baseline by a fiftieth of the difference: 2.0
    // cores and a reading of 4.0 give 2.04. Before that it is a plain mean.
    EXPECT_DOUBLE_EQ(b.cores, 2.0 + 2.0 * 0.02);
    EXPECT_DOUBLE_EQ(b.memory, (1.0 + 1.0 * 0.02) * kRunawayGiB);
    EXPECT_EQ(b.samples, 61);

    // 7 cores are over the limit, so neither cores, memory nor the count may change. Otherwise a
    // runaway would slowly become its own normal.
    g.run(7, "App", 7.0, 2.0);
    g.checkFor(30);
    EXPECT_EQ(g.baseline("App"), b) << "no learning while a CPU stretch runs";
}

TEST(SmartGuardRunaways, ListLogsAndNotifiesOnceAndKeepsItsEntries) {
    RunawayFixture f;
    f.learned("App", 2.0, 0);
    f.run(7, "App", 7);
    f.checkFor(125);
    ASSERT_EQ(f.guard->runaways().size(), 1u);
    const QDateTime since = f.guard->runaways()[0].since;
    EXPECT_EQ(f.guard->runaways()[0], (Runaway{7, "App", "7.0 cores for 2+ min (usually 2.0).", since, false}));
    EXPECT_EQ(f.log, QStringList{"exclamationmark.triangle: App looks stuck: 7.0 cores for 2+ min (usually 2.0)."});
    ASSERT_EQ(f.notices.posted.size(), 1u);
    EXPECT_EQ(f.notices.posted[0].title, "App looks stuck");
    EXPECT_EQ(f.notices.posted[0].body, "7.0 cores for 2+ min (usually 2.0).");

    // Still over the limit, so the same entry is kept and its text follows the current load.
    f.run(7, "App", 7.5);
    f.check();
    EXPECT_EQ(f.reasons(), QStringList{"7.5 cores for 2+ min (usually 2.0)."});
    EXPECT_EQ(f.guard->runaways()[0].since, since) << "a new reason keeps the date";

    // One check below the limit is enough to take the process off the list and end its stretch.
    // That the process was already reported is remembered until it ends, so the later listing is
    // silent.
    f.run(7, "App", 1);
    f.check();
    EXPECT_TRUE(f.guard->runaways().empty()) << "quiet: unlisted";
    f.run(7, "App", 7);
    f.checkFor(125);
    ASSERT_EQ(f.guard->runaways().size(), 1u);
    EXPECT_GT(f.guard->runaways()[0].since, since) << "listed again, with a new date";
    EXPECT_EQ(f.log.size(), 1) << "no second line or notice while the process lives";
    EXPECT_EQ(f.notices.posted.size(), 1u);

    // The boost target is left alone: its entry stays as it is.
    f.excluded = {7};
    f.run(7, "App", 1);
    f.check();
    EXPECT_EQ(f.guard->runaways().size(), 1u);
    f.excluded.clear();

    // Calmed: frozen, even when quiet, until the process ends.
    f.guard->calm(f.guard->runaways()[0]);
    EXPECT_TRUE(f.control.background.count(7));
    f.check();
    ASSERT_EQ(f.guard->runaways().size(), 1u);
    EXPECT_TRUE(f.guard->runaways()[0].calmed);
    // Ending the process also clears the memory that it was calmed and reported, so what runs next
    // under id 7 starts afresh.
    f.end(7);
    f.check();
    EXPECT_TRUE(f.guard->runaways().empty());

    // A new process under the old id is a new one: logged again.
    f.run(7, "App", 7);
    f.checkFor(125);
    EXPECT_EQ(f.log.size(), 2);
}

TEST(SmartGuardRunaways, CalmQuitAndIgnore) {
    RunawayFixture f;
    f.learned("Render", 2.0, 0);
    for (const std::int32_t pid : {7, 8, 9}) f.run(pid, pid == 9 ? "Render Helper" : "Render", 7);
    f.checkFor(125);
    ASSERT_EQ(f.guard->runaways().size(), 3u);

    f.control.refuseBackground = {7};
    f.guard->calm(f.guard->runaways()[0]);
    EXPECT_FALSE(f.guard->runaways()[0].calmed) << "refused: nothing changes";

    // Quit: the app is asked first; without an app, or when it refuses, SIGTERM.
    f.apps.run(7);
    // A process asked to quit leaves the list at once, without waiting for it to end. That is why
    // the next runaways()[0] is process 8.
    f.guard->quit(f.guard->runaways()[0]);
    EXPECT_EQ(f.apps.quitRequests, std::vector<std::int32_t>{7});
    EXPECT_TRUE(f.control.changes.empty());
    f.apps.run(8);
    f.apps.refusesQuit = {8};
    f.guard->quit(f.guard->runaways()[0]);
    EXPECT_EQ(f.control.changes, (std::vector<FakeProcessControl::Change>{{8, FakeProcessControl::Change::terminate, 15}}));
    ASSERT_EQ(f.guard->runaways().size(), 1u);

    // "It's fine" on the helper: every process of the app is skipped for 24 hours.
    f.guard->ignoreToday(f.guard->runaways()[0]);
    EXPECT_TRUE(f.guard->runaways().empty());
    const SmartGuard::Baseline before = f.baseline("Render");
    f.run(10, "Render", 7);
    // Process 7 now runs quietly, and a quiet process would normally be learned. The comparison
    // after the 300 s shows that not even it moves the resting baseline.
    f.run(7, "Render", 1);
    f.checkFor(300);
    EXPECT_TRUE(f.guard->runaways().empty());
    EXPECT_EQ(f.baseline("Render"), before) << "its baseline rests meanwhile";
    // One jump of a day, which together with the 300 s before it passes the 24 hours. The 125 s
    // after it give a new stretch time to complete for 8, 9 and 10; process 7 stays at 1 core and
    // is not listed.
    f.check(86400);
    f.checkFor(125);
    EXPECT_EQ(f.guard->runaways().size(), 3u) << "judged again after a day";
}

TEST(SmartGuardRunaways, BaselinesStoredEveryFiveMinutesAndReadWholeOrNotAtAll) {
    RunawayFixture f;
    f.run(7, "Editor", 0.5, 1.0);
    // Storing needs more than 300 s since the guard's start or the last write, so exactly 300 is
    // too early and 301 writes. The stored count thus jumps from 2 to 4: the check in between is
    // learned but kept in memory.
    f.check(300);
    EXPECT_FALSE(f.defaults.data(kKey)) << "not within 300 s of the guard's start";
    f.check(1);
    ASSERT_TRUE(f.defaults.data(kKey));
    EXPECT_EQ(SmartGuard::decodeBaselines(*f.defaults.data(kKey)),
              (std::map<QString, SmartGuard::Baseline>{{"Editor", {0.5, 1.0 * kRunawayGiB, 2}}}));
    f.check(300);
    EXPECT_EQ(SmartGuard::decodeBaselines(*f.defaults.data(kKey))->at("Editor").samples, 2) << "300 s: not yet";
    f.check(1);
    EXPECT_EQ(SmartGuard::decodeBaselines(*f.defaults.data(kKey))->at("Editor").samples, 4);
    EXPECT_EQ(f.make()->baselines(), f.guard->baselines()) << "read back at the next start";

    // A missing field, text for a number, a fractional count, an array at the top and plain text.
    // In the first one app A is complete, but the broken B makes the whole record invalid, and the
    // guard starts with no baselines at all.
    const QByteArray bad[] = {
        R"({"A":{"cores":1,"memory":2,"samples":3},"B":{"cores":1,"memory":2}})",
        R"({"A":{"cores":"1","memory":2,"samples":3}})",
        R"({"A":{"cores":1,"memory":2,"samples":3.5}})",
        R"([1,2])",
        "not json",
    };
    for (const QByteArray& data : bad) {
        EXPECT_FALSE(SmartGuard::decodeBaselines(data)) << data.constData();
        f.defaults.setData(kKey, data);
        EXPECT_TRUE(f.make()->baselines().empty()) << data.constData();
    }
}

TEST(SmartGuardRunaways, ACalmedProcessIsJournaledUntilQuitAndKeepsItsPriority) {
    RunawayFixture f;
    f.learned("App", 2.0, 0);
    ChangeJournal journal(f.dir.file(QStringLiteral("journal")), QStringLiteral("boot"));
    // Replaces the guard that learned() built with one that has a journal. It must come after
    // learned(), because the new guard reads the stored baseline when it starts.
    f.guard = std::make_unique<SmartGuard>(
        SmartGuard::Services{&f.defaults, &f.clock, &f.source, &f.notices, &f.usage, &f.control, &f.apps, &journal,
                             immediateQueues()});
    f.run(7, "App", 7);
    f.checkFor(125);
    f.guard->calm(f.guard->runaways().at(0));
    ASSERT_TRUE(f.guard->runaways().at(0).calmed);
    EXPECT_EQ(journal.entries().size(), 1u) << "a crash now would give it its priority back";
    // Removes the entry but leaves the process at its lowered priority. With the journal empty,
    // the next start finds nothing to restore.
    f.guard->keepCalmedAtQuit();
    EXPECT_TRUE(journal.entries().empty());
    EXPECT_TRUE(f.control.background.count(7)) << "the user's choice stands after quit";
}
