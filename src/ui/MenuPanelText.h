#pragma once

#include "sampling/HardwareInfo.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

// The menu-bar panel's words that depend on the machine.
class MenuPanelText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The footer's Mac label help: the kind of processor, "Intel" only for one of Intel's.
    Q_INVOKABLE static QString macHelp(const tavimo::HardwareInfo& hardware);
};

} // namespace tavimo
