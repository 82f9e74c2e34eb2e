/*
 * Builds the list column's display strings from plain values; no function here keeps state, so a
 * row's text depends only on its arguments.
 */
#include "ui/network/InspectorListText.h"

#include "network/NetworkMonitor.h"
#include "platform/ByteCountFormatter.h"
#include "ui/network/InspectorLists.h"

namespace tavimo::inspector_list {

namespace {
QString counted(int n, const char* noun) {
    // Plural is a bare "s" for every count but 1, so 0 gives "0 apps"; a noun must be Latin-1 and
    // pluralise that way.
    return QString::number(n) + u' ' + QLatin1String(noun) + (n == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

QString countsText(int apps, int servers) { return counted(apps, "app") + QStringLiteral(" · ") + counted(servers, "server"); }

QString emptyText(bool anyAppSeen) {
    return anyAppSeen ? QStringLiteral("Nothing matches.")
                      : QStringLiteral("Watching… apps appear as soon as they use the network.");
}

std::optional<QString> domainBytesText(const TrafficBucket& bytes) {
    const std::int64_t sum = bytes.down + bytes.up;
    if (sum < 1) return std::nullopt;
    return byteCountText(sum);
}

std::optional<QString> serverBytesText(const TrafficBucket& bytes) {
    // Tests the sum, so one idle direction still shows: down 0 and up 500 give both halves.
    if (bytes.down + bytes.up < 1) return std::nullopt;
    return QStringLiteral("↓") + byteCountText(bytes.down) + QStringLiteral(" ↑") + byteCountText(bytes.up);
}

QString appRateText(double downPerSec) { return QStringLiteral("↓ ") + NetworkMonitor::rateText(downPerSec); }

QString domainSymbol(const QString& name) {
    return name == inspector::ipAddressesGroup ? QStringLiteral("desktopcomputer") : QStringLiteral("globe");
}

QStringList domainMenu(const QString& name) {
    // Index 0 is "Show Rules" here but the block item for a real domain, so an index holds only
    // for the same name.
    if (name == inspector::ipAddressesGroup) return {showRulesTitle};
    return {QStringLiteral("Block ") + name + QStringLiteral(" for every app…"), showRulesTitle};
}

} // namespace tavimo::inspector_list
