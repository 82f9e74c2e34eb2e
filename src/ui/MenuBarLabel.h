#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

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

// The picture of one state at tray size, made once and handed out again after. It
// carries its description under the image text key "Description": "Tavimo – Boost
// on" or "Tavimo". A tray does not tint pictures for its colour as a menu bar does,
// so the palette (light or dark) is part of the state here.
const QImage& menuBarIcon(bool boostOn, bool darkPalette);

// The tray icon for a label; each mark has a rim, so it reads on a light and on a
// dark tray; the plain one takes the palette's text colour.
QImage menuBarLabelImage(const MenuBarLabelState& state, bool darkPalette);
QIcon menuBarLabelIcon(const MenuBarLabelState& state);
// The tray's tooltip: the picture's description, and in away mode the share, which a
// tray slot has no room to show beside the icon.
QString menuBarLabelTip(const MenuBarLabelState& state);

// The app's own icon, drawn from the same picture: the Boost-on gauge in white on a
// rounded square of the accent orange.
QImage appIconImage(int pixels);

} // namespace tavimo
