#pragma once

#include "ui/HubPresenter.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

// The four stage tabs in their order, each with its live status line, and whether
// the four tab pictures are all in the bundle (then the tabs are picture buttons,
// else drawn cards).
class StageTabsPresenter : public HubPresenter {
    Q_OBJECT
    QML_ELEMENT
    // The network monitor whose rates the Network tab shows.
    Q_PROPERTY(QObject* net READ net WRITE setNet NOTIFY changed)
    // [{tab, title, label, emoji, colour, status, statusColour, image}], colours as Theme.named() names.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(bool artVariant READ artVariant NOTIFY changed)
public:
    using HubPresenter::HubPresenter;

    QObject* net() const { return net_; }
    void setNet(QObject* net);
    QVariantList tabs() const;
    bool artVariant() const;

private:
    QPointer<QObject> net_;
    QMetaObject::Connection netConnection_;
};

} // namespace tavimo
