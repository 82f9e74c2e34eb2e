#pragma once

#include <QString>
#include <QStringView>

namespace tavimo {

// Outside text as a log line may quote it: control characters and line ends written
// as \uXXXX, cut to `limit` characters with "…" after, so the text cannot forge lines
// of its own or flood the log.
QString loggable(QStringView text, qsizetype limit = 80);

} // namespace tavimo
