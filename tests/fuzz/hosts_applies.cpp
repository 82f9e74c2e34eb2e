// A hosts file as the user may have edited it (any bytes, markers of the app's in any
// order, lines in the app's form) put through three applies and an undo:
// "old file \0 name \0 name …", the names shared out among the applies. The user's
// lines come out of the first apply byte for byte as they stood outside the app's whole
// sections, stay so through the next two, none of the lines that look nothing like the
// app's goes, and the undo leaves exactly the user's lines.
#include "FuzzSupport.h"
#include "HostsCheck.h"
#include "network/NetworkMonitor.h"

#include <QHash>
#include <cstdint>

using namespace tavimo;

namespace {

// Lines that neither are a marker nor have the form of a line of the app's section.
QHash<QByteArray, int> plainLines(const QList<QByteArray>& lines) {
    QHash<QByteArray, int> counts;
    for (const QByteArray& line : lines)
        if (line != fuzz::hostsBegin && line != fuzz::hostsEnd && !line.startsWith("0.0.0.0 ") && !line.startsWith("::0 ") &&
            !line.isEmpty())
            ++counts[line];
    return counts;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietWarnings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [old, names] =
        fuzz::hostsInput(data, size, {QStringLiteral("ads.example"), QStringLiteral("b.example"), QStringLiteral("c.example")});
    QStringList shares[3];
    for (qsizetype i = 0; i < names.size(); ++i) shares[i % 3] << names[i];

    const QList<QByteArray> user = fuzz::linesOutsideSections(old);
    if (plainLines(user) != plainLines(old.split('\n'))) std::abort();

    // Rules' domains, then a list's, then both.
    const QByteArray first = NetworkMonitor::hostsText(old, shares[0], {});
    (void)fuzz::checkHostsText(first, user);
    const QByteArray second = NetworkMonitor::hostsText(first, {}, shares[1]);
    (void)fuzz::checkHostsText(second, user);
    const QByteArray third = NetworkMonitor::hostsText(second, shares[2], shares[0]);
    (void)fuzz::checkHostsText(third, user);
    if (NetworkMonitor::hostsText(third, {}, {}) != fuzz::userText(user)) std::abort();
    return 0;
}
