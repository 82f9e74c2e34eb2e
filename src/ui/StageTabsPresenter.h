#pragma once

#include "ui/HubPresenter.h"
#include "ui/KeyedListModel.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace tavimo {

// The four stage tabs in their order, each with its live status line, and whether
// the four tab pictures are all in the bundle (then the tabs are picture buttons,
// else drawn cards). The tab views list `rows`, a model updated in place: a new status
// line (the network rates change every second) changes that text, not the tab.
class StageTabsPresenter : public HubPresenter {
    Q_OBJECT
    QML_ELEMENT
    // The network monitor whose rates the Network tab shows.
    Q_PROPERTY(QObject* net READ net WRITE setNet NOTIFY changed)
    // [{tab, title, label, emoji, colour, status, statusColour, image}], colours as Theme.named() names.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    // The same four, one row each, with those names as roles.
    Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
    Q_PROPERTY(bool artVariant READ artVariant NOTIFY changed)
public:
    explicit StageTabsPresenter(QObject* parent = nullptr);
    ~StageTabsPresenter() override;

    QObject* net() const { return net_; }
    void setNet(QObject* net);
    QVariantList tabs() const;
    QObject* rowsObject() const;
    bool artVariant() const;

protected:
    void hubChanged() override;

private:
    std::vector<KeyedListModel::Row> rowsNow() const;

    std::unique_ptr<KeyedListModel> rows_;
    QPointer<QObject> net_;
    QMetaObject::Connection netConnection_;
};

} // namespace tavimo
