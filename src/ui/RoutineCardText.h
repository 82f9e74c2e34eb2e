#pragma once

#include "boost/Routine.h"
#include "boost/RoutineSection.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavimo::routine_card {

// One row of the card: a suggestion awaiting an answer, or a routine Autopilot runs.
struct Row {
    QString id;
    bool suggested = false;
    QString title;
    QString detail;  // empty: no detail line
    bool operator==(const Row&) const = default;
};

// What the card draws: nothing, the learning line, or one row per routine.
struct Composition {
    QString learningLine;  // empty: none
    QList<Row> rows;
    bool shown() const { return !learningLine.isEmpty() || !rows.isEmpty(); }
    bool operator==(const Composition&) const = default;
};

// The section a host names ("boost", "vram", "disk", "network"); none for any other name.
std::optional<RoutineSection> sectionNamed(const QString& name);

// The card of `section` for its routines: the learning line only for the Boost section
// in its first seven days while nothing is learned; a running routine's detail only
// in Geek mode; the notes on Autopilot being off.
Composition compose(RoutineSection section, const QList<Routine>& routines, int daysLearning, bool autopilotOn,
                    bool geek);

} // namespace tavimo::routine_card
