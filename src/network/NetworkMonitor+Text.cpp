#include "network/NetworkMonitor.h"

#include "platform/DecimalText.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tavimo {

namespace {

// printf's "%.Nf" in the C locale, whatever locale the process runs under.
QString fixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, decimals);
    return ec == std::errc() ? QString::fromLatin1(buffer.data(), end - buffer.data()) : QString();
}

} // namespace

QString NetworkMonitor::rateText(double r) {
    constexpr double mega = 1024.0 * 1024.0;
    if (!(r >= 1)) return QStringLiteral("0 KB/s");
    if (r < mega) return fixed(std::max(r / 1024.0, 1.0), 0) + QStringLiteral(" KB/s");
    return fixed(r / mega, 1) + QStringLiteral(" MB/s");
}

QString NetworkMonitor::registrableDomain(const QString& host) {
    static const QStringList twoLevelSuffixes = {
        QStringLiteral("co.uk"),  QStringLiteral("org.uk"), QStringLiteral("ac.uk"),  QStringLiteral("com.au"),
        QStringLiteral("net.au"), QStringLiteral("co.jp"),  QStringLiteral("com.br"), QStringLiteral("co.nz"),
        QStringLiteral("com.cn"), QStringLiteral("com.mx"), QStringLiteral("co.za"),  QStringLiteral("co.in"),
        QStringLiteral("com.tr"), QStringLiteral("co.kr"),
    };
    const QString lower = host.toLower();
    const QStringList labels = lower.split(u'.', Qt::SkipEmptyParts);
    if (labels.size() < 3) return lower;
    const qsizetype n = labels.size();
    const QString lastTwo = labels[n - 2] + u'.' + labels[n - 1];
    if (twoLevelSuffixes.contains(lastTwo)) return labels[n - 3] + u'.' + lastTwo;
    return lastTwo;
}

bool NetworkMonitor::isPrivateAddress(const QString& address) {
    static const QStringList privatePrefixes = {
        QStringLiteral("10."), QStringLiteral("192.168."), QStringLiteral("169.254."), QStringLiteral("fd"),
        QStringLiteral("fc"),  QStringLiteral("fe80"),     QStringLiteral("127."),
    };
    const QString a = address.toLower();
    for (const QString& prefix : privatePrefixes)
        if (a.startsWith(prefix)) return true;
    std::vector<long long> numbers;
    for (const QString& part : a.split(u'.', Qt::SkipEmptyParts))
        if (const auto n = parseDecimal<long long>(part)) numbers.push_back(*n);
    if (numbers.size() != 4) return false;
    if (numbers[0] == 100 && numbers[1] >= 64 && numbers[1] <= 127) return true;  // shared address space
    return numbers[0] == 172 && numbers[1] >= 16 && numbers[1] <= 31;
}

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
