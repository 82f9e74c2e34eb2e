#include "platform/linux/CpuWeightBackground.h"

#include "platform/linux/SystemdUserManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <unistd.h>

#include <algorithm>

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

// Where the freezer has a v1 hierarchy of its own.
std::optional<QString> freezerMount(const QString& mountInfo) {
    for (const QByteArray& line : readFile(mountInfo).split('\n')) {
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0) continue;
        const QList<QByteArray> head = line.left(dash).split(' ');
        const QList<QByteArray> tail = line.mid(dash + 3).split(' ');
        if (head.size() >= 5 && tail.size() >= 3 && tail[0] == "cgroup" && tail[2].split(',').contains("freezer"))
            return QString::fromUtf8(head[4]);
    }
    return std::nullopt;
}

// The process's group in the CPU hierarchy, as a path below its mount ("/" for the root).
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

// The normal weight of each kind of file, for a group whose earlier weight is not known.
QByteArray normalWeightText(const QString& file) { return file.endsWith(QLatin1String("cpu.weight")) ? "100" : "1024"; }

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

// A group's weight; none where it has no weight of its own (a unified tree's root).
std::optional<std::uint64_t> weightOf(const QString& group) {
    bool ok = false;
    const std::uint64_t weight = readFile(weightFile(group)).trimmed().toULongLong(&ok);
    return ok ? std::optional(weight) : std::nullopt;
}

QList<QByteArray> membersOf(const QString& group) {
    QList<QByteArray> members = readFile(group + QStringLiteral("/cgroup.procs")).split('\n');
    members.removeAll(QByteArray());
    return members;
}

// The group itself where it still exists, else the nearest one above it up to `top`:
// its owner may have removed it (systemd removes a scope once emptied).
QString nearestGroup(QString group, const QString& top) {
    while (group != top && group.startsWith(top + QLatin1Char('/')) && !QFileInfo::exists(group + QStringLiteral("/cgroup.procs")))
        group = QFileInfo(group).path();
    return group;
}

// How many times a move reads a group's processes again: a process may start another
// while they move, which is then born in the group, and each round catches those. Nothing
// is kept from running meanwhile, so an app that dies at any moment leaves no process
// stopped; what one move leaves (a tree that forks faster) is moved by a later one.
constexpr int kMoveRounds = 8;

// Moves the processes of `group` into `to`, round after round while new ones turn up.
// One that ends meanwhile is no failure; the group tells at the end.
void moveMembers(const QString& group, const QString& to, const std::function<bool()>& stop = {}) {
    for (int round = 0; round < kMoveRounds && !(stop && stop()); ++round) {
        const QList<QByteArray> members = membersOf(group);
        if (members.isEmpty()) return;
        for (const QByteArray& member : members) writeFile(to + QStringLiteral("/cgroup.procs"), member);
    }
}

} // namespace

CpuWeightBackground::CpuWeightBackground(SystemdUserManager* manager, QString procRoot, QString mountInfo)
    : manager_(manager), procRoot_(std::move(procRoot)), mountInfo_(std::move(mountInfo)) {}

QString CpuWeightBackground::ownName(std::int32_t pid) { return ownPrefix + QString::number(pid); }

std::optional<BackgroundChange> CpuWeightBackground::plan(std::int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    if (auto change = planUnit(pid)) return change;
    return planGroup(pid);
}

std::vector<BackgroundChange> CpuWeightBackground::standing() const {
    std::vector<BackgroundChange> changes;
    for (const auto& [unit, held] : held_) changes.push_back(held.change);
    return changes;
}

std::optional<BackgroundChange> CpuWeightBackground::planUnit(std::int32_t pid) const {
    if (!manager_) return std::nullopt;
    const std::optional<QString> unit = manager_->unitOfProcess(pid);
    if (!unit) return std::nullopt;
    const std::optional<std::vector<std::int32_t>> members = manager_->unitProcesses(*unit);
    const std::optional<std::uint64_t> weight = manager_->cpuWeight(*unit);
    if (!members || !weight) return std::nullopt;
    // A scope made for another held process is left for one of its own even when this
    // process is the last one in it, so that it can go back where that one came from.
    const bool scopeOfAnother = std::any_of(held_.begin(), held_.end(), [&](const auto& held) {
        return held.first == *unit && held.second.change.way == BackgroundChange::Way::ownScope &&
               *unit != ownName(pid) + QStringLiteral(".scope");
    });
    BackgroundChange change;
    change.earlierWeight = *weight;
    if (*members == std::vector<std::int32_t>{pid} && !scopeOfAnother) {
        change.way = BackgroundChange::Way::unitWeight;
        change.unit = *unit;
    } else {
        // The weight belongs to the whole unit: the others in it must keep theirs.
        change.way = BackgroundChange::Way::ownScope;
        change.unit = ownName(pid) + QStringLiteral(".scope");
        change.from = *unit;
    }
    return change.through(standing());
}

std::optional<BackgroundChange> CpuWeightBackground::planGroup(std::int32_t pid) const {
    const std::optional<Hierarchy> hierarchy = cpuHierarchy(mountInfo_);
    if (!hierarchy) return std::nullopt;
    const std::optional<QString> path = groupOf(procRoot_, pid, hierarchy->unified);
    if (!path) return std::nullopt;
    BackgroundChange change;
    change.way = BackgroundChange::Way::ownGroup;
    change.from = QDir::cleanPath(hierarchy->mount + QLatin1Char('/') + *path);
    change.earlierWeight = weightOf(change.from).value_or(UINT64_MAX);
    change = change.through(standing());
    // Beside the process's group, so that the low weight is weighed against the
    // processes it came from (in the root, where nothing is beside, inside it).
    const QString parent = change.from == hierarchy->mount ? change.from : QFileInfo(change.from).path();
    if (::access(QFile::encodeName(parent).constData(), W_OK) != 0) return std::nullopt;
    change.unit = parent + QLatin1Char('/') + ownName(pid);
    return change;
}

bool CpuWeightBackground::moveToGroup(const QString& group, std::int32_t pid) const {
    return writeFile(group + QStringLiteral("/cgroup.procs"), QByteArray::number(pid));
}

bool CpuWeightBackground::apply(std::int32_t pid, const BackgroundChange& change, std::function<void()> notTaken) {
    bool applied = false;
    switch (change.way) {
    case BackgroundChange::Way::unitWeight:
    case BackgroundChange::Way::ownScope: {
        if (!manager_) return false;
        ManagerSaid said = ManagerSaid::refused;
        if (change.way == BackgroundChange::Way::unitWeight) {
            said = manager_->setCPUWeight(change.unit, kLowWeight);
        } else if (const std::optional<QString> slice = manager_->slice(change.from)) {
            said = manager_->startScope(change.unit, *slice, pid, kLowWeight);
        }
        applied = said == ManagerSaid::done;
        // Unanswered, the change may stand all the same: it is undone once the manager answers.
        if (said == ManagerSaid::noAnswer) {
            Held& left = held_[change.unit] = Held{change, Held::Stage::unanswered, {}};
            if (notTaken) left.finished.push_back(std::move(notTaken));
            return false;
        }
        break;
    }
    case BackgroundChange::Way::ownGroup: {
        QDir().mkdir(change.unit);
        const QString file = weightFile(change.unit);
        applied = writeFile(file, lowWeightText(file)) && moveToGroup(change.unit, pid);
        if (!applied) QDir().rmdir(change.unit);
        break;
    }
    }
    if (applied) held_[change.unit] = Held{change, Held::Stage::held, {}};
    else if (notTaken) notTaken();
    return applied;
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

namespace {

// The groups below `mount` named as the app names its own groups, or its scopes.
QStringList ownGroupsBelow(const QString& mount, bool scopes = false) {
    static const QRegularExpression ownNamed(QLatin1Char('^') + ownPrefix + QStringLiteral("[1-9][0-9]*$"));
    static const QRegularExpression ownScope(QLatin1Char('^') + ownPrefix + QStringLiteral("[1-9][0-9]*\\.scope$"));
    QStringList found;
    QDirIterator it(mount, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString group = it.next();
        if ((scopes ? ownScope : ownNamed).match(it.fileName()).hasMatch()) found << group;
    }
    return found;
}

} // namespace

void CpuWeightBackground::raiseUnrecorded(const QString& group, bool scope) {
    const QString file = weightFile(group);
    const std::optional<std::uint64_t> weight = weightOf(group);
    if (!weight || *weight > lowWeightText(file).toULongLong() || membersOf(group).isEmpty()) return;
    // A scope's weight is the manager's to set; where it does not answer, the group's own
    // file still takes it.
    if (scope && manager_ &&
        manager_->setCPUWeight(QFileInfo(group).fileName(), SystemdUserManager::kDefaultWeight) == ManagerSaid::done)
        return;
    writeFile(file, normalWeightText(file));
}

int CpuWeightBackground::sweep(const std::vector<BackgroundChange>& held) {
    // An earlier build froze processes while it moved them, and a run of it that ended in
    // the middle of a move left them frozen in a freezer group of its own: they leave it
    // while it is still frozen, so that none starts another in it, and each runs again as
    // it lands.
    if (const std::optional<QString> freezer = freezerMount(mountInfo_))
        for (const QString& group : ownGroupsBelow(*freezer)) {
            moveMembers(group, QFileInfo(group).path());
            writeFile(group + QStringLiteral("/freezer.state"), "THAWED");
            removeIfEmpty(group);
        }
    const std::optional<Hierarchy> hierarchy = cpuHierarchy(mountInfo_);
    if (!hierarchy) return 0;
    QSet<QString> kept;
    for (const BackgroundChange& change : held)
        kept.insert(change.way == BackgroundChange::Way::ownGroup ? QDir::cleanPath(change.unit) : change.unit);
    for (const auto& [unit, standing] : held_) kept.insert(unit);
    // A scope of the app's that no record names: whatever left it at the lowest weight
    // (a run whose record was lost), its processes get the normal weight back; the manager
    // collects it with its last process.
    for (const QString& scope : ownGroupsBelow(hierarchy->mount, true))
        if (!kept.contains(QFileInfo(scope).fileName())) raiseUnrecorded(scope, true);
    int removed = 0;
    for (const QString& group : ownGroupsBelow(hierarchy->mount)) {
        // The unified tree's groups were frozen in place.
        writeFile(group + QStringLiteral("/cgroup.freeze"), "0");
        if (kept.contains(group)) continue;
        if (removeIfEmpty(group)) {
            ++removed;
        } else {
            // An earlier run ended before its processes could leave, and no record says
            // where they came from or whether it was undone: the group gets the normal
            // weight where it is at the lowest, and goes once they have gone.
            raiseUnrecorded(group, false);
            BackgroundChange left;
            left.way = BackgroundChange::Way::ownGroup;
            left.unit = group;
            held_[group] = Held{left, Held::Stage::raised, {}};
        }
    }
    return removed;
}

ManagerSaid CpuWeightBackground::raise(const BackgroundChange& change) const {
    if (change.way != BackgroundChange::Way::ownGroup) {
        if (!manager_) return ManagerSaid::refused;
        const ManagerSaid said = manager_->setCPUWeight(change.unit, change.earlierWeight);
        if (said != ManagerSaid::refused) return said;
        // Refused: a unit that has gone took its weight with it.
        const ManagerSaid there = manager_->cpuWeight(change.unit).said;
        return there == ManagerSaid::done ? ManagerSaid::refused : there;
    }
    if (!QFileInfo::exists(change.unit)) return ManagerSaid::noSuchUnit;
    const std::optional<Hierarchy> hierarchy = cpuHierarchy(mountInfo_);
    if (!hierarchy) return ManagerSaid::refused;
    const QString file = weightFile(change.unit);
    const std::uint64_t earlier =
        change.earlierWeight != UINT64_MAX
            ? change.earlierWeight
            : weightOf(nearestGroup(change.from, hierarchy->mount)).value_or(normalWeightText(file).toULongLong());
    return writeFile(file, QByteArray::number(qulonglong(earlier))) ? ManagerSaid::done : ManagerSaid::refused;
}

bool CpuWeightBackground::moveOut(const BackgroundChange& change, const std::function<bool()>& stop) const {
    if (change.way == BackgroundChange::Way::unitWeight) return true;
    if (change.way == BackgroundChange::Way::ownScope) {
        if (!manager_) return false;
        // A scope an earlier run left that no record names: where its processes came from is
        // not known; at the normal weight, it goes with its last process.
        if (change.from.isEmpty()) return true;
        ManagerReply<std::vector<std::int32_t>> members = manager_->unitProcesses(change.unit);
        for (int round = 0; round < kMoveRounds && members && !members->empty() && !(stop && stop()); ++round) {
            for (const std::int32_t member : *members) {
                const ManagerSaid said = manager_->attach(change.from, member);
                if (said == ManagerSaid::done) continue;
                if (said == ManagerSaid::noAnswer) return false;
                // Where the unit they came from has gone there is nowhere to go back to, and
                // where the manager does not let them back (a unit that delegates nothing)
                // asking again changes nothing: either way the scope runs at the earlier
                // weight, and the manager collects it with its last process.
                const ManagerSaid from = said == ManagerSaid::noSuchUnit ? said : manager_->cpuWeight(change.from).said;
                return from != ManagerSaid::noAnswer;
            }
            members = manager_->unitProcesses(change.unit);
        }
        // The manager collects a scope with its last process.
        return members ? members->empty() : members.said == ManagerSaid::noSuchUnit;
    }
    if (!QFileInfo::exists(change.unit)) return true;
    // A group an earlier run left that no record names: where its processes came from is
    // not known, so it goes once they have gone.
    if (change.from.isEmpty()) return removeIfEmpty(change.unit);
    const std::optional<Hierarchy> hierarchy = cpuHierarchy(mountInfo_);
    if (!hierarchy) return false;
    moveMembers(change.unit, nearestGroup(change.from, hierarchy->mount), stop);
    return removeIfEmpty(change.unit);
}

void CpuWeightBackground::done(std::map<QString, Held>::iterator it) {
    const std::vector<Finished> finished = std::move(it->second.finished);
    held_.erase(it);
    for (const Finished& f : finished) f();
}

std::vector<BackgroundChange> CpuWeightBackground::raisedNow() {
    for (auto it = held_.begin(); it != held_.end();) {
        const auto next = std::next(it);
        if (it->second.stage == Held::Stage::unanswered) raised(it->second.change, raise(it->second.change), {});
        it = next;
    }
    std::vector<BackgroundChange> changes;
    for (const auto& [unit, held] : held_)
        if (held.stage == Held::Stage::raised) changes.push_back(held.change);
    return changes;
}

bool CpuWeightBackground::stillRaised(const BackgroundChange& change) const {
    const auto it = held_.find(change.unit);
    return it != held_.end() && it->second.stage == Held::Stage::raised && it->second.change == change;
}

void CpuWeightBackground::movedOut(const BackgroundChange& change) {
    // Only where no apply or undo has changed it meanwhile.
    if (stillRaised(change)) done(held_.find(change.unit));
}

bool CpuWeightBackground::finishRaised() {
    for (const BackgroundChange& change : raisedNow())
        if (moveOut(change)) movedOut(change);
    return leftRaised();
}

bool CpuWeightBackground::leftRaised() const {
    return std::any_of(held_.begin(), held_.end(),
                       [](const auto& entry) { return entry.second.stage != Held::Stage::held; });
}

bool CpuWeightBackground::raised(const BackgroundChange& change, ManagerSaid said, Finished finished) {
    const auto it = held_.find(change.unit);
    // Refused: it stays as it is, and the caller keeps it to try again; asking again
    // unbidden would only be refused again.
    if (said == ManagerSaid::refused) {
        if (it != held_.end() && it->second.stage == Held::Stage::unanswered) it->second.stage = Held::Stage::held;
        return false;
    }
    Held& held = it != held_.end() ? it->second : held_[change.unit];
    held.change = change;
    if (finished) held.finished.push_back(std::move(finished));
    if (said == ManagerSaid::noAnswer) {
        held.stage = Held::Stage::unanswered;
        return false;
    }
    // A unit's own weight is all there was; a scope or group that has gone took its
    // processes' weight with it.
    if (change.way == BackgroundChange::Way::unitWeight || said == ManagerSaid::noSuchUnit) {
        done(held_.find(change.unit));
        return true;
    }
    held.stage = Held::Stage::raised;
    return true;
}

bool CpuWeightBackground::undo(std::int32_t pid, const BackgroundChange& change, Finished finished, bool moveNow) {
    if (!ours(pid, change)) return false;
    // First the unit, scope or group gets the weight they had, so that none waits at the
    // lowest while the others move, nor after, where one cannot move.
    if (!raised(change, raise(change), std::move(finished))) return false;
    if (moveNow && moveOut(change)) movedOut(change);
    return true;
}

} // namespace tavimo
