#pragma once

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <algorithm>

#include <signal.h>
#include <unistd.h>

namespace tavimo::test {

// A group of the test's own in the machine's real CPU hierarchy, where the tree is
// writable (as root), seen by the code under test as if it were the whole hierarchy:
// a mount table and a /proc that place it at the top. Processes put in its "box"
// group are really moved there; groups made beside them land in the sandbox, so a
// test never touches groups of the rest of the machine. Where the freezer has a
// hierarchy of its own (cgroup v1), it gets a group of the test's own there too,
// shown as that hierarchy's top. Removed with all it holds, its processes ended.
class CgroupSandbox {
public:
    CgroupSandbox() {
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        if (!table.open(QIODevice::ReadOnly)) return;
        QByteArray cpuLine;
        QByteArray freezerLine;
        for (const QByteArray& line : table.readAll().split('\n')) {
            const qsizetype dash = line.indexOf(" - ");
            if (dash < 0) continue;
            const QList<QByteArray> head = line.left(dash).split(' ');
            const QList<QByteArray> tail = line.mid(dash + 3).split(' ');
            if (head.size() < 5 || tail.size() < 3) continue;
            const bool v1 = tail[0] == "cgroup" && tail[2].split(',').contains("cpu");
            const bool v2 = tail[0] == "cgroup2" && readAll(QString::fromUtf8(head[4]) + QStringLiteral("/cgroup.controllers"))
                                                        .trimmed().split(' ').contains("cpu");
            // A v1 CPU hierarchy is the one in use wherever it is mounted.
            if (v1 || (v2 && cpuLine.isEmpty())) {
                cpuLine = line;
                unified_ = !v1;
            }
            if (tail[0] == "cgroup" && tail[2].split(',').contains("freezer")) freezerLine = line;
        }
        if (cpuLine.isEmpty()) return;
        top_ = sandboxIn(cpuLine);
        if (top_.isEmpty()) return;
        // The box's siblings get the CPU controller too (a unified tree hands it down).
        if (unified_) writeTo(top_ + QStringLiteral("/cgroup.subtree_control"), "+cpu");
        QDir().mkdir(box());
        QByteArray mounts = moved(cpuLine, top_);
        if (!unified_ && !freezerLine.isEmpty()) {
            freezerTop_ = sandboxIn(freezerLine);
            if (!freezerTop_.isEmpty()) mounts += moved(freezerLine, freezerTop_);
        }
        dir_.write(QStringLiteral("mountinfo"), mounts);
    }
    ~CgroupSandbox() {
        for (const QString& top : {top_, freezerTop_}) {
            if (top.isEmpty()) continue;
            QStringList groups = groupsBelow(top);
            // Processes left behind are ended; a frozen one only dies once thawed.
            for (const QString& group : groups) {
                writeTo(group + QStringLiteral("/freezer.state"), "THAWED");
                writeTo(group + QStringLiteral("/cgroup.freeze"), "0");
            }
            ChildProcess::eventually([&] {
                bool empty = true;
                for (const QString& group : groups)
                    for (const QByteArray& pid : members(group)) {
                        empty = false;
                        ::kill(pid.toInt(), SIGKILL);
                    }
                return empty;
            });
            // Deepest first; each is empty once its processes have ended.
            groups.removeOne(top);
            std::sort(groups.begin(), groups.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
            for (const QString& group : groups) QDir().rmdir(group);
            QDir().rmdir(top);
        }
    }
    CgroupSandbox(const CgroupSandbox&) = delete;
    CgroupSandbox& operator=(const CgroupSandbox&) = delete;

    bool usable() const { return !top_.isEmpty() && QFile::exists(box()); }
    bool unified() const { return unified_; }
    QString top() const { return top_; }
    QString box() const { return top_ + QStringLiteral("/box"); }
    // The freezer's sandbox; empty where the freezer has no hierarchy of its own.
    QString freezerTop() const { return freezerTop_; }
    QString mountInfo() const { return dir_.file(QStringLiteral("mountinfo")); }
    QString procRoot() const { return dir_.file(QStringLiteral("proc")); }

    // Moves a process into `group` (a path below the top) and tells the sandbox's /proc.
    bool put(pid_t pid, const QString& group = QStringLiteral("/box")) {
        if (!writeTo(top_ + group + QStringLiteral("/cgroup.procs"), QByteArray::number(pid))) return false;
        dir_.write(QStringLiteral("proc/%1/cgroup").arg(pid), (unified_ ? "0::" : "1:cpu:") + group.toUtf8() + '\n');
        return true;
    }
    // The process ids a group holds.
    static QList<QByteArray> members(const QString& group) {
        QList<QByteArray> pids = readAll(group + QStringLiteral("/cgroup.procs")).split('\n');
        pids.removeAll(QByteArray());
        return pids;
    }
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // `top` and every group below it.
    static QStringList groupsBelow(const QString& top) {
        QStringList groups{top};
        QDirIterator it(top, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) groups << it.next();
        return groups;
    }

private:
    static bool writeTo(const QString& path, const QByteArray& text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) && f.write(text) == text.size() && f.flush();
    }
    // The test's own group at the top of the hierarchy a mount line names; empty where
    // that tree is not writable.
    static QString sandboxIn(const QByteArray& line) {
        const QString mount = QString::fromUtf8(line.left(line.indexOf(" - ")).split(' ')[4]);
        const QString top = mount + QStringLiteral("/tavimo-test-%1").arg(::getpid());
        if (::access(QFile::encodeName(mount).constData(), W_OK) != 0 || !QDir().mkdir(top)) return {};
        return top;
    }
    // The mount line with its mount point moved to `top`.
    static QByteArray moved(const QByteArray& line, const QString& top) {
        const qsizetype dash = line.indexOf(" - ");
        QList<QByteArray> head = line.left(dash).split(' ');
        head[4] = QFile::encodeName(top);
        return head.join(' ') + line.mid(dash) + '\n';
    }

    TempDir dir_;
    QString top_;
    QString freezerTop_;
    bool unified_ = false;
};

} // namespace tavimo::test
