#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavimo {

// The domains of a hosts file or of a plain list of domains: distinct, lower case, in
// the order of their first appearance. Anything that is not a plausible domain is
// dropped, so a page of garbage gives an empty list.
QStringList parseBlocklist(const QString& text);

// A downloaded list as text: UTF-8 when it is valid UTF-8, else ISO Latin-1.
QString decodeBlocklist(const QByteArray& body);

} // namespace tavimo
