/*
 * Reads lsof's tagged lines in one pass into lists of connections by process. Lines fill in the
 * current process, protocol, state and pending peer; commit() stores the peer once the next
 * process, file or protocol line shows that the file is complete.
 */
#include "platform/macos/Lsof.h"

#include "platform/DecimalText.h"

#include <QList>

#include <algorithm>

namespace tavimo::lsof {

namespace {

struct Endpoint {
    QString address;
    std::int64_t port = 0;
};

// The peer of an "n" value such as "10.0.0.2:600->[2606:4700::1111]:443".
std::optional<Endpoint> peer(QStringView name) {
    const qsizetype arrow = name.indexOf(QLatin1String("->"));
    if (arrow < 0) return std::nullopt;
    const QStringView remote = name.mid(arrow + 2);
    // The last colon, as IPv6 addresses hold colons too: "[2606:4700::1111]:443" gives port 443
    // and, without brackets, 2606:4700::1111.
    const qsizetype colon = remote.lastIndexOf(u':');
    if (colon < 0) return std::nullopt;
    const auto port = parseDecimal<std::int64_t>(remote.mid(colon + 1));
    if (!port) return std::nullopt;
    QStringView address = remote.left(colon);
    while (!address.isEmpty() && (address.front() == u'[' || address.front() == u']')) address = address.mid(1);
    while (!address.isEmpty() && (address.back() == u'[' || address.back() == u']')) address.chop(1);
    const QString text = address.toString();
    if (!isConnectionPeer(text)) return std::nullopt;
    return Endpoint{text, *port};
}

} // namespace

TrafficSource::Connections connections(const QString& output) {
    TrafficSource::Connections result;
    std::int32_t pid = 0;
    QString protocol;
    QString state;
    std::optional<Endpoint> pending;

    // Each file starts without a peer and without a state; the protocol is every file's own.
    const auto commit = [&] {
        // A process line that does not parse sets pid to 0, so its files are dropped instead of
        // going to the process before.
        if (pending && pid >= 1) {
            const SocketConnection connection{pending->address, pending->port, protocol, state};
            std::vector<SocketConnection>& list = result[pid];
            if (std::find(list.begin(), list.end(), connection) == list.end()) list.push_back(connection);
        }
        pending.reset();
        state.clear();
    };

    for (const QStringView line : QStringView(output).split(u'\n', Qt::SkipEmptyParts)) {
        // Skipping empty lines above guarantees the tag character that this and front() need.
        const QStringView value = line.mid(1);
        switch (line.front().unicode()) {
        case u'p':
            // Must come before pid changes, or the previous process's last file would be stored
            // under the new one.
            commit();
            pid = parseDecimal<std::int32_t>(value).value_or(0);
            break;
        case u'f':
            commit();
            break;
        case u'P':
            // Without "f" in the field list lsof prints no file lines: each network
            // file's own protocol line is where it begins.
            commit();
            protocol = value.toString();
            break;
        case u'n':
            if (std::optional<Endpoint> endpoint = peer(value)) pending = std::move(endpoint);
            break;
        case u'T':
            // Other TCP details, such as queue sizes, share this tag and are ignored.
            if (value.startsWith(QLatin1String("ST="))) state = value.mid(3).toString();
            break;
        default:
            break;
        }
    }
    // No further line follows the last file to store it.
    commit();
    return result;
}

} // namespace tavimo::lsof
