/*
 * Turns nettop's comma-separated text into byte totals per process and per flow. Both parsers find
 * their column by its shape, NAME.PID or "<->", and read the two fields after it as received and
 * sent bytes. appBytes treats each line on its own, while flows remembers the last process line
 * and credits the flow lines below it to that process, so line order matters there. Lines and
 * fields are views into the output text, and what goes into a result is copied out of them.
 */
#include "platform/macos/Nettop.h"

#include "platform/DecimalText.h"

#include <QList>
#include <limits>

namespace tavimo::nettop {

namespace {

// The views point into `output` and are valid only as long as that string lives unchanged.
QList<QStringView> lines(const QString& output) {
    return QStringView(output).split(u'\n', Qt::SkipEmptyParts);
}

// Fields between commas; empty ones count, a trailing comma gives an empty last field.
QList<QStringView> fields(QStringView line) { return line.split(u','); }

// NAME.PID: the last dot is not the first character and only numeric characters follow it.
struct ProcessField {
    QStringView name;
    QStringView number;
};

// "my.app.512" gives the name "my.app" and the number "512"; ".512" and "my." give none.
std::optional<ProcessField> processField(QStringView field) {
    const qsizetype dot = field.lastIndexOf(u'.');
    if (dot <= 0 || dot == field.size() - 1) return std::nullopt;
    const QStringView number = field.mid(dot + 1);
    // isNumber accepts numeric characters beyond 0 to 9, so a match is not yet a usable pid and
    // the callers still parse it. toUcs4 joins surrogate pairs, so that a character outside the
    // basic plane is tested whole.
    for (const char32_t c : number.toUcs4())
        if (!QChar::isNumber(c)) return std::nullopt;
    return ProcessField{field.left(dot), number};
}

// Searching for the field, rather than taking the first one, lets other columns stand before it
// without shifting the byte counts.
std::optional<qsizetype> firstProcessField(const QList<QStringView>& fields) {
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (processField(fields[i])) return i;
    return std::nullopt;
}

// Compares against max - b because a + b would already have wrapped by the time it could be
// tested. With b = 1 only a = max is clamped.
std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// Hexadecimal digits, dot and colon. A wildcard peer is turned away here, since "*" is not among
// them.
bool isAddressCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F') || u == u'.' || u == u':';
}

} // namespace

TrafficSource::AppBytes appBytes(const QString& output) {
    TrafficSource::AppBytes result;
    for (const QStringView line : lines(output)) {
        const QList<QStringView> f = fields(line);
        const std::optional<qsizetype> at = firstProcessField(f);
        // Counts the fields behind the match: "a.7,10,20," splits into four, the match is at 0,
        // and three remain where two are needed.
        if (!at || f.size() - *at - 1 < 2) continue;
        const auto down = parseDecimal<std::uint64_t>(f[*at + 1]);
        const auto up = parseDecimal<std::uint64_t>(f[*at + 2]);
        if (!down || !up) continue;
        const ProcessField process = *processField(f[*at]);
        const auto pid = parseDecimal<std::int32_t>(process.number);
        if (!pid) continue;
        // Plain assignment, not a sum: this is where a later line replaces an earlier one for the
        // same pid.
        result[*pid] = {process.name.toString(), *down, *up};
    }
    return result;
}

TrafficSource::Flows flows(const QString& output) {
    TrafficSource::Flows result;
    // Zero stands for no process yet, so flow lines ahead of the first process line are dropped.
    std::int32_t current = 0;
    for (const QStringView line : lines(output)) {
        const QList<QStringView> f = fields(line);
        // The trailing comma counts as a field, so even a short process line such as "a.7,10,20,"
        // reaches four.
        if (f.size() < 4) continue;
        qsizetype flowAt = -1;
        for (qsizetype i = 0; i < f.size() && flowAt < 0; ++i)
            if (f[i].contains(QLatin1String("<->"))) flowAt = i;
        if (flowAt >= 0) {
            // Flow lines never change the current process.
            if (current <= 0 || f.size() - flowAt - 1 < 2) continue;
            const auto down = parseDecimal<std::uint64_t>(f[flowAt + 1]);
            const auto up = parseDecimal<std::uint64_t>(f[flowAt + 2]);
            if (!down || !up) continue;
            const std::optional<QString> ip = remoteAddress(f[flowAt]);
            if (!ip) continue;
            // Several connections of one process to one server are one flow: their bytes add up.
            FlowTraffic& flow = result[TrafficSource::flowKey(current, *ip)];
            flow.pid = current;
            flow.ip = *ip;
            // Clamping keeps a total at the maximum instead of letting it wrap round to a small
            // number.
            flow.down = saturatingSum(flow.down, *down);
            flow.up = saturatingSum(flow.up, *up);
            continue;
        }
        const std::optional<qsizetype> at = firstProcessField(f);
        if (!at) continue;
        if (const auto pid = parseDecimal<std::int32_t>(processField(f[*at])->number)) current = *pid;
    }
    return result;
}

// Cuts the field down step by step. For a tcp6 field, the remote part "A%en0.443" first loses
// ".443" as the port and then "%en0" as the zone, leaving "A" to be checked.
std::optional<QString> remoteAddress(QStringView flowField) {
    const qsizetype arrow = flowField.indexOf(QLatin1String("<->"));
    if (arrow < 0) return std::nullopt;
    QStringView rest = flowField.mid(arrow + 3);
    while (!rest.isEmpty() && isBlank(rest.front())) rest = rest.mid(1);
    while (!rest.isEmpty() && isBlank(rest.back())) rest.chop(1);

    // IPv6 flows write the port after a dot, IPv4 flows after a colon.
    const bool ipv6 = flowField.startsWith(QLatin1String("tcp6")) || flowField.startsWith(QLatin1String("udp6"));
    // The last separator is the one before the port. An IPv6 address contains colons itself, so
    // cutting at a colon there would remove part of the address.
    const qsizetype port = rest.lastIndexOf(ipv6 ? u'.' : u':');
    if (port >= 0) rest = rest.left(port);
    const qsizetype zone = rest.indexOf(u'%');
    if (zone >= 0) rest = rest.left(zone);
    while (!rest.isEmpty() && (rest.front() == u'[' || rest.front() == u']')) rest = rest.mid(1);
    while (!rest.isEmpty() && (rest.back() == u'[' || rest.back() == u']')) rest.chop(1);

    // The rest is empty when nothing but a port or brackets followed the arrow.
    if (rest.isEmpty() || rest.size() > 45) return std::nullopt;
    for (const QChar c : rest)
        if (!isAddressCharacter(c)) return std::nullopt;
    const QString address = rest.toString();
    // Tested last, so that the loopback check sees the bare address without port, zone or
    // brackets.
    if (isLoopbackPeer(address)) return std::nullopt;
    return address;
}

} // namespace tavimo::nettop
