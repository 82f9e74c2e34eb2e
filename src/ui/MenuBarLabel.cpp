#include "ui/MenuBarLabel.h"

#include "app/AppModel.h"
#include "ui/SymbolMap.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <cmath>

namespace tavimo {

MenuBarLabelState menuBarLabelState(const AppModel& model) {
    using Kind = MenuBarLabelState::Kind;
    if (model.heatGuardActive()) return {Kind::heatGuard, {}};
    if (model.awayMode())
        return {Kind::awayMode, QString::number(std::lround(model.targetCPUPercent())) + QLatin1Char('%')};
    if (model.aiActive() || model.autoBoostPID()) return {Kind::boostOn, {}};
    return {Kind::plain, {}};
}

namespace {

constexpr int side = 44;  // drawn at twice the tray's usual 22 points
const QColor ink(0x1d, 0x1d, 0x1f);
const QColor paper(0xf5, 0xf5, 0xf7);
// Relative luminance 0.22: as far in contrast from #efefef as from #303030 (3.4:1).
const QColor strokeGrey(0x81, 0x81, 0x81);

// The gauge's circle, in the painter's pixels, for an arc in the grid's y-up
// angles (counter-clockwise from the positive x axis, as Qt's arcs count too).
QRectF gaugeCircle(double u) {
    const double r = 9 * u;
    const QPointF centre(12 * u, (24 - 11.2) * u);
    return QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
}

QPainterPath arcPath(double u, double fromDegrees, double sweepDegrees) {
    QPainterPath path;
    path.arcMoveTo(gaugeCircle(u), fromDegrees);
    path.arcTo(gaugeCircle(u), fromDegrees, sweepDegrees);
    return path;
}

// A rectangle of the y-up grid (origin at its lower-left corner), in the painter's pixels.
QRectF gridRect(double u, double x, double y, double w, double h) { return QRectF(x * u, (24 - y - h) * u, w * u, h * u); }

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// `text` in `font`, filled with `fill` inside an outline of `outline`, centred in
// `box`: one of the two always stands out, whatever the tray's colour.
void drawOutlined(QPainter& p, const QString& text, const QFont& font, const QRectF& box, QColor fill, QColor outline) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    path.translate(box.center() - path.boundingRect().center());
    p.strokePath(path, QPen(outline, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, fill);
}

QFont symbolFont(int pixelSize) {
    QFont font(SymbolMap::fontFamily());
    font.setPixelSize(pixelSize);
    return font;
}

bool paletteIsDark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

QImage transparentImage(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

void drawMenuBarIcon(QPainter& p, bool boostOn, double u, QColor ink, QColor halo) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double line = 2.2 * u;
    const double rim = u * 24 / side * 1.5;  // 1.5 pixels at the tray's size, each side
    const auto pen = [](QColor c, double width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); };

    // Over the top, from 225° clockwise: the whole gauge, or about 78 % of it.
    const QPainterPath gauge = arcPath(u, 225, -270);
    const QPainterPath part = arcPath(u, 225, -(225 - 14.4));
    const QPainterPath solidArc = boostOn ? gauge : part;
    const QRectF chip = gridRect(u, 8.6, 7.8, 6.8, 6.8);
    const QPainterPath bar = roundedPath(gridRect(u, 10.4, 10.2, 3.2, 1.6), 0.8 * u);

    if (!boostOn) {
        QColor faint = ink;
        faint.setAlphaF(0.35);
        p.strokePath(gauge, pen(faint, line));
    }
    // The rims first, so no rim covers an ink stroke.
    p.strokePath(solidArc, pen(halo, line + 2 * rim));
    if (boostOn) {
        p.fillPath(roundedPath(chip.adjusted(-rim, -rim, rim, rim), 1.6 * u + rim), halo);
    } else {
        p.strokePath(roundedPath(chip, 1.6 * u), pen(halo, 1.6 * u + 2 * rim));
        p.strokePath(bar, pen(halo, 2 * rim));
    }

    p.strokePath(solidArc, pen(ink, line));
    if (boostOn) {
        p.fillPath(roundedPath(chip, 1.6 * u), ink);
    } else {
        p.strokePath(roundedPath(chip, 1.6 * u), pen(ink, 1.6 * u));
        p.fillPath(bar, ink);
    }
    p.restore();
}

const QImage& menuBarIcon(bool boostOn, IconGround ground) {
    // At most one picture per state and ground for the whole run. Main thread only.
    static QHash<int, QImage> cache;
    const int key = (boostOn ? 1 : 0) | (int(ground) << 1);
    if (const auto it = cache.constFind(key); it != cache.cend()) return *it;
    QImage image = transparentImage(side);
    QPainter p(&image);
    switch (ground) {
    case IconGround::light:
        drawMenuBarIcon(p, boostOn, side / 24.0, ink, paper);
        break;
    case IconGround::dark:
        drawMenuBarIcon(p, boostOn, side / 24.0, paper, ink);
        break;
    case IconGround::unknownLightPalette:
    case IconGround::unknownDarkPalette:
        // A tray's colour is the desktop's, often not the palette's (many keep a dark
        // panel under a light theme), and strokes in the palette's text colour vanish
        // into a tray of that colour, leaving their rim: a hollow ring. A middle grey
        // stands out 3:1 or more from any tray from black to #383838 and from #e2e2e2
        // to white. The rim takes the palette's text colour, as a tray beside it most
        // often has: there it outlines the glyph strongly, elsewhere it falls away.
        drawMenuBarIcon(p, boostOn, side / 24.0, strokeGrey, ground == IconGround::unknownDarkPalette ? paper : ink);
        break;
    }
    p.end();
    image.setText(QStringLiteral("Description"), boostOn ? QStringLiteral("Tavimo – Boost on") : QStringLiteral("Tavimo"));
    return *cache.insert(key, image);
}

QImage menuBarLabelImage(const MenuBarLabelState& state, IconGround ground) {
    using Kind = MenuBarLabelState::Kind;
    switch (state.kind) {
    case Kind::plain:
        return menuBarIcon(false, ground);
    case Kind::boostOn:
    case Kind::awayMode:
        return menuBarIcon(true, ground);
    case Kind::heatGuard:
        break;
    }
    QImage image = transparentImage(side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawOutlined(p, SymbolMap::glyph(QStringLiteral("thermometer.sun.fill")), symbolFont(34), QRectF(0, 0, side, side),
                 QColor(0xff, 0x3b, 0x30), ink);
    p.end();
    return image;
}

IconGround trayGround(std::optional<QColor> tray) {
    if (tray) return tray->lightness() < 128 ? IconGround::dark : IconGround::light;
    return paletteIsDark() ? IconGround::unknownDarkPalette : IconGround::unknownLightPalette;
}

QIcon menuBarLabelIcon(const MenuBarLabelState& state, IconGround ground) {
    return QIcon(QPixmap::fromImage(menuBarLabelImage(state, ground)));
}

QString menuBarLabelTip(const MenuBarLabelState& state) {
    using Kind = MenuBarLabelState::Kind;
    switch (state.kind) {
    case Kind::plain:
        return QStringLiteral("Tavimo");
    case Kind::awayMode:
        return QStringLiteral("Tavimo – Boost on") + QStringLiteral(" · ") + state.text;
    case Kind::boostOn:
    case Kind::heatGuard:
        break;
    }
    return QStringLiteral("Tavimo – Boost on");
}

QImage appIconImage(int pixels) {
    QImage image = transparentImage(pixels);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double corner = pixels * 0.22;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.76f, 0.37f, 0.0f));
    p.drawRoundedRect(QRectF(0, 0, pixels, pixels), corner, corner);
    // The picture fills the middle 80 % of the square.
    p.translate(pixels * 0.1, pixels * 0.08);
    drawMenuBarIcon(p, true, pixels * 0.8 / 24, Qt::white, Qt::transparent);
    p.end();
    return image;
}

} // namespace tavimo
