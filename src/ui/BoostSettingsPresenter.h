#pragma once

#include "ui/BoostSettingsRows.h"
#include "ui/HubPresenter.h"

#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tavimo {

class LoginItem;
class MacLearning;
class SmartGuard;

// The Geek "Settings" group of the Boost tab: its rows, count and picker, and the
// writes of its switches into the model objects.
class BoostSettingsPresenter : public HubPresenter {
    Q_OBJECT
    QML_ELEMENT
    // Rows as [{key, icon, title, needsPassword, help, on, heatLimitBelow}].
    Q_PROPERTY(QVariantList automaticRows READ automaticRows NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList boostButtonRows READ boostButtonRows NOTIFY rowsChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool heatLimitShown READ heatLimitShown NOTIFY changed)
    Q_PROPERTY(QStringList heatLimitTitles READ heatLimitTitles CONSTANT)
    Q_PROPERTY(int heatLimitIndex READ heatLimitIndex NOTIFY changed)
    Q_PROPERTY(QString heatLimitHelp READ heatLimitHelp NOTIFY changed)
    Q_PROPERTY(bool gpuListShown READ gpuListShown NOTIFY changed)
    // [{pid, name, percentText}], at most four.
    Q_PROPERTY(QVariantList gpuRows READ gpuRows NOTIFY changed)
    // The group is on screen. The system's Low Power Mode and login-item states are
    // read only then: the hub changes with every tick, also while the panel is closed.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
public:
    // What the group reads and changes besides the hub.
    struct Services {
        SmartGuard* guard = nullptr;
        MacLearning* learning = nullptr;
        LoginItem* loginItem = nullptr;
        std::function<bool()> lowPowerOn;
        std::function<bool()> hasGPUSwitch;
        // The platform runs backups that model folders can be kept out of.
        std::function<bool()> hasBackups;
        std::function<std::optional<QString>(bool)> openAtLogin;
    };
    // The app's own services.
    explicit BoostSettingsPresenter(QObject* parent = nullptr);
    BoostSettingsPresenter(Services services, QObject* parent = nullptr);

    // The state the rows are drawn from, read now.
    boost_settings::State state() const;
    // Reads the state again; the hub's and the guard's changes call it.
    void refresh();
    bool shown() const { return shown_; }
    void setShown(bool shown);
    QVariantList automaticRows() const { return automaticRows_; }
    QVariantList boostButtonRows() const { return boostButtonRows_; }
    int onCount() const;
    QString countText() const;
    bool enabled() const;
    QString note() const;
    bool heatLimitShown() const;
    static QStringList heatLimitTitles();
    int heatLimitIndex() const;
    QString heatLimitHelp() const;
    bool gpuListShown() const;
    QVariantList gpuRows() const;

    // Writes one switch, named by its row's key.
    Q_INVOKABLE void setSwitch(const QString& key, bool on);
    Q_INVOKABLE void chooseHeatLimit(int index);

signals:
    void rowsChanged();

protected:
    void hubChanged() override { refresh(); }

private:
    Services services_;
    boost_settings::State state_;
    bool shown_ = true;
    QVariantList automaticRows_;
    QVariantList boostButtonRows_;
};

} // namespace tavimo
