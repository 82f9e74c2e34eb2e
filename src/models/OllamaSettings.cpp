/*
 * Turns one record of Ollama server settings into environment variables and back, and keeps a copy
 * of it in the app's defaults store. environment() builds the name and value pairs that
 * setEnvironment() hands to the server control, while readEnvironment() fetches the live texts and
 * has fromEnvironment() interpret them by position. save(), load() and forget() share one key in
 * the store, independent of the server. Both ways of reading are lenient: text or stored values
 * they don't recognise fall back to a default instead of failing.
 */
#include "models/OllamaSettings.h"

#include "platform/Defaults.h"

#include <QRegularExpression>

namespace tavimo {

namespace {

const QString keySettings = QStringLiteral("ollamaSettings");

const char* const keepAliveName = "OLLAMA_KEEP_ALIVE";
const char* const flashName = "OLLAMA_FLASH_ATTENTION";
const char* const cacheName = "OLLAMA_KV_CACHE_TYPE";
const char* const maxLoadedName = "OLLAMA_MAX_LOADED_MODELS";
const char* const parallelName = "OLLAMA_NUM_PARALLEL";
const char* const contextName = "OLLAMA_CONTEXT_LENGTH";

std::optional<QString> onlyIf(bool condition, const char* value) {
    if (!condition) return std::nullopt;
    return QString::fromLatin1(value);
}

// A whole decimal integer: optional sign, digits only, within 64 bits.
qint64 wholeNumber(const QString& text) {
    // The pattern turns away text with a unit or spaces, so "4096" gives 4096 but "8k" gives 0.
    // Digits too large for 64 bits pass it and give 0 through the failed conversion.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch()) return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

// These texts serve both as the server variable's value and as the stored form in save(). If one
// changes, load() no longer recognises records saved with the old text and falls back to normal.
QString OllamaSettings::rawValue(KeepAlive value) {
    switch (value) {
    case KeepAlive::hour: return QStringLiteral("1h");
    case KeepAlive::always: return QStringLiteral("-1");
    case KeepAlive::normal: break;
    }
    return QString();
}

std::optional<OllamaSettings::KeepAlive> OllamaSettings::keepAliveFromRaw(const QString& raw) {
    for (KeepAlive k : allKeepAlive())
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

bool OllamaSettings::isDefault() const {
    return keepAlive == KeepAlive::normal && !flashAttention && !smallerCache && !oneModelAtATime
           && contextLength == 0;
}

// Every variable is listed whatever the settings, so an option that is off is passed on without a
// value instead of being left out. smallerCache also turns the flash variable on, so a record with
// only smallerCache set reads back from these values with flashAttention set too.
QList<OllamaServerControl::Variable> OllamaSettings::environment() const {
    const QString keep = rawValue(keepAlive);
    return {
        {QString::fromLatin1(keepAliveName), keep.isEmpty() ? std::nullopt : std::optional<QString>(keep)},
        {QString::fromLatin1(flashName), onlyIf(flashAttention || smallerCache, "1")},
        {QString::fromLatin1(cacheName), onlyIf(smallerCache, "q8_0")},
        {QString::fromLatin1(maxLoadedName), onlyIf(oneModelAtATime, "1")},
        {QString::fromLatin1(parallelName), onlyIf(oneModelAtATime, "1")},
        {QString::fromLatin1(contextName),
         contextLength >= 1 ? std::optional<QString>(QString::number(contextLength)) : std::nullopt},
    };
}

bool OllamaSettings::setEnvironment(OllamaServerControl& server) const { return server.setEnvironment(environment()); }

// The order is a contract with fromEnvironment(), which picks values by index 0 to 4. The parallel
// variable is not read, because oneModelAtATime is judged by the max-loaded variable alone.
QStringList OllamaSettings::readNames() {
    return {QString::fromLatin1(keepAliveName), QString::fromLatin1(flashName),
            QString::fromLatin1(cacheName), QString::fromLatin1(maxLoadedName),
            QString::fromLatin1(contextName)};
}

OllamaSettings OllamaSettings::fromEnvironment(const QStringList& values) {
    // A list shorter than expected reads as empty text, which leaves the matching flags off and
    // the context length 0.
    const auto at = [&](int i) { return i < values.size() ? values.at(i).trimmed() : QString(); };
    OllamaSettings s;
    const QString keep = at(0);
    // Several spellings of the same duration are accepted, but environment() writes only "-1" or
    // "1h". Any other duration, such as "5m", leaves keepAlive at its default.
    if (keep == QLatin1String("-1") || keep == QLatin1String("-1s"))
        s.keepAlive = KeepAlive::always;
    else if (keep == QLatin1String("1h") || keep == QLatin1String("60m") || keep == QLatin1String("3600"))
        s.keepAlive = KeepAlive::hour;
    s.flashAttention = at(1) == QLatin1String("1");
    s.smallerCache = at(2) == QLatin1String("q8_0");
    s.oneModelAtATime = at(3) == QLatin1String("1");
    // The record holds an int; a count beyond it is no context length the server could use.
    const qint64 context = wholeNumber(at(4));
    s.contextLength = (context > INT_MAX || context < INT_MIN) ? 0 : int(context);
    return s;
}

OllamaSettings OllamaSettings::readEnvironment(OllamaServerControl& server) {
    return fromEnvironment(server.readEnvironment(readNames()));
}

void OllamaSettings::save(Defaults& defaults) const {
    QVariantMap map;
    map.insert(QStringLiteral("keepAlive"), rawValue(keepAlive));
    map.insert(QStringLiteral("flashAttention"), flashAttention);
    map.insert(QStringLiteral("smallerCache"), smallerCache);
    map.insert(QStringLiteral("oneModelAtATime"), oneModelAtATime);
    map.insert(QStringLiteral("contextLength"), contextLength);
    defaults.setValue(keySettings, map);
}

void OllamaSettings::forget(Defaults& defaults) { defaults.remove(keySettings); }

// No stored map gives no record, which callers can tell apart from a saved record of default
// settings. Within a map, each entry is checked for its type, so a missing or mistyped one doesn't
// spoil the rest.
std::optional<OllamaSettings> OllamaSettings::load(Defaults& defaults) {
    const QVariant stored = defaults.value(keySettings);
    if (stored.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = stored.toMap();
    OllamaSettings s;
    const QVariant keep = map.value(QStringLiteral("keepAlive"));
    if (keep.typeId() == QMetaType::QString) s.keepAlive = keepAliveFromRaw(keep.toString()).value_or(KeepAlive::normal);
    const auto flag = [&](const char* key) {
        const QVariant v = map.value(QString::fromLatin1(key));
        return v.typeId() == QMetaType::Bool && v.toBool();
    };
    s.flashAttention = flag("flashAttention");
    s.smallerCache = flag("smallerCache");
    s.oneModelAtATime = flag("oneModelAtATime");
    const QVariant context = map.value(QStringLiteral("contextLength"));
    // Both integer widths are accepted, and a 64-bit value must fit an int before it is narrowed.
    // Otherwise contextLength keeps its default.
    if (context.typeId() == QMetaType::Int) s.contextLength = context.toInt();
    else if (context.typeId() == QMetaType::LongLong && context.toLongLong() >= INT_MIN && context.toLongLong() <= INT_MAX)
        s.contextLength = int(context.toLongLong());
    return s;
}

} // namespace tavimo
