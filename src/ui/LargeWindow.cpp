/*
 * Resolves a flag through the item tree: an item's own value counts once it was set, otherwise the
 * walk up stops at the first ancestor with a set one.
 */
#include "ui/LargeWindow.h"

#include <QQuickItem>
#include <QtQml/qqml.h>

namespace tavimo {

namespace {

const LargeWindowAttached* attachedTo(QQuickItem* item) {
    // False means that looking creates nothing: an ancestor without the attached object gives null
    // and is passed over.
    return qobject_cast<const LargeWindowAttached*>(qmlAttachedPropertiesObject<LargeWindow>(item, false));
}

} // namespace

LargeWindowAttached::LargeWindowAttached(QObject* owner) : QObject(owner), item_(qobject_cast<QQuickItem*>(owner)) {
    // Moving the item under another host changes what it inherits.
    if (item_) connect(item_, &QQuickItem::parentChanged, this, &LargeWindowAttached::valueChanged);
}

bool LargeWindowAttached::value() const {
    if (explicit_) return value_;
    for (QQuickItem* up = item_ ? item_->parentItem() : nullptr; up; up = up->parentItem())
        if (const LargeWindowAttached* host = attachedTo(up); host && host->explicit_) return host->value_;
    return false;
}

void LargeWindowAttached::setValue(bool value) {
    // A first `false` still goes through, since it ends inheriting, which may have given true.
    if (explicit_ && value == value_) return;
    explicit_ = true;
    value_ = value;
    emit valueChanged();
}

LargeWindowAttached* LargeWindow::qmlAttachedProperties(QObject* owner) { return new LargeWindowAttached(owner); }

} // namespace tavimo
