#include "boost/ChangeJournal.h"
#include "boost/LeftChanges.h"
#include "boost/ProcessChanges.h"
#include "platform/ProcessSource.h"
#include "platform/linux/LinuxProcessControl.h"
#include "support/CgroupSandbox.h"
#include "support/ChildProcess.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

const QString kGroupsBoot = QStringLiteral("5d0f3c2a-7b1e-4c9d-8a6f-2e4b6c8d0f1a");

QString heldGroup(const CgroupSandbox& box, pid_t pid) { return box.top() + QStringLiteral("/tavimo-held-%1").arg(pid); }

} // namespace

// A held-back process that ends while held: the restore finds it gone and removes the
// group that was made for it, and takes its entry out of the journal.
TEST(HeldGroups, AProcessThatEndsWhileHeldLeavesNoGroup) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here";
    ChildProcess busy({"/bin/sleep", "30"});
    ASSERT_TRUE(box.put(busy.pid()));
    LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo());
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
    LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo());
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
