#pragma once

#include "ui/HubPresenter.h"

#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

// The Boost tab's two Geek groups at its foot: what the last boost or restore did,
// and the tips for the app and the machine.
class BoostStepsPresenter : public HubPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString labelIcon READ labelIcon NOTIFY changed)
    Q_PROPERTY(QString labelText READ labelText NOTIFY changed)
    Q_PROPERTY(QString labelColour READ labelColour NOTIFY changed)
    // [{text, warning}] in the order written.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(QStringList tips READ tips NOTIFY changed)
public:
    using HubPresenter::HubPresenter;

    QString labelIcon() const;
    QString labelText() const;
    QString labelColour() const;
    QVariantList lines() const;
    QStringList tips() const;
};

} // namespace tavimo
