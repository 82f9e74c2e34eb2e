// The Autopilot card's "Now" lines.
#include "app/AppModel.h"

namespace tavimo {

// Stands in until the lines are built from the hub's state: none, so the card shows
// its idle line.
std::vector<NowItem> AppModel::nowItems() const { return {}; }

} // namespace tavimo
