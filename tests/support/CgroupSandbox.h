#pragma once

#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <algorithm>

#include <unistd.h>

namespace tavimo::test {

// A group of the test's own in the machine's real CPU hierarchy, where the tree is
// writable (as root), seen by the code under test as if it were the whole hierarchy:
// a mount table and a /proc that place it at the top. Processes put in its "box"
// group are really moved there; groups made beside them land in the sandbox, so a
// test never touches groups of the rest of the machine. Removed with all it holds.
class CgroupSandbox {
public:
    CgroupSandbox() {
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        if (!table.open(QIODevice::ReadOnly)) return;
        for (const QByteArray& line : table.readAll().split('\n')) {
            const qsizetype dash = line.indexOf(" - ");
            if (dash < 0) continue;
            QList<QByteArray> head = line.left(dash).split(' ');
            const QList<QByteArray> tail = line.mid(dash + 3).split(' ');
            if (head.size() < 5 || tail.size() < 3) continue;
            const bool v1 = tail[0] == "cgroup" && tail[2].split(',').contains("cpu");
            const bool v2 = tail[0] == "cgroup2" && readAll(QString::fromUtf8(head[4]) + QStringLiteral("/cgroup.controllers"))
                                                        .trimmed().split(' ').contains("cpu");
            if (!v1 && !v2) continue;
            unified_ = !v1;
            const QString mount = QString::fromUtf8(head[4]);
            top_ = mount + QStringLiteral("/tavimo-test-%1").arg(::getpid());
            if (::access(QFile::encodeName(mount).constData(), W_OK) != 0 || !QDir().mkdir(top_)) {
                top_.clear();
                return;
            }
            // The box's siblings get the CPU controller too (a unified tree hands it down).
            if (unified_) writeTo(top_ + QStringLiteral("/cgroup.subtree_control"), "+cpu");
            QDir().mkdir(box());
            head[4] = QFile::encodeName(top_);
            dir_.write(QStringLiteral("mountinfo"), head.join(' ') + line.mid(dash) + '\n');
            if (v1) break;
        }
    }
    ~CgroupSandbox() {
        if (top_.isEmpty()) return;
        QStringList groups;
        QDirIterator it(top_, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) groups << it.next();
        // Deepest first; each is empty once its processes have ended.
        std::sort(groups.begin(), groups.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const QString& group : groups) QDir().rmdir(group);
        QDir().rmdir(top_);
    }
    CgroupSandbox(const CgroupSandbox&) = delete;
    CgroupSandbox& operator=(const CgroupSandbox&) = delete;

    bool usable() const { return !top_.isEmpty() && QFile::exists(box()); }
    QString top() const { return top_; }
    QString box() const { return top_ + QStringLiteral("/box"); }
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

private:
    static bool writeTo(const QString& path, const QByteArray& text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) && f.write(text) == text.size() && f.flush();
    }

    TempDir dir_;
    QString top_;
    bool unified_ = false;
};

} // namespace tavimo::test
