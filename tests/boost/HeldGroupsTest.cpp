#include "boost/AIOptimizer.h"
#include "boost/ChangeJournal.h"
#include "boost/LeftChanges.h"
#include "boost/ProcessChanges.h"
#include "platform/CommandTable.h"
#include "platform/ProcessSource.h"
#include "platform/linux/LinuxProcessControl.h"
#include "support/CgroupSandbox.h"
#include "sampling/HardwareInfo.h"
#include "support/ChildProcess.h"
#include "support/FakeCommandRunner.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

using namespace tavimo;
using namespace tavimo::test;

namespace {

const QString kGroupsBoot = QStringLiteral("5d0f3c2a-7b1e-4c9d-8a6f-2e4b6c8d0f1a");
// The tests read the tree right after an undo: its moves are done before it returns.
constexpr auto kMovesNow = LinuxProcessControl::Moves::byTheCaller;

QString heldGroup(const CgroupSandbox& box, pid_t pid) { return box.top() + QStringLiteral("/tavimo-held-%1").arg(pid); }

QList<QByteArray> ids(std::initializer_list<pid_t> pids) {
    QList<QByteArray> list;
    for (pid_t pid : pids) list << QByteArray::number(pid);
    std::sort(list.begin(), list.end());
    return list;
}

QList<QByteArray> sortedMembers(const QString& group) {
    QList<QByteArray> list = CgroupSandbox::members(group);
    std::sort(list.begin(), list.end());
    return list;
}

// A process that starts another when told, as a browser starts workers while it is held
// back: the child is born in whatever group the parent is in at that moment.
class Parent {
public:
    explicit Parent(const TempDir& dir) : go_(dir.file(QStringLiteral("go-%1").arg(++count_))) {
        if (::mkfifo(QFile::encodeName(go_).constData(), 0600) != 0) return;
        process_ = std::make_unique<ChildProcess>(
            QList<QByteArray>{"/bin/sh", "-c", "read x < '" + QFile::encodeName(go_) + "'; /bin/sleep 300 & wait"});
    }
    // The child is no child of the test's, so it is waited for through a process
    // descriptor: once it has ended it is out of every group, which can then go.
    ~Parent() {
        const int pidfd = child_ > 0 ? int(::syscall(SYS_pidfd_open, child_, 0)) : -1;
        if (pidfd < 0) return;
        ::kill(child_, SIGKILL);
        pollfd ended{pidfd, POLLIN, 0};
        ::poll(&ended, 1, 60000);
        ::close(pidfd);
    }
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;

    pid_t pid() const { return process_ ? process_->pid() : -1; }
    // Lets it start its child and waits until the child shows in `group`; the child's id.
    pid_t startChild(const QString& group) {
        int fd = -1;
        // The write end opens once the parent waits at the other end.
        if (!ChildProcess::eventually([&] { return (fd = ::open(QFile::encodeName(go_).constData(), O_WRONLY | O_NONBLOCK)) >= 0; }))
            return -1;
        const bool written = ::write(fd, "\n", 1) == 1;
        ::close(fd);
        if (!written || !ChildProcess::eventually([&] { return CgroupSandbox::members(group).size() == 2; })) return -1;
        for (const QByteArray& member : CgroupSandbox::members(group))
            if (member.toInt() != pid()) child_ = member.toInt();
        return child_;
    }
    // The parent ends; its child lives on.
    void end() { process_->end(); }

private:
    static inline int count_ = 0;
    QString go_;
    std::unique_ptr<ChildProcess> process_;
    pid_t child_ = -1;
};

} // namespace

// A held-back process that ends while held: the restore finds it gone and removes the
// group that was made for it, and takes its entry out of the journal.
TEST(HeldGroups, AProcessThatEndsWhileHeldLeavesNoGroup) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here";
    ChildProcess busy({"/bin/sleep", "30"});
    ASSERT_TRUE(box.put(busy.pid()));
    LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
    TempDir dir;
    ChangeJournal journal(dir.file(QStringLiteral("j.json")), kGroupsBoot);
    ProcessChanges changes(control, ProcessSource::system(), &journal);

    const pid_t pid = busy.pid();
    ASSERT_TRUE(changes.setBackground(pid, true));
    const QString group = heldGroup(box, pid);
    ASSERT_EQ(CgroupSandbox::members(group), QList<QByteArray>{QByteArray::number(pid)});
    busy.end();

    EXPECT_FALSE(changes.setBackground(pid, false)) << "nothing was there to put back";
    EXPECT_FALSE(QFileInfo::exists(group));
    EXPECT_TRUE(journal.entries().empty());
}

// The next start after a run that was killed: the group of a held process that has
// gone since is removed, and so is an empty group of the app's name that no entry
// names; a group that still holds a process, or that is named otherwise, stays.
TEST(HeldGroups, TheNextStartClearsGroupsOfGoneProcessesAndOrphans) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here";
    ChildProcess gone({"/bin/sleep", "30"});
    ChildProcess stays({"/bin/sleep", "30"});
    ASSERT_TRUE(box.put(gone.pid()));
    LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
    TempDir dir;
    const QString path = dir.file(QStringLiteral("j.json"));
    {
        ChangeJournal killedRun(path, kGroupsBoot);
        ProcessChanges changes(control, ProcessSource::system(), &killedRun);
        ASSERT_TRUE(changes.setBackground(gone.pid(), true));
    }  // no undo: the run ended without its quit work
    const QString goneGroup = heldGroup(box, gone.pid());
    ASSERT_TRUE(QFileInfo::exists(goneGroup));
    gone.end();

    const QString orphan = box.top() + QStringLiteral("/tavimo-held-4000000");
    const QString holding = heldGroup(box, stays.pid());
    const QStringList otherNames{QStringLiteral("tavimo-held-"), QStringLiteral("tavimo-held-12a"),
                                 QStringLiteral("my-tavimo-held-5"), QStringLiteral("tavimo-held-0")};
    for (const QString& group : QStringList{orphan, holding}) ASSERT_TRUE(QDir().mkdir(group));
    for (const QString& name : otherNames) ASSERT_TRUE(QDir().mkdir(box.top() + QLatin1Char('/') + name));
    ASSERT_TRUE(box.put(stays.pid(), QStringLiteral("/tavimo-held-%1").arg(stays.pid())));

    ChangeJournal journal(path, kGroupsBoot);
    const LeftChanges left = LeftChanges::undo(journal, control, ProcessSource::system());
    EXPECT_EQ(left.undone, 0);
    EXPECT_FALSE(QFileInfo::exists(goneGroup));
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_EQ(CgroupSandbox::members(holding), QList<QByteArray>{QByteArray::number(stays.pid())});
    for (const QString& name : otherNames) EXPECT_TRUE(QFileInfo::exists(box.top() + QLatin1Char('/') + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(box.box()));

    // A group that an entry still holds is left for that entry's undo.
    ASSERT_TRUE(QDir().mkdir(orphan));
    const BackgroundChange held{BackgroundChange::Way::ownGroup, orphan, box.box(), UINT64_MAX};
    EXPECT_EQ(control.sweepBackground({held}), 0);
    EXPECT_TRUE(QFileInfo::exists(orphan));
    EXPECT_EQ(control.sweepBackground({}), 1);
    EXPECT_FALSE(QFileInfo::exists(orphan));
}

// What a held-back process starts while held is born in the app's group; the restore
// returns it with the parent to where the parent came from, and the group goes, also
// when the parent has ended meanwhile.
TEST(HeldGroups, WhatAHeldProcessStartsGoesBackWithIt) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here";
    for (const bool parentEnds : {false, true}) {
        SCOPED_TRACE(parentEnds ? "the parent ended while held" : "the parent lives");
        TempDir dir;
        Parent parent(dir);
        const pid_t pid = parent.pid();
        ASSERT_TRUE(box.put(pid));
        LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
        ChangeJournal journal(dir.file(QStringLiteral("j.json")), kGroupsBoot);
        ProcessChanges changes(control, ProcessSource::system(), &journal);
        ASSERT_TRUE(changes.setBackground(pid, true));
        const QString group = heldGroup(box, pid);
        const pid_t child = parent.startChild(group);
        ASSERT_GT(child, 0);
        if (parentEnds) parent.end();

        EXPECT_EQ(changes.setBackground(pid, false), !parentEnds);
        EXPECT_EQ(sortedMembers(box.box()), parentEnds ? ids({child}) : ids({pid, child}));
        EXPECT_FALSE(QFileInfo::exists(group));
        EXPECT_TRUE(journal.entries().empty());
    }
}

// A process started inside a held process's group and then held itself goes back to
// where the first one came from, whichever of the two is released first.
TEST(HeldGroups, AProcessHeldInsideAnothersGroupGoesBackWhereThatOneCameFrom) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here";
    for (const bool outerFirst : {true, false}) {
        SCOPED_TRACE(outerFirst ? "the outer one released first" : "the inner one released first");
        TempDir dir;
        Parent parent(dir);
        ASSERT_TRUE(box.put(parent.pid()));
        LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
        ProcessChanges changes(control, ProcessSource::system());
        ASSERT_TRUE(changes.setBackground(parent.pid(), true));
        const QString outer = heldGroup(box, parent.pid());
        const pid_t child = parent.startChild(outer);
        ASSERT_GT(child, 0);
        ASSERT_TRUE(box.put(child, QStringLiteral("/tavimo-held-%1").arg(parent.pid())));
        ASSERT_TRUE(changes.setBackground(child, true));
        const QString inner = heldGroup(box, child);
        ASSERT_EQ(CgroupSandbox::members(inner), ids({child}));

        for (const pid_t pid : outerFirst ? std::vector<pid_t>{parent.pid(), child} : std::vector<pid_t>{child, parent.pid()})
            EXPECT_TRUE(changes.setBackground(pid, false)) << pid;
        EXPECT_EQ(sortedMembers(box.box()), ids({parent.pid(), child}));
        EXPECT_FALSE(QFileInfo::exists(outer));
        EXPECT_FALSE(QFileInfo::exists(inner));
    }
}

// The next start after a run that was killed while it held processes back: what they
// started in their groups returns with them, or alone where the held one has ended, and
// one held inside another's group goes back where that one came from.
TEST(HeldGroups, TheNextStartReturnsWhatHeldProcessesStarted) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here";
    TempDir dir;
    const QString path = dir.file(QStringLiteral("j.json"));
    Parent lives(dir);
    Parent ends(dir);
    for (const Parent* p : {&lives, &ends}) ASSERT_TRUE(box.put(p->pid()));
    LinuxProcessControl killedControl(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
    pid_t heldChild = -1;
    pid_t orphan = -1;
    {
        ChangeJournal killedRun(path, kGroupsBoot);
        ProcessChanges changes(killedControl, ProcessSource::system(), &killedRun);
        ASSERT_TRUE(changes.setBackground(lives.pid(), true));
        ASSERT_TRUE(changes.setBackground(ends.pid(), true));
        heldChild = lives.startChild(heldGroup(box, lives.pid()));
        orphan = ends.startChild(heldGroup(box, ends.pid()));
        ASSERT_GT(heldChild, 0);
        ASSERT_GT(orphan, 0);
        ASSERT_TRUE(box.put(heldChild, QStringLiteral("/tavimo-held-%1").arg(lives.pid())));
        ASSERT_TRUE(changes.setBackground(heldChild, true));
    }  // no undo: the run ended without its quit work
    ends.end();

    LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
    ChangeJournal journal(path, kGroupsBoot);
    const LeftChanges left = LeftChanges::undo(journal, control, ProcessSource::system());
    EXPECT_EQ(left.undone, 2);
    EXPECT_EQ(sortedMembers(box.box()), ids({lives.pid(), heldChild, orphan}));
    for (const pid_t pid : {lives.pid(), ends.pid(), heldChild})
        EXPECT_FALSE(QFileInfo::exists(heldGroup(box, pid))) << pid;
    EXPECT_TRUE(journal.entries().empty());
}

// The boost's restore says "back to normal" once every held process and what it started
// is out of the app's group: back where it came from, or where that group has gone
// (its owner removed it once emptied), in the nearest group on its old path.
TEST(HeldGroups, TheRestoreSaysWhetherEverythingIsBack) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here";
    ChildProcess target({"/bin/sleep", "30"});
    for (const bool fromGone : {false, true}) {
        SCOPED_TRACE(fromGone ? "the group it came from has gone" : "it started a child while held");
        TempDir dir;
        Parent parent(dir);
        const QString from = QStringLiteral("/from-%1").arg(fromGone);
        ASSERT_TRUE(QDir().mkdir(box.top() + from));
        ASSERT_TRUE(box.put(parent.pid(), from));
        LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
        FakeCommandRunner runner;
        AIOptimizer optimizer(control, ProcessSource::system(), CommandTable::system(), runner, [] { return false; });
        AIOptions options;
        options.topPriority = options.freeMemory = options.lowPowerOff = options.keepAwake = false;
        options.excludeFromBackup = options.pauseHelpers = false;
        ASSERT_EQ(optimizer.boost({target.pid()}, {ProcessSample{parent.pid(), QStringLiteral("Busy"), 40, 1}}, options,
                                  AIWorkload::cpu, HardwareInfo{}),
                  QStringList{QStringLiteral("✓ Held back 1 other busy app")});
        const QString group = heldGroup(box, parent.pid());
        const pid_t child = parent.startChild(group);
        ASSERT_GT(child, 0);
        if (fromGone) {
            ASSERT_TRUE(QDir().rmdir(box.top() + from));
        }

        EXPECT_EQ(optimizer.restore(false), QStringList{QStringLiteral("✓ Back to normal")});
        EXPECT_EQ(sortedMembers(fromGone ? box.top() : box.top() + from), ids({parent.pid(), child}));
        EXPECT_FALSE(QFileInfo::exists(group));
    }
}

namespace {

QByteArray weightOf(const QString& group) {
    const QByteArray v2 = CgroupSandbox::readAll(group + QStringLiteral("/cpu.weight")).trimmed();
    return v2.isEmpty() ? CgroupSandbox::readAll(group + QStringLiteral("/cpu.shares")).trimmed() : v2;
}

bool writeGroupFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) && file.write(text) == text.size() && file.flush();
}

bool setWeight(const CgroupSandbox& box, const QString& group, int v2, int v1) {
    return writeGroupFile(group + (box.unified() ? QStringLiteral("/cpu.weight") : QStringLiteral("/cpu.shares")),
                          QByteArray::number(box.unified() ? v2 : v1));
}

} // namespace

// A held process whose own group is removed while it is held (as systemd removes an
// emptied scope) goes back, with what it started, to the nearest group on its old path
// that still exists, at that group's own weight; the app's group goes and the undo is
// done, in the run that held it and at the next start after a run that was killed. A
// unified tree lets no group that hands the CPU controller down hold processes: there
// they stay in the app's group at the weight they had before.
TEST(HeldGroups, AProcessWhoseGroupHasGoneGoesToTheNearestGroupLeft) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here";
    for (const bool nextStart : {false, true}) {
        SCOPED_TRACE(nextStart ? "undone at the next start" : "undone by the run that held it");
        TempDir dir;
        const QString path = dir.file(QStringLiteral("j.json"));
        Parent parent(dir);
        const pid_t pid = parent.pid();
        const QString slice = box.top() + QStringLiteral("/slice-%1").arg(nextStart);
        const QString scope = slice + QStringLiteral("/app.scope");
        ASSERT_TRUE(QDir().mkdir(slice));
        if (box.unified()) {
            ASSERT_TRUE(writeGroupFile(slice + QStringLiteral("/cgroup.subtree_control"), "+cpu"));
        }
        ASSERT_TRUE(QDir().mkdir(scope));
        ASSERT_TRUE(setWeight(box, slice, 300, 3000));
        ASSERT_TRUE(setWeight(box, scope, 200, 2000));
        const QByteArray sliceWeight = weightOf(slice);
        const QByteArray scopeWeight = weightOf(scope);
        ASSERT_TRUE(box.put(pid, QStringLiteral("/slice-%1/app.scope").arg(nextStart)));
        LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
        const QString group = slice + QStringLiteral("/tavimo-held-%1").arg(pid);
        pid_t child = -1;
        {
            ChangeJournal journal(path, kGroupsBoot);
            ProcessChanges changes(control, ProcessSource::system(), &journal);
            ASSERT_TRUE(changes.setBackground(pid, true));
            child = parent.startChild(group);
            ASSERT_GT(child, 0);
            ASSERT_TRUE(QDir().rmdir(scope));
            if (!nextStart) {
                EXPECT_TRUE(changes.setBackground(pid, false));
            }
        }  // with the next start, the run ends without its quit work
        if (nextStart) {
            LinuxProcessControl fresh(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
            ChangeJournal journal(path, kGroupsBoot);
            const LeftChanges left = LeftChanges::undo(journal, fresh, ProcessSource::system());
            EXPECT_EQ(left.undone, 1);
            EXPECT_TRUE(left.stillHeld.empty());
        }
        if (box.unified()) {
            EXPECT_EQ(sortedMembers(group), ids({pid, child}));
            EXPECT_EQ(weightOf(group), scopeWeight);
        } else {
            EXPECT_EQ(sortedMembers(slice), ids({pid, child}));
            EXPECT_FALSE(QFileInfo::exists(group));
        }
        EXPECT_EQ(weightOf(slice), sliceWeight);
        EXPECT_TRUE(ChangeJournal(path, kGroupsBoot).readLeft().entries.empty()) << "a later start has nothing to retry";
    }
}

// A held process that keeps starting processes (a tree of 200 and more, each forking
// two and waiting): once it is released nothing of the tree is at the low weight, the
// app's group is gone or back at the weight the process had, and no process is left
// frozen or stopped by the move.
TEST(HeldGroups, AForkingTreeLeavesNothingAtTheLowWeight) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here";
    const QByteArray earlier = weightOf(box.box());
    ChildProcess tree(ChildProcess::forkingTree());
    ASSERT_TRUE(box.put(tree.pid()));
    LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
    ProcessChanges changes(control, ProcessSource::system());
    ASSERT_TRUE(changes.setBackground(tree.pid(), true));
    const QString group = heldGroup(box, tree.pid());
    ASSERT_TRUE(ChildProcess::eventually([&] { return CgroupSandbox::members(group).size() >= 200; }));

    EXPECT_TRUE(changes.setBackground(tree.pid(), false));
    const int lowest = box.unified() ? 1 : 2;
    for (const QString& g : CgroupSandbox::groupsBelow(box.top())) {
        const QList<QByteArray> members = CgroupSandbox::members(g);
        if (!members.isEmpty()) {
            EXPECT_GT(weightOf(g).toInt(), lowest) << g.toStdString() << " holds " << members.size();
        }
        for (const QByteArray& member : members) EXPECT_NE(ChildProcess::state(member.toInt()), 'T') << member.toStdString();
        EXPECT_NE(CgroupSandbox::readAll(g + QStringLiteral("/cgroup.freeze")).trimmed(), "1") << g.toStdString();
    }
    if (QFileInfo::exists(group)) {
        EXPECT_EQ(weightOf(group), earlier);
    }
    // The freezer's own hierarchy (cgroup v1): every group there thawed.
    for (const QString& g : box.freezerTop().isEmpty() ? QStringList() : CgroupSandbox::groupsBelow(box.freezerTop())) {
        if (g == box.freezerTop()) continue;
        EXPECT_EQ(CgroupSandbox::readAll(g + QStringLiteral("/freezer.state")).trimmed(), "THAWED") << g.toStdString();
    }
}

// A run that ended in the middle of a move (killed, or the machine lost power) leaves
// processes frozen: the next start thaws the app's own groups, and only those.
TEST(HeldGroups, TheNextStartThawsWhatARunLeftFrozen) {
    // Declared before the sandbox, which thaws and ends them before they are reaped.
    ChildProcess own({"/bin/sleep", "30"});
    ChildProcess others({"/bin/sleep", "30"});
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here";
    const bool v1 = !box.unified();
    if (v1 && box.freezerTop().isEmpty()) GTEST_SKIP() << "no freezer here";
    const QString top = v1 ? box.freezerTop() : box.top();
    const QString ownGroup = top + QStringLiteral("/tavimo-held-%1").arg(own.pid());
    const QString othersGroup = top + QStringLiteral("/someone-else");
    const QString stateFile = v1 ? QStringLiteral("/freezer.state") : QStringLiteral("/cgroup.freeze");
    const QByteArray frozen = v1 ? "FROZEN" : "1";
    for (const auto& [group, pid] : {std::pair{ownGroup, own.pid()}, std::pair{othersGroup, others.pid()}}) {
        ASSERT_TRUE(QDir().mkdir(group));
        ASSERT_TRUE(writeGroupFile(group + QStringLiteral("/cgroup.procs"), QByteArray::number(pid)));
        ASSERT_TRUE(writeGroupFile(group + stateFile, frozen));
    }

    LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
    TempDir dir;
    ChangeJournal journal(dir.file(QStringLiteral("j.json")), kGroupsBoot);
    LeftChanges::undo(journal, control, ProcessSource::system());

    if (v1) {
        EXPECT_FALSE(QFileInfo::exists(ownGroup)) << "thawed, its process out, and gone";
        EXPECT_EQ(CgroupSandbox::members(top), QList<QByteArray>{QByteArray::number(own.pid())});
    } else {
        EXPECT_EQ(CgroupSandbox::readAll(ownGroup + stateFile).trimmed(), "0");
    }
    // Still frozen, or still on the way there (v1 says "FREEZING" until every task is).
    EXPECT_NE(CgroupSandbox::readAll(othersGroup + stateFile).trimmed(), v1 ? "THAWED" : "0");
}

// A group or scope of the app's name that holds a process at the lowest weight, which no
// record names (a run whose journal was lost or could not be written): the next start
// gives it the normal weight back before anything else, and does not remove it while the
// process is in it.
TEST(HeldGroups, TheNextStartRaisesAGroupOfTheAppsNameThatNoRecordNames) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here";
    for (const bool scope : {false, true}) {
        SCOPED_TRACE(scope ? "a scope of the app's name" : "a group of the app's name");
        ChildProcess busy({"/bin/sleep", "30"});
        const QString name = QStringLiteral("/tavimo-held-%1").arg(busy.pid()) + (scope ? QStringLiteral(".scope") : QString());
        const QString group = box.top() + name;
        ASSERT_TRUE(QDir().mkdir(group));
        ASSERT_TRUE(box.put(busy.pid(), name));
        ASSERT_TRUE(setWeight(box, group, 1, 2));

        LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo(), kMovesNow);
        TempDir dir;
        ChangeJournal journal(dir.file(QStringLiteral("j.json")), kGroupsBoot);
        LeftChanges::undo(journal, control, ProcessSource::system());
        EXPECT_EQ(weightOf(group), box.unified() ? "100" : "1024");
        EXPECT_EQ(CgroupSandbox::members(group), QList<QByteArray>{QByteArray::number(busy.pid())});
        ASSERT_TRUE(box.put(busy.pid()));
        ASSERT_TRUE(QDir().rmdir(group));
    }
}
