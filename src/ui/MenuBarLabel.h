#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <optional>

class QPainter;

namespace tavimo {

class AppModel;

// What the menu-bar item shows: the first that applies of the heat guard's
// thermometer, away mode's Boost-on icon with the target's CPU share, the Boost-on
// icon, and the plain (Boost-off) icon.
struct MenuBarLabelState {
    enum class Kind { heatGuard, awayMode, boostOn, plain };
    Kind kind = Kind::plain;
    QString text;  // the CPU share in away mode ("57%"), else empty

    bool operator==(const MenuBarLabelState&) const = default;
};

MenuBarLabelState menuBarLabelState(const AppModel& model);

// The app's menu-bar picture on its grid of 24 by 24 units (`unit` pixels each): a
// gauge arc over a chip. On: a full gauge over a solid chip. Off: a faint gauge with
// a solid arc about 78 % of the way round, over an outlined chip holding a small bar.
// The opaque strokes are drawn in `ink` inside a rim of `halo`, so they read on a
// tray of either colour; the faint gauge has no rim.
void drawMenuBarIcon(QPainter& p, bool boostOn, double unit, QColor ink, QColor halo);

// What the icon is drawn on: a light or a dark ground, or a tray whose colour is not
// known (a StatusNotifier host draws the picture on its own panel) beside a light or a
// dark palette.
enum class IconGround { light, dark, unknownLightPalette, unknownDarkPalette };

// The picture of one state at tray size, made once and handed out again after. It
// carries its description under the image text key "Description": "Tavimo – Boost
// on" or "Tavimo". A tray does not tint pictures for its colour as a menu bar does, so
// the ground is part of the state here: on a known ground the strokes take the
// contrasting text colour inside a rim of the other; on an unknown one they are a
// middle grey that stands out from light and dark trays alike.
const QImage& menuBarIcon(bool boostOn, IconGround ground);

// The tray icon for a label; each mark reads on its ground.
QImage menuBarLabelImage(const MenuBarLabelState& state, IconGround ground);
QIcon menuBarLabelIcon(const MenuBarLabelState& state, IconGround ground);
// The ground of a tray of this colour; none: not known, beside the app's palette.
IconGround trayGround(std::optional<QColor> tray);
// The tray's tooltip: the picture's description, and in away mode the share, which a
// tray slot has no room to show beside the icon.
QString menuBarLabelTip(const MenuBarLabelState& state);

// The app's own icon, drawn from the same picture: the Boost-on gauge in white on a
// rounded square of the accent orange.
QImage appIconImage(int pixels);

} // namespace tavimo
