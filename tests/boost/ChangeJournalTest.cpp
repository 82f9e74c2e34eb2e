#include "boost/AIOptimizer.h"
#include "boost/ChangeJournal.h"
#include "boost/LeftChanges.h"
#include "boost/ProcessChanges.h"
#include "support/FakeProcessControl.h"
#include "support/FakeProcessSource.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/WarningCatcher.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tavimo;
using tavimo::test::FakeProcessControl;
using tavimo::test::FakeProcessSource;
using tavimo::test::TempDir;
using tavimo::test::WarningCatcher;
using Kind = ProcessChange::Kind;

namespace {

const QString kBoot = QStringLiteral("8c5c1f5e-0f5b-4a8e-9a34-0c1d2e3f4a5b");

ProcessChange entry(std::int32_t pid, std::uint64_t start, Kind kind) {
    ProcessChange e;
    e.pid = pid;
    e.startTime = start;
    e.kind = kind;
    return e;
}

} // namespace

TEST(ChangeJournal, KeepsEveryKindAcrossRunsAndOnlyThisBoot) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Tavimo/process-changes.json"));
    ChangeJournal journal(path, kBoot);
    ProcessChange nice = entry(10, 1234567890123ull, Kind::nice);
    nice.earlierNice = 5;
    ProcessChange background = entry(11, 7, Kind::background);
    background.background = {BackgroundChange::Way::ownScope, QStringLiteral("tavimo-held-11.scope"),
                             QStringLiteral("vte-spawn-1.scope"), UINT64_MAX};
    journal.add(nice);
    journal.add(background);
    journal.add(entry(12, 8, Kind::stopped));
    ProcessChange again = nice;
    again.earlierNice = -20;  // a second change keeps the first earlier value
    journal.add(again);

    ChangeJournal next(path, kBoot);
    const ChangeJournal::Left left = next.readLeft();
    EXPECT_TRUE(left.readable);
    EXPECT_EQ(left.entries, (std::vector<ProcessChange>{nice, background, entry(12, 8, Kind::stopped)}));

    EXPECT_TRUE(ChangeJournal(path, QStringLiteral("another boot")).readLeft().entries.empty());

    journal.remove(10, 1234567890123ull, Kind::nice);
    journal.remove(11, 7, Kind::background);
    journal.remove(12, 9, Kind::stopped);  // another process with that id: nothing
    EXPECT_EQ(next.readLeft().entries, (std::vector<ProcessChange>{entry(12, 8, Kind::stopped)}));
    journal.remove(12, 8, Kind::stopped);
    EXPECT_FALSE(QFile::exists(path)) << "nothing standing, no file";
}

TEST(ChangeJournal, TornOrGarbageFilesAreUnreadable) {
    const QByteArray whole = ChangeJournal::encode({entry(10, 1, Kind::stopped)}, kBoot);
    for (const QByteArray& bytes : {whole.left(whole.size() / 2), QByteArray("\0\0\0", 3), QByteArray("[]"),
                                    QByteArray(R"({"boot":"x","changes":[{"pid":-4,"start":"1","kind":"nice"}]})"),
                                    QByteArray(R"({"boot":"x","changes":[{"pid":4,"start":"1","kind":"frozen"}]})")}) {
        EXPECT_FALSE(ChangeJournal::decode(bytes, QStringLiteral("x"))) << bytes.constData();
    }
}

// The journal left by a run that was killed: the next launch undoes what still
// stands, leaves ids that now name other processes alone, and keeps what needs the password.
TEST(LeftChanges, UndoneAtTheNextLaunch) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("process-changes.json"));
    FakeProcessSource source;
    for (std::int32_t pid : {20, 21, 22, 23}) source.add(pid, "/x/p");
    ProcessChange background = entry(20, 1, Kind::background);
    background.background = {BackgroundChange::Way::unitWeight, QStringLiteral("app-x.scope"), QString(), 100};
    ProcessChange lowered = entry(21, 1, Kind::nice);
    ProcessChange boosted = entry(22, 1, Kind::nice);  // another user's, at -20
    ProcessChange reused = entry(23, 99, Kind::background);
    ProcessChange gone = entry(24, 1, Kind::nice);
    {
        ChangeJournal killedRun(path, kBoot);
        for (const ProcessChange& e : {background, lowered, boosted, reused, gone}) killedRun.add(e);
    }  // no undo: the run ended without its quit work

    FakeProcessControl control;
    control.undoAlwaysWorks = true;
    control.alive = {20, 21, 22, 23};
    control.refuseNice = {22};
    ChangeJournal journal(path, kBoot);
    const LeftChanges left = LeftChanges::undo(journal, control, source);

    EXPECT_EQ(left.undone, 2);
    EXPECT_EQ(left.needPassword, std::vector<ProcessChange>{boosted});
    EXPECT_FALSE(left.unreadable);
    using C = FakeProcessControl::Change;
    EXPECT_EQ(control.changes, (std::vector<C>{{20, C::background, 0}, {21, C::nice, 0}}));
    EXPECT_EQ(control.undone, std::vector<BackgroundChange>{background.background});
    // The process held back before has gone: only what was made for it is cleared, and
    // then every group no entry holds.
    EXPECT_EQ(control.forgotten, std::vector<BackgroundChange>{reused.background});
    EXPECT_EQ(control.sweeps, std::vector<std::vector<BackgroundChange>>{{}});
    // Only what needs the password stays written down.
    EXPECT_EQ(ChangeJournal(path, kBoot).readLeft().entries, std::vector<ProcessChange>{boosted});
}

// A journal whose process held inside another's group or scope names that group or
// scope as its origin (as earlier runs wrote it): it goes back where the other came
// from, at the other's earlier weight.
TEST(LeftChanges, OneHeldInsideAnothersGoesWhereThatOneCameFrom) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("process-changes.json"));
    FakeProcessSource source;
    for (std::int32_t pid : {30, 31, 40, 41}) source.add(pid, "/x/p");
    using Way = BackgroundChange::Way;
    ProcessChange group = entry(30, 1, Kind::background);
    group.background = {Way::ownGroup, QStringLiteral("/cg/tavimo-held-30"), QStringLiteral("/cg/box"), UINT64_MAX};
    ProcessChange inGroup = entry(31, 1, Kind::background);
    inGroup.background = {Way::ownGroup, QStringLiteral("/cg/tavimo-held-31"), QStringLiteral("/cg/tavimo-held-30"), UINT64_MAX};
    ProcessChange scope = entry(40, 1, Kind::background);
    scope.background = {Way::ownScope, QStringLiteral("tavimo-held-40.scope"), QStringLiteral("vte-spawn-1.scope"), 200};
    ProcessChange inScope = entry(41, 1, Kind::background);
    inScope.background = {Way::ownScope, QStringLiteral("tavimo-held-41.scope"), QStringLiteral("tavimo-held-40.scope"), 1};
    {
        ChangeJournal killedRun(path, kBoot);
        for (const ProcessChange& e : {group, inGroup, scope, inScope}) killedRun.add(e);
    }

    FakeProcessControl control;
    control.undoAlwaysWorks = true;
    ChangeJournal journal(path, kBoot);
    EXPECT_EQ(LeftChanges::undo(journal, control, source).undone, 4);
    EXPECT_EQ(control.undone,
              (std::vector<BackgroundChange>{
                  group.background,
                  {Way::ownGroup, QStringLiteral("/cg/tavimo-held-31"), QStringLiteral("/cg/box"), UINT64_MAX},
                  scope.background,
                  {Way::ownScope, QStringLiteral("tavimo-held-41.scope"), QStringLiteral("vte-spawn-1.scope"), 200}}));
}

TEST(LeftChanges, TornJournalIsIgnoredWithALogLine) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("process-changes.json"), QByteArray(R"({"boot":"8c5c1f5e-0f5b-4a8e-9a34-0c1d2e3f4a5b","changes":[{"pid":20,"st)"));
    FakeProcessSource source;
    FakeProcessControl control;
    ChangeJournal journal(path, kBoot);
    WarningCatcher warnings;
    const LeftChanges left = LeftChanges::undo(journal, control, source);
    EXPECT_TRUE(left.unreadable);
    EXPECT_EQ(left.undone, 0);
    EXPECT_TRUE(control.changes.empty());
    ASSERT_EQ(WarningCatcher::caught().size(), 1);
    EXPECT_TRUE(WarningCatcher::caught()[0].contains(QLatin1String("cannot be read")));
    EXPECT_FALSE(QFile::exists(path));
}

// Every change is on file before it is made, and gone from it once undone.
TEST(ProcessChanges, JournalIsWrittenBeforeEachChange) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("process-changes.json"));
    ChangeJournal journal(path, kBoot);
    FakeProcessSource source;
    source.add(30, "/x/busy");
    FakeProcessControl control;
    control.alive = {30};
    std::vector<std::vector<ProcessChange>> onFileAtChange;
    control.beforeChange = [&] { onFileAtChange.push_back(ChangeJournal(path, kBoot).readLeft().entries); };
    ProcessChanges changes(control, source, &journal);

    ASSERT_TRUE(changes.setBackground(30, true));
    ASSERT_TRUE(changes.setNice(30, 10));
    ASSERT_EQ(onFileAtChange.size(), 2u);
    EXPECT_EQ(onFileAtChange[0].size(), 1u);
    EXPECT_EQ(onFileAtChange[0][0].kind, Kind::background);
    EXPECT_EQ(onFileAtChange[1].size(), 2u);
    EXPECT_EQ(onFileAtChange[1][1].kind, Kind::nice);
    EXPECT_EQ(onFileAtChange[1][1].earlierNice, 0);

    ASSERT_TRUE(changes.setBackground(30, false));
    ASSERT_TRUE(changes.setNice(30, 0));
    EXPECT_FALSE(QFile::exists(path));
}

// A moved process that ended and whose id was taken by another one: the undo leaves
// the newcomer alone and drops the entry.
TEST(ProcessChanges, UndoReachesOnlyTheProcessThatWasMoved) {
    TempDir dir;
    ChangeJournal journal(dir.file(QStringLiteral("j.json")), kBoot);
    FakeProcessSource source;
    source.add(31, "/x/busy");
    FakeProcessControl control;
    ProcessChanges changes(control, source, &journal);
    ASSERT_TRUE(changes.setBackground(31, true));
    source.entries[31].info->startTime = 2;
    EXPECT_FALSE(changes.setBackground(31, false));
    EXPECT_EQ(control.undone.size(), 0u);
    EXPECT_EQ(control.forgotten.size(), 1u);
    EXPECT_TRUE(journal.entries().empty());
}

// The journal's file cannot be written (its folder cannot be made: a file stands where it
// would be): the entry is not kept and the hold is not made, so nothing is held that a
// launch after a crash could not undo.
TEST(ProcessChanges, AHoldTheJournalCannotRecordIsNotMade) {
    TempDir dir;
    dir.write(QStringLiteral("not-a-folder"), QByteArray("x"));
    ChangeJournal journal(dir.file(QStringLiteral("not-a-folder/process-changes.json")), kBoot);
    FakeProcessSource source;
    source.add(40, "/x/busy");
    FakeProcessControl control;
    control.alive = {40};
    ProcessChanges changes(control, source, &journal);

    EXPECT_FALSE(changes.setBackground(40, true));
    EXPECT_TRUE(control.applied.empty());
    EXPECT_FALSE(changes.holdsBackground(40));
    EXPECT_TRUE(journal.entries().empty());
}
