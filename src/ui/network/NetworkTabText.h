#pragma once

#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>

namespace tavimo {

struct NetConnection;

// The Network tab's texts and rules, shared with the inspector where it shows the same.
namespace network_tab {

// A process that belongs to no regular app: no app icon, no server addresses shown.
bool isProcessID(const QString& appID);
// The first line of a connection row: the host name, else the address.
QString connectionTitle(const NetConnection& connection);
// "203.0.113.7 · TCP port 443 · established": the address only under a host name,
// the state only when there is one.
QString connectionDetail(const NetConnection& connection);
// "Since 10:00 AM: ↓ 1.2 MB · ↑ 300 KB".
QString summaryLine(const QTime& since, std::int64_t totalDown, std::int64_t totalUp,
                    const QLocale& locale = QLocale());
// What an expanded app without connections shows; `hiddenProcesses` names the
// processes whose servers only the administrator may see (empty: none are hidden).
QString noConnectionsText(const QString& appID, const QString& hiddenProcesses);
QString emptyListText();
// The row button's tooltip: the inspector in Geek mode, the name in Simple mode.
QString rowTip(bool geek, const QString& name);
QString disclosureTip(bool expanded);
QString disclosureLabel(bool expanded);
QString blockTitle(bool blocked);
// Without the password where blocking asks for none (as root).
QString blockTip(bool blocked, bool asksPassword);
// An address the packet filter can take: 1 to 45 hexadecimal digits, dots and colons.
bool isBlockableAddress(const QString& address);

} // namespace network_tab

} // namespace tavimo
