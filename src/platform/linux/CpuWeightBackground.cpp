#include "platform/linux/CpuWeightBackground.h"

#include "platform/linux/SystemdUserManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <unistd.h>

namespace tavimo {

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    // Control-group files take one write; they are never created here.
    return file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) && file.write(text) == text.size() &&
           file.flush();
}

// Where the CPU controller is mounted: a v1 hierarchy of its own, else the unified one.
struct Hierarchy {
    QString mount;
    bool unified = false;
};

std::optional<Hierarchy> cpuHierarchy(const QString& mountInfo) {
    std::optional<Hierarchy> unified;
    for (const QByteArray& line : readFile(mountInfo).split('\n')) {
        // id parent major:minor root mount-point options ... - fstype source super-options
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0) continue;
        const QList<QByteArray> head = line.left(dash).split(' ');
        const QList<QByteArray> tail = line.mid(dash + 3).split(' ');
        if (head.size() < 5 || tail.size() < 3) continue;
        const QString mount = QString::fromUtf8(head[4]);
        if (tail[0] == "cgroup" && tail[2].split(',').contains("cpu")) return Hierarchy{mount, false};
        if (tail[0] == "cgroup2" && !unified) unified = Hierarchy{mount, true};
    }
    if (unified) {
        // The file ends in a newline.
        const QList<QByteArray> controllers = readFile(unified->mount + QStringLiteral("/cgroup.controllers")).trimmed().split(' ');
        if (controllers.contains("cpu")) return unified;
    }
    return std::nullopt;
}

// The process's group in that hierarchy, as a path below its mount ("/" for the root).
std::optional<QString> groupOf(const QString& procRoot, std::int32_t pid, bool unified) {
    for (const QByteArray& line : readFile(procRoot + QStringLiteral("/%1/cgroup").arg(pid)).split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3) continue;
        const bool match = unified ? fields[0] == "0" && fields[1].isEmpty() : fields[1].split(',').contains("cpu");
        // The path may itself hold colons.
        if (match) return QString::fromUtf8(line.mid(fields[0].size() + fields[1].size() + 2));
    }
    return std::nullopt;
}

QString weightFile(const QString& group) {
    return QFileInfo::exists(group + QStringLiteral("/cpu.weight")) ? group + QStringLiteral("/cpu.weight")
                                                                    : group + QStringLiteral("/cpu.shares");
}

// What the scope or group made for one process is named after, with its id.
const QString ownPrefix = QStringLiteral("tavimo-held-");

// Removes a group that holds no process and no group of its own. A group whose
// process list cannot be read is left alone.
bool removeIfEmpty(const QString& group) {
    QFile procs(group + QStringLiteral("/cgroup.procs"));
    if (!procs.open(QIODevice::ReadOnly) || !procs.readAll().trimmed().isEmpty()) return false;
    if (!QDir(group).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty()) return false;
    return ::rmdir(QFile::encodeName(group).constData()) == 0;
}

// The lowest weight each kind of file takes.
QByteArray lowWeightText(const QString& file) { return file.endsWith(QLatin1String("cpu.weight")) ? "1" : "2"; }

} // namespace

CpuWeightBackground::CpuWeightBackground(SystemdUserManager* manager, QString procRoot, QString mountInfo)
    : manager_(manager), procRoot_(std::move(procRoot)), mountInfo_(std::move(mountInfo)) {}

QString CpuWeightBackground::ownName(std::int32_t pid) { return ownPrefix + QString::number(pid); }

std::optional<BackgroundChange> CpuWeightBackground::plan(std::int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    if (auto change = planUnit(pid)) return change;
    return planGroup(pid);
}

std::optional<BackgroundChange> CpuWeightBackground::planUnit(std::int32_t pid) const {
    if (!manager_) return std::nullopt;
    const std::optional<QString> unit = manager_->unitOfProcess(pid);
    if (!unit) return std::nullopt;
    const std::optional<std::vector<std::int32_t>> members = manager_->unitProcesses(*unit);
    const std::optional<std::uint64_t> weight = manager_->cpuWeight(*unit);
    if (!members || !weight) return std::nullopt;
    BackgroundChange change;
    change.earlierWeight = *weight;
    if (*members == std::vector<std::int32_t>{pid}) {
        change.way = BackgroundChange::Way::unitWeight;
        change.unit = *unit;
    } else {
        // The weight belongs to the whole unit: the others in it must keep theirs.
        change.way = BackgroundChange::Way::ownScope;
        change.unit = ownName(pid) + QStringLiteral(".scope");
        change.from = *unit;
    }
    return change;
}

std::optional<BackgroundChange> CpuWeightBackground::planGroup(std::int32_t pid) const {
    const std::optional<Hierarchy> hierarchy = cpuHierarchy(mountInfo_);
    if (!hierarchy) return std::nullopt;
    const std::optional<QString> path = groupOf(procRoot_, pid, hierarchy->unified);
    if (!path) return std::nullopt;
    const QString from = QDir::cleanPath(hierarchy->mount + QLatin1Char('/') + *path);
    // Beside the process's group, so that the low weight is weighed against the
    // processes it came from (in the root, where nothing is beside, inside it).
    const QString parent = *path == QLatin1String("/") ? from : QFileInfo(from).path();
    if (::access(QFile::encodeName(parent).constData(), W_OK) != 0) return std::nullopt;
    BackgroundChange change;
    change.way = BackgroundChange::Way::ownGroup;
    change.unit = parent + QLatin1Char('/') + ownName(pid);
    change.from = from;
    return change;
}

bool CpuWeightBackground::moveToGroup(const QString& group, std::int32_t pid) const {
    return writeFile(group + QStringLiteral("/cgroup.procs"), QByteArray::number(pid));
}

bool CpuWeightBackground::apply(std::int32_t pid, const BackgroundChange& change) {
    switch (change.way) {
    case BackgroundChange::Way::unitWeight:
        return manager_ && manager_->setCPUWeight(change.unit, kLowWeight);
    case BackgroundChange::Way::ownScope: {
        if (!manager_) return false;
        const std::optional<QString> slice = manager_->slice(change.from);
        return slice && manager_->startScope(change.unit, *slice, pid, kLowWeight);
    }
    case BackgroundChange::Way::ownGroup: {
        QDir().mkdir(change.unit);
        const QString file = weightFile(change.unit);
        if (writeFile(file, lowWeightText(file)) && moveToGroup(change.unit, pid)) return true;
        QDir().rmdir(change.unit);
        return false;
    }
    }
    return false;
}

bool CpuWeightBackground::ours(std::int32_t pid, const BackgroundChange& change) const {
    // A record read back from the journal names only what the app itself makes.
    switch (change.way) {
    case BackgroundChange::Way::unitWeight: return true;
    case BackgroundChange::Way::ownScope: return change.unit == ownName(pid) + QStringLiteral(".scope");
    case BackgroundChange::Way::ownGroup: {
        const std::optional<Hierarchy> hierarchy = cpuHierarchy(mountInfo_);
        if (!hierarchy) return false;
        const auto inside = [&](const QString& path) {
            return QDir::cleanPath(path) == path &&
                   (path == hierarchy->mount || path.startsWith(hierarchy->mount + QLatin1Char('/')));
        };
        return QFileInfo(change.unit).fileName() == ownName(pid) && inside(change.unit) && inside(change.from);
    }
    }
    return false;
}

void CpuWeightBackground::forget(std::int32_t pid, const BackgroundChange& change) {
    // A unit or scope of the manager's goes with its last process by itself.
    if (change.way == BackgroundChange::Way::ownGroup && ours(pid, change)) removeIfEmpty(change.unit);
}

int CpuWeightBackground::sweep(const std::vector<BackgroundChange>& held) const {
    const std::optional<Hierarchy> hierarchy = cpuHierarchy(mountInfo_);
    if (!hierarchy) return 0;
    QSet<QString> kept;
    for (const BackgroundChange& change : held)
        if (change.way == BackgroundChange::Way::ownGroup) kept.insert(QDir::cleanPath(change.unit));
    static const QRegularExpression ownNamed(QLatin1Char('^') + ownPrefix + QStringLiteral("[1-9][0-9]*$"));
    QStringList found;
    QDirIterator it(hierarchy->mount, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString group = it.next();
        if (ownNamed.match(it.fileName()).hasMatch() && !kept.contains(group)) found << group;
    }
    int removed = 0;
    for (const QString& group : std::as_const(found))
        if (removeIfEmpty(group)) ++removed;
    return removed;
}

bool CpuWeightBackground::undo(std::int32_t pid, const BackgroundChange& change) {
    if (!ours(pid, change)) return false;
    switch (change.way) {
    case BackgroundChange::Way::unitWeight:
        return manager_ && manager_->setCPUWeight(change.unit, change.earlierWeight);
    case BackgroundChange::Way::ownScope:
        if (!manager_) return false;
        // Back into its own unit, whose weight never changed; where the manager does not
        // allow that, the scope takes that unit's weight.
        return manager_->attach(change.from, pid) || manager_->setCPUWeight(change.unit, change.earlierWeight);
    case BackgroundChange::Way::ownGroup: {
        const bool moved = moveToGroup(change.from, pid);
        QDir().rmdir(change.unit);  // empty now, or left for a later undo
        return moved;
    }
    }
    return false;
}

} // namespace tavimo
