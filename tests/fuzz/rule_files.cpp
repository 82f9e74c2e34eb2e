// The rule store's records as another program may have left them: the rules, the
// lists and the hit records, read the strict way. What reads is written back and
// reads again as the same.
#include "network/Blocklist.h"
#include "network/NetRule.h"
#include "platform/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

using namespace tavimo;

namespace {

// A fixed time keeps a run repeatable and gives both reads of a round trip the same "now".
const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);

QByteArray compact(const QJsonArray& array) { return QJsonDocument(array).toJson(QJsonDocument::Compact); }

// All or nothing: the loop goes on past a bad entry, and the reader's state, asked once at the
// end, discards the whole list. An empty array that reads well gives an empty vector, not nullopt.
std::optional<std::vector<NetRule>> readRules(const QByteArray& data) {
    StrictJson reader;
    std::vector<NetRule> rules;
    for (const QJsonValue& value : reader.arrayDocument(data))
        rules.push_back(NetRule::fromJson(reader, reader.object(value), now));
    return reader.ok() ? std::optional(std::move(rules)) : std::nullopt;
}

std::optional<std::vector<Blocklist>> readLists(const QByteArray& data) {
    StrictJson reader;
    std::vector<Blocklist> lists;
    for (const QJsonValue& value : reader.arrayDocument(data)) lists.push_back(Blocklist::fromJson(reader, reader.object(value)));
    return reader.ok() ? std::optional(std::move(lists)) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto rules = readRules(bytes)) {
        QJsonArray written;
        for (const NetRule& rule : *rules) {
            if (!rule.created.isValid()) std::abort();
            written.append(rule.json());
        }
        // Both sides are optionals, so written text that the reader refuses counts as a difference
        // and aborts as well.
        if (readRules(compact(written)) != rules) std::abort();
    }
    if (const auto lists = readLists(bytes)) {
        QJsonArray written;
        for (const Blocklist& list : *lists) {
            // The update time may be absent, but one that is present must be a valid date.
            if (list.updated && !list.updated->isValid()) std::abort();
            written.append(list.json());
        }
        if (readLists(compact(written)) != lists) std::abort();
    }
    // The hit records: id, record, id, record …
    StrictJson reader;
    const QJsonArray pairs = reader.arrayDocument(bytes);
    // Stops at the first failure and skips an id left without a record: of five elements, 0 to 3
    // are read as two pairs and element 4 is ignored.
    for (qsizetype i = 0; reader.ok() && i + 1 < pairs.size(); i += 2) {
        (void)reader.uuid(pairs[i]);
        const QJsonObject record = reader.object(pairs[i + 1]);
        (void)reader.integer(record, QLatin1String("count"));
        const std::optional<QDateTime> last = reader.optionalDate(record, QLatin1String("last"));
        // A date is judged only while the reader is still ok, as a refused record makes no promise
        // about its values.
        if (reader.ok() && last && !last->isValid()) std::abort();
    }
    return 0;
}
