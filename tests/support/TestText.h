#pragma once

#include <QString>
#include <QStringList>
#include <string>

// A UTF-8 literal as a QString, for texts with typographic characters.
inline QString q(const char* text) { return QString::fromUtf8(text); }

// A list as lines of one text, for a failed assertion's message.
inline std::string joined(const QStringList& list) { return list.join('\n').toStdString(); }
