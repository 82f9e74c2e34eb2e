#include "network/BlocklistText.h"

#include <QByteArrayView>
#include <QHash>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace tavimo {

namespace {

// Names every hosts file carries for the machine itself.
bool isSkipped(QByteArrayView name) {
    static constexpr std::array<QByteArrayView, 12> skipped{
        "localhost",     "localhost.localdomain", "local",          "broadcasthost",
        "0.0.0.0",       "ip6-localhost",         "ip6-loopback",   "ip6-localnet",
        "ip6-mcastprefix", "ip6-allnodes",        "ip6-allrouters", "ip6-allhosts",
    };
    return std::find(skipped.begin(), skipped.end(), name) != skipped.end();
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; });
}

constexpr bool isAsciiDigit(char32_t c) { return c >= u'0' && c <= u'9'; }

// "0.0.0.0", "127.0.0.1", "::", "::1": the address column of a hosts line.
bool looksLikeAddress(QByteArrayView token) {
    if (!token.contains('.') && !token.contains(':')) return false;
    const auto addressCharacter = [](char32_t c) {
        return c == u'.' || c == u':' || isAsciiDigit(c) || (c > 0x7f && QChar::isNumber(c));
    };
    if (isAscii(token)) return std::all_of(token.begin(), token.end(), addressCharacter);
    const QList<uint> codePoints = QString::fromUtf8(token).toUcs4();
    return std::all_of(codePoints.begin(), codePoints.end(), addressCharacter);
}

constexpr bool isAsciiNameCharacter(char32_t c) {
    return (c >= u'a' && c <= u'z') || isAsciiDigit(c) || c == u'.' || c == u'-' || c == u'_';
}

bool isNameCharacter(char32_t c) { return c < 0x80 ? isAsciiNameCharacter(c) : QChar::isLetterOrNumber(c); }

// Besides its characters, a lower-cased name to keep has 4 to 253 of them, a dot, no
// "." or "-" in front, and is none of the machine's own names.
bool hasDomainShape(QByteArrayView name, qsizetype characters) {
    return characters >= 4 && characters <= 253 && name.contains('.') && name.front() != '.' &&
           name.front() != '-' && !isSkipped(name);
}

// The kept domains, written one after another into the list's file text, with a set
// over them for the repeat test. Lists run to millions of names, so the set is one
// table of 64-bit slots, open addressing: each holds where its name starts in the text
// and part of the name's hash, so a probe reads a kept name only when hashes agree.
// A name is looked up one candidate late, after its slot was asked into the cache
// while the next line was read: the wait for memory is what a lookup costs.
class KeptDomains {
public:
    explicit KeptDomains(qsizetype inputSize) {
        // Uninitialised: pages are touched only as names are written.
        out_.resize(inputSize + 256);
        // About one name per 48 bytes of a hosts file; the table stays at most three quarters full.
        while ((size_t(1) << bits_) < size_t(inputSize / 36)) ++bits_;
        slots_.reset(static_cast<std::uint64_t*>(std::calloc(size_t(1) << bits_, sizeof(std::uint64_t))));
    }

    // A candidate is written at the end of the text and taken back when it is no
    // domain or was kept before.
    qsizetype begin() {
        if (names_ > 0) *append(1) = '\n';
        return size_;
    }
    char* append(qsizetype size) {
        if (size_ + size > out_.size()) out_.resize(std::max(out_.size() * 2, size_ + size));
        char* at = out_.data() + size_;
        size_ += size;
        return at;
    }
    // Takes back what was written of the candidate.
    void restart(qsizetype start) { size_ = start; }
    QByteArrayView candidate(qsizetype start) const { return QByteArrayView(out_.constData() + start, size_ - start); }

    void keepOrDrop(qsizetype start, bool isDomain) {
        if (!isDomain) {
            size_ = names_ > 0 ? start - 1 : 0;
            return;
        }
        Candidate current{start, qHash(candidate(start), seed_)};
        __builtin_prefetch(&slots_[slot(current.hash)]);
        if (pending_ && !insert(*pending_)) {
            // The name before was kept already: this one takes its place.
            const qsizetype from = pending_->start;
            std::memmove(out_.data() + from, out_.constData() + current.start, size_t(size_ - current.start));
            size_ -= current.start - from;
            current.start = from;
            --names_;
        }
        pending_ = current;
        ++names_;
    }

    BlocklistDomains take() {
        if (pending_ && !insert(*pending_)) size_ = names_ > 1 ? pending_->start - 1 : 0;
        out_.truncate(size_);
        return {std::move(out_), count_};
    }

private:
    static constexpr int startBits = 40;  // names start in the first terabyte of text
    static constexpr std::uint64_t startMask = (std::uint64_t(1) << startBits) - 1;

    struct Candidate {
        qsizetype start;
        size_t hash;
    };

    // Adds the name of `c` unless it was kept before. Every kept name stands before
    // `c` and is followed by a line end.
    bool insert(const Candidate& c) {
        const qsizetype end = std::find(out_.constData() + c.start, out_.constData() + size_, '\n') - out_.constData();
        const QByteArrayView name(out_.constData() + c.start, end - c.start);
        const size_t hash = c.hash;
        const std::uint64_t tag = std::uint64_t(hash) >> startBits << startBits;
        const size_t mask = (size_t(1) << bits_) - 1;
        size_t i = slot(hash);
        for (; slots_[i] != 0; i = (i + 1) & mask) {
            if ((slots_[i] & ~startMask) != tag) continue;
            // A kept name is followed by the line end written before the candidate.
            const char* kept = out_.constData() + ((slots_[i] & startMask) - 1);
            if (std::memcmp(kept, name.data(), size_t(name.size())) == 0 && kept[name.size()] == '\n') return false;
        }
        slots_[i] = tag | std::uint64_t(c.start + 1);
        if (++count_ * 4 > (std::int64_t(3) << bits_)) grow();
        return true;
    }

    // Spreads every bit of the hash over the slot number, so similar names
    // ("ads1.example.com", "ads2.example.com") do not crowd one run of slots.
    size_t slot(size_t hash) const { return size_t(std::uint64_t(hash) * 0x9E3779B97F4A7C15ull >> (64 - bits_)); }

    void grow() {
        const size_t oldSize = size_t(1) << bits_;
        Slots old(static_cast<std::uint64_t*>(std::calloc(oldSize * 2, sizeof(std::uint64_t))));
        old.swap(slots_);
        ++bits_;
        const size_t mask = (size_t(1) << bits_) - 1;
        const char* text = out_.constData();
        for (size_t k = 0; k < oldSize; ++k) {
            if (old[k] == 0) continue;
            const qsizetype start = qsizetype(old[k] & startMask) - 1;
            const void* lineEnd = std::memchr(text + start, '\n', size_t(size_ - start));
            const qsizetype end = lineEnd ? static_cast<const char*>(lineEnd) - text : size_;
            size_t i = slot(qHash(QByteArrayView(text + start, end - start), seed_));
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = old[k];
        }
    }

    struct Free {
        void operator()(std::uint64_t* p) const { std::free(p); }
    };
    using Slots = std::unique_ptr<std::uint64_t[], Free>;

    // Random for each run, so a list cannot be made to put its names in one run of slots.
    const size_t seed_ = QHashSeed::globalSeed();
    QByteArray out_;
    qsizetype size_ = 0;
    // Kept, and in the text (the kept ones and the one waiting).
    std::int64_t count_ = 0;
    std::int64_t names_ = 0;
    std::optional<Candidate> pending_;
    Slots slots_;
    int bits_ = 10;
};

// Each byte of a name lower-cased: 0 for an ASCII character no name has, `nonAscii`
// for a byte of a longer UTF-8 sequence.
constexpr char nonAscii = '\x80';
constexpr std::array<char, 256> asciiNameBytes = [] {
    std::array<char, 256> bytes{};
    for (int c = 0; c < 256; ++c) {
        const char32_t lower = (c >= 'A' && c <= 'Z') ? char32_t(c + 32) : char32_t(c);
        if (c >= 0x80) bytes[size_t(c)] = nonAscii;
        else if (isAsciiNameCharacter(lower)) bytes[size_t(c)] = char(lower);
    }
    return bytes;
}();

void keepUnicode(QByteArrayView token, qsizetype start, KeptDomains& kept) {
    kept.restart(start);
    const QString lower = QString::fromUtf8(token).toLower();
    const QList<uint> codePoints = lower.toUcs4();
    const QByteArray bytes = lower.toUtf8();
    std::memcpy(kept.append(bytes.size()), bytes.constData(), size_t(bytes.size()));
    kept.keepOrDrop(start, std::all_of(codePoints.begin(), codePoints.end(), isNameCharacter) &&
                               hasDomainShape(kept.candidate(start), codePoints.size()));
}

void keep(QByteArrayView token, KeptDomains& kept) {
    const qsizetype start = kept.begin();
    char* to = kept.append(token.size());
    for (const char c : token) {
        const char lower = asciiNameBytes[uchar(c)];
        if (lower == nonAscii) return keepUnicode(token, start, kept);
        // No name holds this character, in whatever case.
        if (lower == 0) return kept.keepOrDrop(start, false);
        *to++ = lower;
    }
    kept.keepOrDrop(start, hasDomainShape(kept.candidate(start), token.size()));
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

BlocklistDomains parseUtf8(QByteArrayView text) {
    if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);  // a byte-order mark
    KeptDomains kept(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* lineEnd = std::find_if(p, end, [](char c) { return c == '\n' || c == '\r'; });
        const char* const content = std::find(p, lineEnd, '#');
        const char* q = p;
        // The next token of the line before its comment; empty at the end.
        auto next = [&q, content]() {
            while (q < content && isBlank(*q)) ++q;
            const char* start = q;
            while (q < content && !isBlank(*q)) ++q;
            return QByteArrayView(start, q);
        };
        const QByteArrayView first = next();
        QByteArrayView token = next();
        if (token.isEmpty() || !looksLikeAddress(first)) {
            // A plain list, or a line whose first word names the domain.
            if (!first.isEmpty()) keep(first, kept);
        } else {
            // A hosts line: every name after the address.
            for (; !token.isEmpty(); token = next()) keep(token, kept);
        }
        p = lineEnd + 1;
    }
    return kept.take();
}

} // namespace

QStringList parseBlocklist(const QString& text) {
    const BlocklistDomains domains = parseUtf8(text.toUtf8());
    return domains.count == 0 ? QStringList() : QString::fromUtf8(domains.lines).split(u'\n');
}

bool isHostsName(QStringView name) {
    if (name.isEmpty() || name.front() == u'.' || name.front() == u'-') return false;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < name.size(); ++i, ++characters) {
        char32_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        // A lone surrogate is no letter: it falls out here.
        if (!(c >= u'A' && c <= u'Z') && !isNameCharacter(c)) return false;
    }
    return characters <= 253;
}

BlocklistDomains parseBlocklistBody(const QByteArray& body) {
    if (QByteArrayView(body).isValidUtf8()) return parseUtf8(body);
    return parseUtf8(QString::fromLatin1(body).toUtf8());
}

} // namespace tavimo
