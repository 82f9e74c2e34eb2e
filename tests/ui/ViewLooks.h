#pragma once

#include "ViewHarness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace tavimo::test {

// One face of a view: Simple or Geek mode, light or dark appearance.
struct Look {
    bool geek;
    bool dark;
    QString suffix() const {
        return QString(geek ? QStringLiteral("-geek") : QStringLiteral("-simple")) +
               (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
    }
};
inline constexpr Look kLooks[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// Layouts work out their heights when the window polishes its items before a frame.
// The window is loaded taller than the card ever gets, so it never resizes (an X11
// resize lands later than the next picture).
inline void settleFrame(ViewHarness& h) {
    h.settle();
    ViewHarness::grab(*h.root()->window());
    h.settle();
}

// A real mouse click in the middle of `item`, which must be shown.
inline void click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, at);
}

// The visible items of this object name, in the order the scene holds them.
inline QList<QQuickItem*> visibleNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item->objectName() == name) found << item;
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return found;
}

// The first item named `name` in the item tree, rows made by a Repeater included
// (they are not children of the view in the object tree).
inline QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = itemNamed(child, name)) return found;
    return nullptr;
}

} // namespace tavimo::test
