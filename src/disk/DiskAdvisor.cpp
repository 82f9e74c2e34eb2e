// The free-space history, its forecast and finding a path in a disk-map tree.
#include "disk/DiskAdvisor.h"

#include "disk/VariantList.h"
#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tavimo::DiskAdvisor {

namespace {

const QString kHistoryKey = QStringLiteral("diskFreeHistory");
constexpr double kMinimumGapSeconds = 21'600;  // 6 hours
constexpr int kKeptSamples = 60;
constexpr double kForecastWindowSeconds = 1'814'400;  // 21 days
constexpr double kMinimumSpanSeconds = 259'200;       // 3 days
constexpr double kDaySeconds = 86'400;

} // namespace

QVariantList history(const Defaults& defaults) {
    const QVariant stored = defaults.value(kHistoryKey);
    if (stored.metaType().id() != QMetaType::QVariantList) return {};
    const QVariantList samples = stored.toList();
    for (const QVariant& sample : samples) {
        // One sample of the wrong type empties the whole history, and the next recording then
        // starts it afresh. The length of a sample is not checked here, so both callers test for
        // two numbers before they index into it.
        if (sample.metaType().id() != QMetaType::QVariantList) return {};
        for (const QVariant& n : sample.toList())
            if (!isNumberVariant(n)) return {};
    }
    return samples;
}

void recordFreeSpace(Defaults& defaults, const Clock& clock, std::optional<std::int64_t> freeBytes) {
    if (!freeBytes) return;
    QVariantList samples = history(defaults);
    const double now = double(clock.now().toMSecsSinceEpoch()) / 1000.0;
    if (!samples.isEmpty()) {
        const QVariantList last = samples.last().toList();
        // Too soon after the last sample means nothing is stored. A last sample that is not a pair
        // has no usable time and does not hold back the new one.
        if (last.size() == 2 && now - last[0].toDouble() < kMinimumGapSeconds) return;
    }
    samples.append(QVariant(QVariantList{now, double(*freeBytes) / 1073741824.0}));
    while (samples.size() > kKeptSamples) samples.removeFirst();
    // Samples are appended at the end and removed from the front, which keeps the oldest first;
    // fillForecast() relies on that order.
    defaults.setValue(kHistoryKey, samples);
}

std::optional<QString> fillForecast(const Defaults& defaults, const Clock& clock) {
    const double now = double(clock.now().toMSecsSinceEpoch()) / 1000.0;
    std::vector<std::pair<double, double>> samples;
    for (const QVariant& v : history(defaults)) {
        const QVariantList sample = v.toList();
        if (sample.size() != 2) continue;
        const double t = sample[0].toDouble();
        if (now - t < kForecastWindowSeconds) samples.emplace_back(t, sample[1].toDouble());
    }
    // The size is tested first, so front() and back() are never called on an empty list. Their
    // difference is the time span only because the samples are in order of time.
    if (samples.size() < 4 || samples.back().first - samples.front().first < kMinimumSpanSeconds) return std::nullopt;

    // Times are counted in days from the first sample, so the fit works with small numbers and its
    // slope comes out in GiB a day.
    const double t0 = samples.front().first;
    double mx = 0;
    double my = 0;
    for (const auto& [t, y] : samples) {
        mx += (t - t0) / kDaySeconds;
        my += y;
    }
    mx /= double(samples.size());
    my /= double(samples.size());
    double sxy = 0;
    double sxx = 0;
    // Least-squares line through all samples: the slope is the sum of dx·dy over the sum of dx²,
    // so a single odd sample sways it less than a plain first-to-last difference would.
    for (const auto& [t, y] : samples) {
        const double dx = (t - t0) / kDaySeconds - mx;
        sxy += dx * (y - my);
        sxx += dx * dx;
    }
    if (!(sxx > 0)) return std::nullopt;
    const double slope = sxy / sxx;
    // Written as a negated test so that a slope that is not a number also ends without a forecast;
    // the test on the days below works the same way.
    if (!(slope < -0.3)) return std::nullopt;
    // Counts from the latest sample, not from the fitted line. With 60 GiB free and a slope of -2,
    // that is 30 days, which reads "about 4 weeks" and "2.0 GB a day".
    const double days = samples.back().second / -slope;
    if (!(days < 180)) return std::nullopt;

    // The limits of the ranges keep the plurals right: weeks start at 14 / 7 = 2 and months at 60
    // / 30 = 2, so no text says "1 weeks" or "1 months".
    auto rounded = [](double v) { return QString::number(std::llround(v)); };
    QString when;
    if (days < 2)
        when = QStringLiteral("a day or two");
    else if (days < 14)
        when = QStringLiteral("about ") + rounded(days) + QStringLiteral(" days");
    else if (days < 60)
        when = QStringLiteral("about ") + rounded(days / 7) + QStringLiteral(" weeks");
    else
        when = QStringLiteral("about ") + rounded(days / 30) + QStringLiteral(" months");
    return QStringLiteral("Full in %1 at this rate (%2 GB a day)").arg(when, cFormat("%.1f", -slope));
}

MapNode::Ptr findNode(const QString& path, const MapNode::Ptr& root) {
    if (!root || !root->url) return nullptr;
    const QString rootPath = QDir::cleanPath(*root->url);
    QStringView rest;
    // The volume root needs its own branch: adding a slash to it would give "//", which no path
    // below it starts with.
    if (rootPath == u"/") {
        rest = QStringView(path).mid(1);
    } else {
        if (path == rootPath) return root;
        // The added slash keeps "/Users/ab" from passing as below "/Users/a".
        if (!path.startsWith(rootPath + u'/')) return nullptr;
        rest = QStringView(path).mid(rootPath.size() + 1);
    }
    MapNode::Ptr node = root;
    // Walks down one name at a time, by exact comparison. Empty pieces are skipped, so a closing
    // slash in the path does no harm, and with no pieces left the root itself is returned.
    for (const QStringView piece : rest.split(u'/', Qt::SkipEmptyParts)) {
        const auto child = std::find_if(node->children.begin(), node->children.end(),
                                        [&](const MapNode::Ptr& c) { return c->name == piece; });
        if (child == node->children.end()) return nullptr;
        node = *child;
    }
    return node;
}

} // namespace tavimo::DiskAdvisor
