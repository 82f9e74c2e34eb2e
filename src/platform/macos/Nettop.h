#pragma once

#include "platform/TrafficSource.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace tavimo::nettop {

// `nettop -P -L 1 -x -J bytes_in,bytes_out`: one line per process, the first field
// of the form NAME.PID followed by bytes received and bytes sent. A malformed line is
// skipped; a later line for the same process replaces the earlier one.
TrafficSource::AppBytes appBytes(const QString& output);

// `nettop -L 1 -x -n -J bytes_in,bytes_out`: process lines, each followed by its flow
// lines ("tcp4 LOCAL<->REMOTE,received,sent,"). A process's flows to one address are
// added up.
TrafficSource::Flows flows(const QString& output);

// The remote address of one flow field, without port, zone or brackets; none for a
// wildcard, for loopback and for anything that is no address.
std::optional<QString> remoteAddress(QStringView flowField);

} // namespace tavimo::nettop
