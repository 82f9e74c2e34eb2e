#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tavimo {

class Defaults;

// The About popover's three stored switches and what each does when it changes.
class AboutPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showInDock READ showInDock WRITE setShowInDock NOTIFY changed)
    Q_PROPERTY(bool widgetOn READ widgetOn WRITE setWidgetOn NOTIFY changed)
    Q_PROPERTY(bool autoInstall READ autoInstall WRITE setAutoInstall NOTIFY changed)
    Q_PROPERTY(bool publisherSwitchShown READ publisherSwitchShown CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
public:
    struct Services {
        Defaults* defaults = nullptr;
        bool isPublisher = false;
        std::function<void()> applyDockIconSetting;
        std::function<void(bool)> showWidget;
    };
    // The app's own settings, updater and widget.
    explicit AboutPresenter(QObject* parent = nullptr);
    AboutPresenter(Services services, QObject* parent = nullptr);

    bool showInDock() const;
    // Stores "showInDock", then gives or takes the Dock icon at once.
    void setShowInDock(bool on);
    bool widgetOn() const;
    // Stores "widgetOn", then shows or hides the desktop widget.
    void setWidgetOn(bool on);
    bool autoInstall() const;
    // Stored only: the auto-installer reads it at its next look.
    void setAutoInstall(bool on);
    // Only on the machine that holds the update signing key.
    bool publisherSwitchShown() const { return services_.isPublisher; }
    static QString versionLine();

signals:
    void changed();

private:
    Services services_;
};

} // namespace tavimo
