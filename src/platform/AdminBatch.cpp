/*
 * Runs several shell steps as root behind one prompt and works out which of them failed. The
 * script collects the indexes of failed steps in a shell variable and, if there are any, prints
 * them to stderr after a marker and exits 1. runAdminBatch finds that marker in the runner's
 * message and turns the indexes back into per-step results.
 */
#include "platform/AdminBatch.h"

#include "platform/CommandRunner.h"

#include <QRegularExpression>

namespace tavimo {

namespace {

const QString kVar = QStringLiteral("tavimo_failed");
const QString kMarker = QStringLiteral("tavimo-failed-steps:");

// `$?` holds the status of the command just before, so a note must directly follow its step. If
// steps 0 and 2 fail, the variable ends up as " 0 2".
QString noteAfter(qsizetype index) {
    return QStringLiteral("[ $? -eq 0 ] || %1=\"$%1 %2\"").arg(kVar).arg(index);
}

} // namespace

QStringList adminBatchScript(const QStringList& steps) {
    QStringList pieces{kVar + QLatin1Char('=')};
    for (qsizetype i = 0; i < steps.size(); ++i) pieces << steps[i] << noteAfter(i);
    pieces << QStringLiteral("if [ -n \"$%1\" ]; then echo \"%2$%1\" >&2; exit 1; fi").arg(kVar, kMarker);
    return pieces;
}

bool isAdminBatchNote(const QString& piece) { return piece.contains(kVar); }

AdminBatchResult runAdminBatch(CommandRunner& runner, const QStringList& steps) {
    AdminBatchResult result;
    result.succeeded.assign(std::size_t(steps.size()), true);
    if (steps.isEmpty()) return result;

    const AdminOutcome outcome = runner.runAdmin(adminBatchScript(steps));
    const std::optional<QString> error = outcome.message();
    if (!error) return result;

    // Checked before the marker, since a batch that may have run must not be reported as notRun.
    if (outcome.mayHaveRun) {
        result.succeeded.assign(std::size_t(steps.size()), false);
        result.message = *error;
        result.unfinished = true;
        return result;
    }
    // The script prints its marker last, so the last match is the one to read.
    const qsizetype at = outcome.kind == AdminOutcome::Kind::failed ? error->lastIndexOf(kMarker) : -1;
    if (at < 0) {
        // No step reported back: the batch did not run (cancelled, no prompt, refused).
        result.succeeded.assign(std::size_t(steps.size()), false);
        result.message = *error;
        result.notRun = true;
        result.cancelled = outcome.kind == AdminOutcome::Kind::cancelled;
        result.noPrompt = outcome.kind == AdminOutcome::Kind::noPrompt;
        return result;
    }
    const qsizetype lineEnd = error->indexOf(QLatin1Char('\n'), at);
    const QString list = error->mid(at + kMarker.size(), lineEnd < 0 ? -1 : lineEnd - at - kMarker.size());
    for (const QString& token : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int index = token.toInt(&ok);
        // Tokens that are not an index of a step are ignored.
        if (ok && index >= 0 && index < steps.size()) result.succeeded[std::size_t(index)] = false;
    }
    QString output = *error;
    // Cuts out the marker line with its newline, so that only the other output reaches the
    // message.
    output.remove(at, lineEnd < 0 ? output.size() - at : lineEnd - at + 1);
    output = output.trimmed();
    result.message = output.isEmpty() ? QStringLiteral("An admin step failed.") : output;
    return result;
}

} // namespace tavimo
