#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

namespace tavimo {

// A file's path is bytes; most are UTF-8, but a name from an old archive or another
// system may not be. Paths are held as text all the same: each byte that is not part
// of valid UTF-8 is kept as one code point U+DC80…U+DCFF (an unpaired surrogate, which
// no valid UTF-8 ever decodes to), so the text turns back into exactly the bytes it
// came from. Qt draws such a code point as the replacement character "�".
// The disk features' file code reads names and hands paths to the system through
// these two; Qt's own file name codec would replace those bytes and lose the file.
QString pathFromBytes(QByteArrayView bytes);
QByteArray pathBytes(QStringView path);

// The path as a "file:" URL with every byte outside the unreserved set
// percent-encoded, as file managers and other tools take it.
QUrl fileUrl(const QString& path);

} // namespace tavimo
