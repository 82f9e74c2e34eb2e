#include "platform/CleanupScript.h"

#include "platform/CommandRunner.h"

#include <QFileInfo>

namespace tavimo {

bool isSnapshotDate(const QString& date) {
    if (date.isEmpty()) return false;
    for (const QChar c : date)
        if (!c.isDigit() && c != QLatin1Char('-')) return false;
    return true;
}

std::optional<QString> firstFreeName(const QString& name, const std::function<bool(const QString&)>& taken) {
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate = n == 1 ? name : name + QLatin1Char(' ') + QString::number(n);
        if (!taken(candidate)) return candidate;
    }
    return std::nullopt;
}

SystemCleanupPlatform::Steps cleanupScriptSteps(const CleanupScriptDialect& dialect,
                                                const SystemCleanupPlatform::Destination& destination,
                                                const QStringList& files, std::uint32_t uid,
                                                const QStringList& snapshots) {
    SystemCleanupPlatform::Steps steps;
    // Each file's name in the cleanup's folder, numbered so two of one name both fit.
    const auto entry = [&](qsizetype i) { return QStringLiteral("%1-%2").arg(i).arg(QFileInfo(files[i]).fileName()); };
    if (!files.isEmpty() && dialect.asUser) {
        const QString name = shellQuote(destination.name);
        const QString user = QString::number(uid);
        const QString asUser = dialect.asUser->arg(user, dialect.group);
        // tavimo_move SOURCE NAME PARTIAL: moves SOURCE to ./NAME in the folder the shell
        // stands in, whole or not at all. Across file systems root's tar reads and the
        // user's writes (modes, dates, holes and the user's extended attributes go with it),
        // in records of 1 MiB; `r` collects which side failed (dash has no pipefail). A
        // folder is copied as PARTIAL itself, so its last rename stays in one folder: moving
        // a folder to another parent needs write access to it, which a read-only one lacks.
        // What arrives is made writable for the user, so emptying the Trash can remove it.
        const QString move = QStringLiteral(
            "tavimo_move() { [ -n \"$ok\" ] && ! { [ -e \"$2\" ] || [ -L \"$2\" ]; } || return 1; "
            "if [ \"$(stat -c %d -- \"$1\")\" = \"$(stat -c %d .)\" ]; then "
            "chown -R -P %1:%2 -- \"$1\" && mv -n -T -- \"$1\" \"$2\" || return 1; "
            "else "
            "if [ -d \"$1\" ] && [ ! -L \"$1\" ]; then s=\"$1\"; e=.; p=\"$3\"; "
            "else s=\"$(dirname -- \"$1\")\"; e=\"$(basename -- \"$1\")\"; p=\"$3/$e\"; fi; "
            "r=$( { { tar -C \"$s\" --xattrs --sparse -b 2048 -cf - -- \"$e\" || echo r >&3; } | "
            "{ %3 sh -c 'mkdir -m 700 -- \"$1\" && tar -C \"$1\" --xattrs \"--xattrs-include=user.*\" -b 2048 -B -xpf -' sh \"$3\" "
            "|| echo w >&3; }; } 3>&1 >/dev/null 2>&1 ); "
            "if [ -z \"$r\" ] && %3 mv -n -T -- \"$p\" \"$2\" && { [ \"$p\" = \"$3\" ] || %3 rmdir -- \"$3\"; }; "
            "then rm -rf -- \"$1\"; else %3 chmod -R u+w -- \"$3\" 2>/dev/null; %3 rm -rf -- \"$3\"; return 1; fi; "
            "fi; { [ -L \"$2\" ] || %3 chmod -R u+w -- \"$2\" 2>/dev/null; }; "
            "{ [ -e \"$2\" ] || [ -L \"$2\" ]; } && ! { [ -e \"$1\" ] || [ -L \"$1\" ]; }; }")
                                 .arg(user, dialect.group, asUser);
        steps.lines << move + QStringLiteral(
                           "; ok=; F=%1; T=\"$F\"/%2; "
                           "if [ -n \"$(find \"$F\" -maxdepth 0 -type d -user %3 2>/dev/null)\" ] && "
                           "R=$(cd -P -- \"$F\" && pwd -P) && cd -P -- \"$R\" && %5 mkdir -m 700 -- %2 2>/dev/null && "
                           "cd -P -- %2 2>/dev/null && [ \"$(pwd -P)\" = \"$R\"/%2 ] && "
                           "[ -n \"$(find . -maxdepth 0 -type d -user %3 -empty)\" ]; then ok=1; "
                           "else cd /; echo %4 >&2; false; fi")
                           .arg(shellQuote(destination.trash), name, user,
                                shellQuote(QStringLiteral("Couldn't make a safe folder for the cleanup in the Trash.")),
                                asUser);
        for (qsizetype i = 0; i < files.size(); ++i) {
            steps.fileStep.push_back(int(steps.lines.size()));
            steps.fileTarget << destination.folder() + u'/' + entry(i);
            steps.lines << QStringLiteral("tavimo_move %1 %2 %3")
                               .arg(shellQuote(files[i]), shellQuote(QStringLiteral("./") + entry(i)),
                                    shellQuote(QStringLiteral("./.tavimo-partial-%1").arg(i)));
        }
        // A folder nothing went into is removed again, from its real parent.
        steps.lines << QStringLiteral("if [ -n \"$ok\" ] && [ -z \"$(ls -A)\" ]; then cd -P .. && rmdir -- %1; fi; cd /")
                           .arg(name);
    } else if (!files.isEmpty()) {
        const QString name = shellQuote(destination.name);
        const QString user = QString::number(uid);
        steps.lines << QStringLiteral(
                           "ok=; F=%1; T=\"$F\"/%2; "
                           "if [ -n \"$(find \"$F\" -maxdepth 0 -type d -user %3 2>/dev/null)\" ] && "
                           "R=$(cd -P -- \"$F\" && pwd -P) && mkdir -m 700 -- \"$T\" 2>/dev/null && "
                           "cd -P -- \"$T\" 2>/dev/null && [ \"$(pwd -P)\" = \"$R\"/%2 ] && "
                           "[ -n \"$(find . -maxdepth 0 -type d -user \"$(id -u)\" -empty)\" ]; then ok=1; "
                           "else cd /; echo %4 >&2; false; fi")
                           .arg(shellQuote(destination.trash), name, user,
                                shellQuote(QStringLiteral("Couldn't make a safe folder for the cleanup in the Trash.")));
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString target = shellQuote(QStringLiteral("./") + entry(i));
            steps.fileStep.push_back(int(steps.lines.size()));
            steps.fileTarget << destination.folder() + u'/' + entry(i);
            steps.lines << QStringLiteral("[ -n \"$ok\" ] && %1 %2 %3 && { [ -e %3 ] || [ -L %3 ]; }")
                               .arg(dialect.move, shellQuote(files[i]), target);
        }
        steps.lines << QStringLiteral("[ -n \"$ok\" ] && chown -R -P %1:%2 .").arg(user, dialect.group);
        // A folder nothing went into is removed again, from its real parent.
        steps.lines << QStringLiteral("if [ -n \"$ok\" ] && [ -z \"$(ls -A)\" ]; then cd -P .. && rmdir -- %1; fi; cd /")
                           .arg(name);
    }
    for (const QString& date : snapshots) {
        if (!dialect.deleteSnapshot || !isSnapshotDate(date)) {
            steps.snapshotStep.push_back(-1);
            continue;
        }
        steps.snapshotStep.push_back(int(steps.lines.size()));
        steps.lines << *dialect.deleteSnapshot + QLatin1Char(' ') + date + QStringLiteral(" >/dev/null");
    }
    return steps;
}

} // namespace tavimo
