#pragma once

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tavimo {

// `Ground.colour` of an item: what the item is drawn on, as one opaque colour. That is
// the fills under it composed: the rectangles it sits in and the rectangle backgrounds
// of the controls it is part of (a button's label lies on the button's fill), from the
// nearest opaque one outwards; under them all the window's colour, or the palette's
// window colour where the window is see-through. It follows every change of those
// fills and of where the item sits. Coloured labels read it to keep 3:1 on it.
class GroundAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor colour READ colour NOTIFY colourChanged)
public:
    explicit GroundAttached(QObject* owner);

    QColor colour() const { return colour_; }

signals:
    void colourChanged();

private slots:
    // Watches the fills and the parents up the tree, then works the colour out again.
    void rewatch();
    void recompute();

private:
    QPointer<QQuickItem> item_;
    QList<QMetaObject::Connection> watched_;
    QColor colour_;
};

class Ground : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Ground is only an attached value.")
    QML_ATTACHED(GroundAttached)
public:
    static GroundAttached* qmlAttachedProperties(QObject* owner);
};

} // namespace tavimo
