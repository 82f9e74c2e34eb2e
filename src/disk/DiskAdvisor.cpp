#include "disk/DiskAdvisor.h"


namespace tavimo::DiskAdvisor {

namespace {

const QString kHistoryKey = QStringLiteral("diskFreeHistory");
constexpr double kMinimumGapSeconds = 21'600;  // 6 hours
constexpr int kKeptSamples = 60;

bool isNumber(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

QVariantList history(const Defaults& defaults) {
    const QVariant stored = defaults.value(kHistoryKey);
    if (stored.metaType().id() != QMetaType::QVariantList) return {};
    const QVariantList samples = stored.toList();
    for (const QVariant& sample : samples) {
        if (sample.metaType().id() != QMetaType::QVariantList) return {};
        for (const QVariant& n : sample.toList())
            if (!isNumber(n)) return {};
    }
    return samples;
}

void recordFreeSpace(Defaults& defaults, const Clock& clock, std::optional<std::int64_t> freeBytes) {
    if (!freeBytes) return;
    QVariantList samples = history(defaults);
    const double now = double(clock.now().toMSecsSinceEpoch()) / 1000.0;
    if (!samples.isEmpty()) {
        const QVariantList last = samples.last().toList();
        if (last.size() == 2 && now - last[0].toDouble() < kMinimumGapSeconds) return;
    }
    samples.append(QVariant(QVariantList{now, double(*freeBytes) / 1073741824.0}));
    while (samples.size() > kKeptSamples) samples.removeFirst();
    defaults.setValue(kHistoryKey, samples);
}

QList<Suggestion> suggestions(const MapNode&) { return {}; }

GrowthReport growth(const MapNode&, const QString&) { return {}; }

} // namespace tavimo::DiskAdvisor
