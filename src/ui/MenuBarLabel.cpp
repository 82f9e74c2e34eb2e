#include "ui/MenuBarLabel.h"

#include "app/AppModel.h"
#include "ui/AppShell.h"
#include "ui/SymbolMap.h"

#include <QPainter>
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

QIcon menuBarLabelIcon(const MenuBarLabelState& state) {
    using Kind = MenuBarLabelState::Kind;
    switch (state.kind) {
    case Kind::plain:
        return menuBarIcon(false);
    case Kind::boostOn:
        return menuBarIcon(true);
    case Kind::heatGuard: {
        QPixmap pix(44, 44);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        QFont font(SymbolMap::fontFamily());
        font.setPixelSize(38);
        p.setFont(font);
        p.setPen(QColor(0xff, 0x3b, 0x30));
        p.drawText(pix.rect(), Qt::AlignCenter, SymbolMap::glyph(QStringLiteral("thermometer.sun.fill")));
        p.end();
        return QIcon(pix);
    }
    case Kind::awayMode: {
        // A tray slot is square: the icon above, the share below it.
        QPixmap pix(44, 44);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawPixmap(QRect(10, 0, 24, 24), menuBarIcon(true).pixmap(44, 44));
        QFont font = p.font();
        font.setPixelSize(17);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0xe0, 0xe0, 0xe0));
        p.drawText(QRect(0, 24, 44, 20), Qt::AlignCenter, state.text);
        p.end();
        return QIcon(pix);
    }
    }
    return menuBarIcon(false);
}

} // namespace tavimo
