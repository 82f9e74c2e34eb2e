#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tavimo {

// The value `LargeWindow.value` of one item: set on an item, it holds for everything
// inside it; unset, the item takes the value of its nearest ancestor that has one,
// else false. The main window sets it for the tab it shows; tab panels read it to
// tell the main window from the menu-bar panel.
class LargeWindowAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)
public:
    explicit LargeWindowAttached(QObject* owner);

    bool value() const;
    void setValue(bool value);

signals:
    void valueChanged();

private:
    QPointer<QQuickItem> item_;
    bool explicit_ = false;
    bool value_ = false;
};

class LargeWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("LargeWindow is only an attached value.")
    QML_ATTACHED(LargeWindowAttached)
public:
    static LargeWindowAttached* qmlAttachedProperties(QObject* owner);
};

} // namespace tavimo
