#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo {

// The cheap first test of two large files for equal content: the SHA-256 of the
// first MiB, of the last MiB when the file is longer than 2 MiB, and of its
// length, as 64 hex digits. Equal content gives equal fingerprints; files that
// differ only in the middle do too. None when the file cannot be opened.
std::optional<QString> headTailFingerprint(const QString& path);

// The files of `paths` whose contents are equal byte for byte, as groups of two or
// more indexes into `paths`, each group in the given order, groups in the order of
// their first file. All files are read side by side, chunk by chunk, so each is
// read at most once and a file leaves as soon as it differs from all others. A file
// that cannot be opened or read is left out.
QList<QList<qsizetype>> sameContentGroups(const QStringList& paths);

} // namespace tavimo
