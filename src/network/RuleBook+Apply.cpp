// Putting the edited rules and the wanted lists into force.
#include "network/BlocklistText.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"

#include <QSet>
#include <algorithm>
#include <netdb.h>
#include <sys/socket.h>
#include <unordered_set>

namespace tavimo {

namespace {

// Hashes the characters a view shows, so a slice of a domain finds an equal target stored in
// another string.
struct ViewHash {
    std::size_t operator()(QStringView view) const noexcept { return qHash(view); }
};

// The targets of some rules, for the test whether a domain is one of them or lies under
// one: a lookup per label of the domain instead of a walk over the rules.
class DomainCover {
public:
    // `rules` must outlive the cover.
    explicit DomainCover(const std::vector<const NetRule*>& rules) {
        // Keeps views, not copies, so a target edited while the cover is in use would leave the
        // set pointing at old text.
        for (const NetRule* rule : rules) targets_.insert(QStringView(rule->target));
    }
    bool covers(QStringView domain) const {
        if (targets_.empty()) return false;
        // Tries the whole domain, then what follows each dot: "ads.example.com", "example.com",
        // "com". Cutting only after a dot keeps "badexample.com" from counting as lying under
        // "example.com".
        for (qsizetype from = 0;;) {
            if (targets_.count(domain.mid(from))) return true;
            const qsizetype dot = domain.indexOf(u'.', from);
            if (dot < 0) return false;
            from = dot + 1;
        }
    }

private:
    std::unordered_set<QStringView, ViewHash> targets_;
};

// The pointers lead into `rules`, so that vector must outlive the result and must not grow or
// shrink meanwhile.
template <typename Keep>
std::vector<const NetRule*> rulesWhere(const std::vector<NetRule>& rules, Keep keep) {
    std::vector<const NetRule*> chosen;
    for (const NetRule& rule : rules)
        if (keep(rule)) chosen.push_back(&rule);
    return chosen;
}

} // namespace

QStringList RuleBook::resolveAddresses(const QString& host) {
    // The resolver reads a C string: a name with a NUL in it would be cut short there.
    if (!isHostsName(host)) return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0) return {};
    QStringList addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        char text[1025];
        // NI_NUMERICHOST writes the address as digits without a second lookup; an entry that can't
        // be written is skipped and the others still count.
        if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
        const QString address = QString::fromLatin1(text);
        if (!addresses.contains(address)) addresses << address;
    }
    freeaddrinfo(found);
    return addresses;
}

// Checks characters and length, not full address syntax; 45 is the longest text an IPv6 address
// can take. A zone suffix such as "%en0" fails on its "%". Unspecified and loopback addresses are
// refused because a block on them would hit the machine's own traffic.
bool RuleBook::isUsableAddress(const QString& address) {
    if (address.isEmpty() || address.size() > 45) return false;
    for (const QChar c : address)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'.' || c == u':'))
            return false;
    return address != QLatin1String("0.0.0.0") && address != QLatin1String("::") && address != QLatin1String("::1") &&
           !address.startsWith(QLatin1String("127."));
}

// The filter lets every rule through, so disabled rules and allows count here as well.
bool RuleBook::anyRuleCovers(const QString& domain, const std::vector<NetRule>& rules) {
    return DomainCover(rulesWhere(rules, [](const NetRule&) { return true; })).covers(domain);
}

// Works on its own copy of the rules: resolves them, gathers what the blocks name, takes out what
// the allows name, and hands the copy back with its new addresses. It waits on the resolver twice
// per enabled domain rule, which is why apply runs it in the background.
RuleBook::Collected RuleBook::resolveAndCollect(std::vector<NetRule> snapshot, const QStringList& seenNames,
                                                const QStringList& listDomains, const Resolver& resolve) {
    for (NetRule& rule : snapshot) {
        // Allows are resolved too, since setApplied indexes their addresses for counting hits.
        if (!rule.enabled || rule.kind != NetRule::Kind::domain) continue;
        // A domain's addresses only grow between applies, so a name that stops resolving still blocks.
        QStringList all = rule.resolved;
        all += resolve(rule.target);
        all += resolve(QStringLiteral("www.") + rule.target);
        all.removeIf([](const QString& address) { return !isUsableAddress(address); });
        // std::unique drops only neighbours, so the sort has to come first: stored A, B and fresh
        // B, C end as A, B, C.
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        rule.resolved = all;
    }

    // Both selections point into `snapshot`, so it stays unchanged from here until it is moved
    // into the result.
    const auto blockDomains = rulesWhere(snapshot, [](const NetRule& r) {
        return r.enabled && !r.allow && r.kind == NetRule::Kind::domain;
    });
    const auto allows = rulesWhere(snapshot, [](const NetRule& r) { return r.enabled && r.allow; });
    QSet<QString> addresses;
    QSet<QString> domains;
    for (const NetRule& rule : snapshot) {
        if (!rule.enabled || rule.allow) continue;
        if (rule.kind == NetRule::Kind::address) {
            addresses.insert(rule.target);
        } else {
            for (const QString& address : rule.resolved) addresses.insert(address);
            domains.insert(rule.target);
            domains.insert(QStringLiteral("www.") + rule.target);
        }
    }
    const DomainCover blocked(blockDomains);
    for (const QString& name : seenNames)
        if (blocked.covers(name)) domains.insert(name);

    Collected result;
    QSet<QString> allowedAddresses;
    for (const NetRule* rule : allows) allowedAddresses.insert(rule->target);
    for (const QString& address : addresses)
        if (!allowedAddresses.contains(address)) result.addresses << address;
    // An allow wins over a block for its target and everything under it: allowing cdn.example.com
    // takes out that name but leaves example.com blocked.
    const DomainCover allowed(allows);
    for (const QString& domain : domains)
        if (!allowed.covers(domain)) result.domains << domain;
    // QSet has no fixed order; sorting gives the same output for the same rules.
    std::sort(result.addresses.begin(), result.addresses.end());
    std::sort(result.domains.begin(), result.domains.end());

    // List domains that a rule already blocks aren't repeated, and allows exempt list domains as
    // well.
    const QSet<QString> ruleDomains(result.domains.begin(), result.domains.end());
    result.listDomains.reserve(listDomains.size());
    for (const QString& domain : listDomains)
        if (!ruleDomains.contains(domain) && !allowed.covers(domain)) result.listDomains << domain;
    result.snapshot = std::move(snapshot);
    return result;
}

NetworkMonitor& RuleBook::monitor() const {
    return applyServices_.monitor ? *applyServices_.monitor : NetworkMonitor::shared();
}

// A call during a running apply is dropped, not queued. Rules, list ids and seen names are copied
// before the background step, so later edits don't alter what is being applied. The book must
// outlive that step, which reads the list files through it.
void RuleBook::apply(const QString& message) {
    if (applying_) return;
    applying_ = true;
    emit changed();
    const std::set<QString> wanted = wantedListIDs();
    applyServices_.queues.background([this, snapshot = rules_, wanted, seen = monitor().seenHostNames(), message,
                                      resolve = applyServices_.resolve, main = applyServices_.queues.main] {
        Collected collected =
            resolveAndCollect(snapshot, seen, readListDomains(QStringList(wanted.begin(), wanted.end())), resolve);
        main(this, [this, collected = std::move(collected), wanted, message] { finishApply(collected, wanted, message); });
    });
}

void RuleBook::finishApply(const Collected& collected, const std::set<QString>& wanted, const QString& message) {
    monitor().applyBlocks(collected.addresses, collected.domains, collected.listDomains,
                          [this, snapshot = collected.snapshot, wanted, message](std::optional<QString> failure) {
                              // Cleared on success and failure alike, or no later apply could
                              // start. After a failure applied_ and appliedLists_ stay as they
                              // were, so the changes still show as pending.
                              applying_ = false;
                              if (failure) {
                                  message_ = failure;
                                  messageFailed_ = true;
                                  emit changed();
                                  return;
                              }
                              // Only the resolved addresses: edits made during the apply stay.
                              for (const NetRule& done : snapshot) {
                                  // Matched by id because positions may have shifted; a rule
                                  // deleted meanwhile is simply not found.
                                  const auto rule = std::find_if(rules_.begin(), rules_.end(),
                                                                 [&](const NetRule& r) { return r.id == done.id; });
                                  if (rule != rules_.end()) rule->resolved = done.resolved;
                              }
                              // Records the snapshot, not rules_, as being in force: a rule
                              // switched off during the apply then still differs and counts as
                              // pending.
                              setApplied(snapshot);
                              appliedLists_ = wanted;
                              save();
                              message_ = message;
                              messageFailed_ = false;
                              emit changed();
                          });
}

} // namespace tavimo
