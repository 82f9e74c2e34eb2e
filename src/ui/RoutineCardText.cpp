/*
 * Turns a section's routines into the texts of the card and keeps no state. An empty list gives
 * the learning line or nothing; otherwise each routine becomes one row, in the order given.
 */
#include "ui/RoutineCardText.h"

#include <algorithm>

namespace tavimo::routine_card {

std::optional<RoutineSection> sectionNamed(const QString& name) {
    if (name == QLatin1String("boost")) return RoutineSection::boost;
    if (name == QLatin1String("vram")) return RoutineSection::vram;
    if (name == QLatin1String("disk")) return RoutineSection::disk;
    if (name == QLatin1String("network")) return RoutineSection::network;
    return std::nullopt;
}

Composition compose(RoutineSection section, const QList<Routine>& routines, int daysLearning, bool autopilotOn,
                    bool geek) {
    Composition c;
    if (routines.isEmpty()) {
        if (section == RoutineSection::boost && daysLearning <= 6) {
            // The count starts at 0 and the day shown at 1, so 0 gives day 1 and 6 gives day 7. A
            // negative count is lifted to 0 first and also reads day 1.
            const int day = std::min(std::max(daysLearning, 0) + 1, 7);
            c.learningLine = QStringLiteral("Learning your routine – day ") + QString::number(day) +
                             QStringLiteral(" of 7. After a week it suggests what Autopilot can do for you in Boost, "
                                            "VRAM, Disk and Network.");
        }
        return c;
    }
    for (const Routine& r : routines) {
        Row row{r.id, r.state == Routine::State::suggested, r.title, {}};
        // Outside Geek mode a routine that is not a suggestion keeps its empty detail, so its row
        // has no detail line.
        if (row.suggested)
            row.detail = r.detail + (autopilotOn ? QString() : QStringLiteral(" (Runs when Autopilot is on.)"));
        else if (geek)
            row.detail = r.detail + (autopilotOn ? QString() : QStringLiteral(" Paused – Autopilot is off."));
        c.rows.append(row);
    }
    return c;
}

} // namespace tavimo::routine_card
