/*
 * Holds a matching set of series, totals and footer text for one traffic key. A new key, another
 * hovered slot or news from the model leads to refresh(), which rebuilds them all and then emits
 * changed() once; the getters hand out what the last refresh left.
 */
#include "ui/network/TrafficChartPresenter.h"

#include "network/TrafficHistory.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Clock.h"
#include "ui/network/NetworkInspectorModel.h"
#include "ui/network/TrafficChartLayout.h"

namespace tavimo {

// A base class constructor can't reach this class's override, so the first refresh() is made here.
TrafficChartPresenter::TrafficChartPresenter(QObject* parent) : InspectorFollower(parent) { refresh(); }

void TrafficChartPresenter::setKey(const QString& key) {
    if (key == key_) return;
    key_ = key;
    refresh();
}

void TrafficChartPresenter::setHovered(int index) {
    // All negative indexes become the same "none", so -2 after -1 causes no refresh.
    const std::optional<int> hovered = index < 0 ? std::nullopt : std::optional<int>(index);
    if (hovered == hovered_) return;
    hovered_ = hovered;
    refresh();
}

int TrafficChartPresenter::hoverIndex(double x, double width) const {
    return traffic_chart::hoverIndex(x, width, int(series_.size())).value_or(-1);
}

// The model passes on every recorded sample of the history and every range change.
void TrafficChartPresenter::refresh() {
    const NetworkInspectorModel* m = model();
    const TrafficRange range = m ? TrafficRange(m->chartRange()) : TrafficRange::hour;
    if (m) {
        const Clock& clock = m->clock();
        // One reading of the clock serves both calls, so the footer's times fit the slots of the
        // series.
        const QDateTime now = clock.now();
        series_ = m->trafficHistory().series(key_, range, now);
        footerText_ = traffic_chart::footerText(series_, range, hovered_, clock.local(now), clock.locale());
    } else {
        series_.clear();
        footerText_ = traffic_chart::rangeText(range);
    }
    const TrafficBucket sum = traffic_chart::totals(series_);
    sentText_ = byteCountText(sum.up);
    receivedText_ = byteCountText(sum.down);
    emit changed();
}

} // namespace tavimo
