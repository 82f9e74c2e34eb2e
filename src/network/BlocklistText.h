#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

namespace tavimo {

// The domains of one list in the form of its file: UTF-8, one per line joined with
// "\n", no line end after the last.
struct BlocklistDomains {
    QByteArray lines;
    std::int64_t count = 0;
};

// The domains of a hosts file or of a plain list of domains: distinct, lower case, in
// the order of their first appearance. Anything that is not a plausible domain is
// dropped, so a page of garbage gives an empty list.
QStringList parseBlocklist(const QString& text);

// The same for a downloaded list, read as UTF-8 when it is valid UTF-8, else as ISO
// Latin-1. Works on the bytes, as lists run to millions of lines.
BlocklistDomains parseBlocklistBody(const QByteArray& body);

// A name the hosts file may carry after an address: 1 to 253 characters, each an ASCII
// letter or digit, ".", "-", "_" or a letter or number beyond ASCII (as the parser keeps
// them), the first neither "." nor "-". Nothing else (a line end, a blank, a "#") can
// stand in it, so it never adds a line or a field of its own.
bool isHostsName(QStringView name);

} // namespace tavimo
