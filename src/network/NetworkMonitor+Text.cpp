/*
 * Turns rates, host names and addresses into what the network views show, and sets the order of
 * their rows. The functions read only their arguments and two constant lists, each built on first
 * use, so they need no particular call order. The domain and address checks walk their text
 * through views, which borrow from a string that must outlive them.
 */
#include "network/NetworkMonitor.h"

#include "platform/CFormat.h"
#include "platform/DecimalText.h"

#include <algorithm>
#include <array>

namespace tavimo {

QString NetworkMonitor::rateText(double r) {
    constexpr double mega = 1024.0 * 1024.0;
    // Written as a negation so that NaN, which fails every comparison, ends here along with
    // negative rates.
    if (!(r >= 1)) return QStringLiteral("0 KB/s");
    // The floor of 1 keeps a trickle visible: 300 bytes per second would otherwise round to "0
    // KB/s".
    if (r < mega) return cFormat("%.0f KB/s", std::max(r / 1024.0, 1.0));
    return cFormat("%.1f MB/s", r / mega);
}

QString NetworkMonitor::registrableDomain(const QString& host) {
    static const QStringList twoLevelSuffixes = {
        QStringLiteral("co.uk"),  QStringLiteral("org.uk"), QStringLiteral("ac.uk"),  QStringLiteral("com.au"),
        QStringLiteral("net.au"), QStringLiteral("co.jp"),  QStringLiteral("com.br"), QStringLiteral("co.nz"),
        QStringLiteral("com.cn"), QStringLiteral("com.mx"), QStringLiteral("co.za"),  QStringLiteral("co.in"),
        QStringLiteral("com.tr"), QStringLiteral("co.kr"),
    };
    const QString lower = host.toLower();
    // The last three non-empty labels, found from the end without splitting the whole
    // name: the inspector asks this for every server it lists.
    std::array<QStringView, 3> last;  // last[0] is the top-level label
    std::size_t found = 0;
    qsizetype end = lower.size();
    // Stopping at 0 matters: `end - 1` would become -1, which lastIndexOf takes as the last
    // character.
    while (found < last.size() && end > 0) {
        const qsizetype dot = lower.lastIndexOf(u'.', end - 1);
        // Empty labels are skipped: in "example.com." the first dot found is the last character,
        // so nothing is stored.
        if (end - dot > 1) last[found++] = QStringView(lower).sliced(dot + 1, end - dot - 1);
        if (dot < 0) break;
        end = dot;
    }
    // Nothing to cut off: "example.com" and "co.uk" both come back whole, only lower-cased.
    if (found < 3) return lower;
    QString lastTwo;
    lastTwo.reserve(last[1].size() + 1 + last[0].size());
    lastTwo.append(last[1]).append(u'.').append(last[0]);
    if (!twoLevelSuffixes.contains(lastTwo)) return lastTwo;
    QString three;
    three.reserve(last[2].size() + 1 + lastTwo.size());
    return three.append(last[2]).append(u'.').append(lastTwo);
}

bool NetworkMonitor::isPrivateAddress(const QString& address) {
    static const QStringList privatePrefixes = {
        QStringLiteral("10."), QStringLiteral("192.168."), QStringLiteral("169.254."), QStringLiteral("fd"),
        QStringLiteral("fc"),  QStringLiteral("fe80"),     QStringLiteral("127."),
    };
    for (const QString& prefix : privatePrefixes)
        if (address.startsWith(prefix, Qt::CaseInsensitive)) return true;
    // Looked at in place, part by part: the inspector asks this for every server it lists.
    std::array<long long, 4> numbers{};
    std::size_t count = 0;
    for (const QStringView part : QStringView(address).tokenize(u'.', Qt::SkipEmptyParts)) {
        if (const auto n = parseDecimal<long long>(part)) {
            if (count == numbers.size()) return false;  // more than four numbers
            numbers[count++] = *n;
        }
    }
    if (count != numbers.size()) return false;
    if (numbers[0] == 100 && numbers[1] >= 64 && numbers[1] <= 127) return true;  // shared address space
    return numbers[0] == 172 && numbers[1] >= 16 && numbers[1] <= 31;
}

// Equal rates and totals give false both ways, the strict order std::sort requires.
bool NetworkMonitor::appOrder(const NetApp& first, const NetApp& second) {
    const double firstRate = first.downPerSec + first.upPerSec;
    const double secondRate = second.downPerSec + second.upPerSec;
    if (firstRate != secondRate) return firstRate > secondRate;
    return first.totalDown + first.totalUp > second.totalDown + second.totalUp;
}

bool NetworkMonitor::connectionOrder(const NetConnection& first, const NetConnection& second) {
    const QString& firstName = first.host ? *first.host : first.remoteIP;
    const QString& secondName = second.host ? *second.host : second.remoteIP;
    return firstName < secondName;
}

} // namespace tavimo
