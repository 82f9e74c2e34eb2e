#pragma once

#include "ui/models/OllamaHubPresenter.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavimo {

namespace hardware_plan {
struct Machine;
}

// The "This Mac" card: the machine in a few lines and the plan for it, the steps that
// need the user first (some with a fix), the rest in "Done automatically".
class HardwarePlanCardPresenter : public OllamaHubPresenter {
    Q_OBJECT
    QML_ELEMENT
    // Whether the Mac switches between two graphics chips; undefined asks the boost engine.
    Q_PROPERTY(QVariant hasGPUSwitch READ hasGPUSwitchValue WRITE setHasGPUSwitch NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString summaryHelp READ summaryHelp NOTIFY changed)
    // [{label, value}].
    Q_PROPERTY(QVariantList summaryLines READ summaryLines NOTIFY changed)
    // [{icon, text, done, button ("" without), fix}], keyed by their text.
    Q_PROPERTY(QVariantList openItems READ openItems NOTIFY changed)
    Q_PROPERTY(QVariantList doneItems READ doneItems NOTIFY changed)
    // "" when nothing is done: no group then.
    Q_PROPERTY(QString doneLabel READ doneLabel NOTIFY changed)
    Q_PROPERTY(QString largestModel READ largestModel NOTIFY changed)
public:
    using OllamaHubPresenter::OllamaHubPresenter;

    QVariant hasGPUSwitchValue() const;
    void setHasGPUSwitch(const QVariant& value);

    QString header() const;
    QString summaryHelp() const;
    QVariantList summaryLines() const;
    QVariantList openItems() const;
    QVariantList doneItems() const;
    QString doneLabel() const;
    QString largestModel() const;
    hardware_plan::Machine machine() const;

    // A fix button: `fix` is the item's.
    Q_INVOKABLE void fix(int fix);

private:
    QVariantList items(bool open) const;

    std::optional<bool> hasGPUSwitch_;
};

} // namespace tavimo
