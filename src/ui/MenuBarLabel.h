#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace tavimo {

class AppModel;

// What the menu-bar item shows: the first that applies of the heat guard's
// thermometer, away mode's boost icon with the target's CPU share, the boost icon,
// and the plain icon.
struct MenuBarLabelState {
    enum class Kind { heatGuard, awayMode, boostOn, plain };
    Kind kind = Kind::plain;
    QString text;  // the CPU share in away mode ("57%"), else empty

    bool operator==(const MenuBarLabelState&) const = default;
};

MenuBarLabelState menuBarLabelState(const AppModel& model);

// The tray icon for a label: the bolt (orange while a boost runs), the red
// thermometer, or the bolt with the share written under it. Each mark has an
// outline, so it reads on a light and on a dark tray; the plain one takes the
// palette's text colour.
QImage menuBarLabelImage(const MenuBarLabelState& state, bool darkPalette);
QIcon menuBarLabelIcon(const MenuBarLabelState& state);

} // namespace tavimo
