#pragma once

#include "boost/RoutineSection.h"

#include <QString>

namespace tavimo {

// One routine as its card shows it; identified by `id`.
struct Routine {
    enum class State { suggested, on };

    QString id;
    RoutineSection section = RoutineSection::boost;
    QString title;
    QString detail;
    State state = State::suggested;

    bool operator==(const Routine&) const = default;
};

} // namespace tavimo
