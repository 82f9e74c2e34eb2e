/*
 * Builds the tab's wording and its small yes-or-no rules as functions of their arguments, with no
 * state kept between calls. The title and detail of a connection share one test for a usable host
 * name, so the address appears in one of the two and not in both.
 */
#include "ui/network/NetworkTabText.h"

#include "network/NetConnection.h"
#include "platform/ByteCountFormatter.h"

#include <QStringList>

namespace tavimo::network_tab {

namespace {
// An empty reverse-DNS answer is no name: the row would have no title.
bool showsHost(const NetConnection& c) { return c.host && !c.host->isEmpty(); }
} // namespace

// The match is case-sensitive and at the start only: "proc:12" is a process, "my.proc:12" is not.
bool isProcessID(const QString& appID) { return appID.startsWith(QLatin1String("proc:")); }

QString connectionTitle(const NetConnection& c) { return showsHost(c) ? *c.host : c.remoteIP; }

// Without a host name, TCP, 443 and ESTABLISHED give "TCP port 443 · established", as the title
// already carries the address; an empty state drops its separator too.
QString connectionDetail(const NetConnection& c) {
    QStringList parts;
    if (showsHost(c)) parts << c.remoteIP;
    parts << c.proto + QStringLiteral(" port ") + QString::number(c.port);
    if (!c.state.isEmpty()) parts << c.state.toLower();
    return parts.join(QStringLiteral(" · "));
}

QString summaryLine(const QTime& since, std::int64_t totalDown, std::int64_t totalUp, const QLocale& locale) {
    // The locale shapes only the time; the byte counts are formatted without it.
    return QStringLiteral("Since ") + locale.toString(since, QLocale::ShortFormat) + QStringLiteral(": ↓ ") +
           byteCountText(totalDown) + QStringLiteral(" · ↑ ") + byteCountText(totalUp);
}

QString noConnectionsText(const QString& appID, const QString& hiddenProcesses) {
    // Both conditions are needed: a regular app without connections gets the plain text even while
    // other processes are hidden.
    return isProcessID(appID) && !hiddenProcesses.isEmpty() ? QStringLiteral("Server addresses of ") + hiddenProcesses + QStringLiteral(" aren't shown.")
                              : QStringLiteral("No open connections right now.");
}

QString emptyListText() { return QStringLiteral("Watching for network use…"); }

QString rowTip(bool geek, const QString& name) { return geek ? QStringLiteral("Open in Network Inspector") : name; }

QString disclosureTip(bool expanded) { return expanded ? QStringLiteral("Hide") : QStringLiteral("Quick look here"); }

QString disclosureLabel(bool expanded) {
    return expanded ? QStringLiteral("Hide connections") : QStringLiteral("Show connections");
}

QString blockTitle(bool blocked) { return blocked ? QStringLiteral("Unblock") : QStringLiteral("Block"); }

QString blockTip(bool blocked, bool asksPassword) {
    if (blocked)
        return asksPassword ? QStringLiteral("Let this Mac talk to this server again (asks for your password)")
                            : QStringLiteral("Let this Mac talk to this server again");
    // Only the tip for blocking mentions the restart, because that is when a block ends by itself.
    return asksPassword ? QStringLiteral("Stop this Mac from talking to this server, for every app (asks for your "
                                         "password). Lasts until the Mac restarts.")
                        : QStringLiteral("Stop this Mac from talking to this server, for every app. Lasts until the "
                                         "Mac restarts.");
}

// Tests length and characters, not whether the address parses. "2001:db8::7" passes, while
// "fe80::1%en0" fails at the percent sign, as do host names with letters beyond f, spaces and
// slashes.
bool isBlockableAddress(const QString& address) {
    if (address.isEmpty() || address.size() > 45) return false;
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex && u != '.' && u != ':') return false;
    }
    return true;
}

} // namespace tavimo::network_tab
