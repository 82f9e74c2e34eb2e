#include "platform/RootSafePath.h"

#include "platform/CommandRunner.h"

#include <QStringList>

namespace tavimo {

QString rootSafePath(const QString& path, const QString& variable, const RootSafePathTools& tools,
                     const QString& trusted) {
    QString trustedCase;
    if (!trusted.isEmpty()) {
        QStringList folders{QStringLiteral("/")};
        for (qsizetype at = trusted.indexOf(u'/', 1); at > 0; at = trusted.indexOf(u'/', at + 1))
            folders << shellQuote(trusted.left(at));
        if (trusted != QLatin1String("/")) folders << shellQuote(trusted);
        trustedCase = QStringLiteral("case $1 in %1) return 0;; esac; ").arg(folders.join(u'|'));
    }
    // A folder is safe when find lists it as owned by root (or this step's user) and
    // writable neither by its group nor by others; a link is never a folder here.
    const QString safe =
        QStringLiteral("tavimo_safe() { %1[ -d \"$1\" ] && [ ! -L \"$1\" ] && [ -n \"$(%2 \"$1\" -prune "
                       "\\( -user 0 -o -user \"$tavimo_me\" \\) ! -perm -020 ! -perm -002 -print)\" ]; }")
            .arg(trustedCase, shellQuote(tools.find));
    // Names are taken one by one from what is left of the path, starting at "/". A folder
    // is checked before anything in it is looked at, so each name is read in a folder no
    // user can change; a link's text is put in front of what is left (from "/" when it is
    // absolute); "." and ".." move within folders already checked.
    const QString walk = QStringLiteral(
        "tavimo_walk() { tavimo_rest=$1; tavimo_at=; tavimo_hops=0; tavimo_safe / || return 1; "
        "while :; do "
        "while [ \"${tavimo_rest#/}\" != \"$tavimo_rest\" ]; do tavimo_rest=${tavimo_rest#/}; done; "
        "case $tavimo_rest in */*) tavimo_name=${tavimo_rest%%/*}; tavimo_rest=${tavimo_rest#*/}; tavimo_last=;; "
        "*) tavimo_name=$tavimo_rest; tavimo_rest=; tavimo_last=1;; esac; "
        "case $tavimo_name in '') return 1;; .) [ -z \"$tavimo_last\" ] || return 1; continue;; "
        "..) [ -z \"$tavimo_last\" ] || return 1; tavimo_at=${tavimo_at%/*}; continue;; esac; "
        "tavimo_next=$tavimo_at/$tavimo_name; "
        "if [ -L \"$tavimo_next\" ]; then "
        "tavimo_hops=$((tavimo_hops + 1)); [ \"$tavimo_hops\" -le 40 ] || return 1; "
        "tavimo_link=$(%1 -- \"$tavimo_next\" && echo x) || return 1; tavimo_link=${tavimo_link%?x}; "
        "[ -n \"$tavimo_link\" ] || return 1; "
        "case $tavimo_link in /*) tavimo_at=;; esac; "
        "if [ -n \"$tavimo_last\" ]; then tavimo_rest=$tavimo_link; else tavimo_rest=$tavimo_link/$tavimo_rest; fi; "
        "elif [ -n \"$tavimo_last\" ]; then [ -f \"$tavimo_next\" ] || return 1; %2=$tavimo_next; return 0; "
        "else tavimo_safe \"$tavimo_next\" || return 1; tavimo_at=$tavimo_next; fi; "
        "done; }")
        .arg(shellQuote(tools.readlink), variable);
    return QStringLiteral("{ %1=; tavimo_me=$(%2 -u) && %3; %4; tavimo_walk %5; }")
        .arg(variable, shellQuote(tools.id), safe, walk, shellQuote(path));
}

} // namespace tavimo
