#pragma once

#include <QString>

namespace tavimo {

// One line of what the app does for the user at this moment.
struct NowItem {
    QString id;    // the kind of line; each kind at most once in a list
    QString icon;  // a system symbol name
    QString text;

    bool operator==(const NowItem&) const = default;
};

} // namespace tavimo
