#include "ui/MenuBarLabel.h"

#include "app/AppModel.h"
#include "ui/SymbolMap.h"

#include <QGuiApplication>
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

} // namespace

QImage menuBarLabelImage(const MenuBarLabelState& state, bool darkPalette) {
    using Kind = MenuBarLabelState::Kind;
    // The plain mark takes the palette's text colour, as the tray beside it usually does.
    const QColor plainFill = darkPalette ? paper : ink;
    const QColor plainOutline = darkPalette ? ink : paper;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QString bolt = SymbolMap::glyph(QStringLiteral("bolt.fill"));
    const QRectF whole(0, 0, side, side);
    switch (state.kind) {
    case Kind::plain:
        drawOutlined(p, bolt, symbolFont(34), whole, plainFill, plainOutline);
        break;
    case Kind::boostOn:
        drawOutlined(p, bolt, symbolFont(34), whole, QColor(0xff, 0x95, 0x00), ink);
        break;
    case Kind::heatGuard:
        drawOutlined(p, SymbolMap::glyph(QStringLiteral("thermometer.sun.fill")), symbolFont(34), whole,
                     QColor(0xff, 0x3b, 0x30), ink);
        break;
    case Kind::awayMode: {
        // A tray slot is square: the boost mark above, the share below it.
        drawOutlined(p, bolt, symbolFont(20), QRectF(0, 0, side, 22), QColor(0xff, 0x95, 0x00), ink);
        QFont font = p.font();
        font.setPixelSize(17);
        font.setBold(true);
        drawOutlined(p, state.text, font, QRectF(0, 23, side, 20), plainFill, plainOutline);
        break;
    }
    }
    p.end();
    return image;
}

QIcon menuBarLabelIcon(const MenuBarLabelState& state) {
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return QIcon(QPixmap::fromImage(menuBarLabelImage(state, dark)));
}

} // namespace tavimo
