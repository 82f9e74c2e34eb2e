// A hosts file as the user may have edited it (any bytes, markers of the app's in any
// order, lines in the app's form) put through three applies and an undo:
// "old file \0 name \0 name …", the names shared out among the applies. Every line that
// stands inside no begin…end run of the app's form comes out of the first apply byte for
// byte and in order; the user's lines stay so through the next two, the undo leaves
// exactly them, and the app's own section goes even with the empty line before it
// deleted by hand.
#include "FuzzSupport.h"
#include "HostsCheck.h"
#include "network/NetworkMonitor.h"

#include <cstdint>

using namespace tavimo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietWarnings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [old, names] =
        fuzz::hostsInput(data, size, {QStringLiteral("ads.example"), QStringLiteral("b.example"), QStringLiteral("c.example")});
    QStringList shares[3];
    for (qsizetype i = 0; i < names.size(); ++i) shares[i % 3] << names[i];

    // Rules' domains, then a list's, then both.
    const QByteArray first = NetworkMonitor::hostsText(old, shares[0], {});
    const QList<QByteArray> user = fuzz::splitHostsText(first, fuzz::anyHostsName(shares[0])).user;
    fuzz::checkKeptInOrder(fuzz::linesOutsideRuns(old), user);
    if (user.size() > old.count('\n') + 1) std::abort();
    const QByteArray second = NetworkMonitor::hostsText(first, {}, shares[1]);
    if (fuzz::splitHostsText(second, fuzz::anyHostsName(shares[1])).user != user) std::abort();
    const QByteArray third = NetworkMonitor::hostsText(second, shares[2], shares[0]);
    if (fuzz::splitHostsText(third, fuzz::anyHostsName(shares[2] + shares[0])).user != user) std::abort();
    const QByteArray undone = NetworkMonitor::hostsText(third, {}, {});
    if (undone != fuzz::userText(user)) std::abort();

    // The empty line before the app's section deleted by hand, or the section on the
    // first line: it still goes.
    if (third.size() > undone.size()) {
        const QByteArray glued = (user.isEmpty() ? QByteArray() : undone) + third.mid(undone.size() + 1);
        if (NetworkMonitor::hostsText(glued, {}, {}) != undone) std::abort();
    }
    return 0;
}
