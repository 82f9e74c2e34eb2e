#pragma once

#include "ui/models/OllamaHubPresenter.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

// The Ollama card: the server's state, the loaded model and where it runs, the speed
// test with and without Boost, and the speed settings with Apply and Restart. The
// card's switches change only the client's edited settings.
class OllamaCardPresenter : public OllamaHubPresenter {
    Q_OBJECT
    QML_ELEMENT
    // The panel shows the card (in Geek mode) while the server is installed or runs.
    Q_PROPERTY(bool shownInPanel READ shownInPanel NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool modelLoaded READ modelLoaded NOTIFY changed)
    Q_PROPERTY(QString modelName READ modelName NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(double gpuFraction READ gpuFraction NOTIFY changed)
    Q_PROPERTY(QString placementText READ placementText NOTIFY changed)
    Q_PROPERTY(QString unloadText READ unloadText NOTIFY changed)
    Q_PROPERTY(bool measuring READ measuring NOTIFY changed)
    Q_PROPERTY(QString measureStatus READ measureStatus NOTIFY changed)
    Q_PROPERTY(bool speedShown READ speedShown NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(QString speedComparison READ speedComparison NOTIFY changed)
    Q_PROPERTY(int settingsOnCount READ settingsOnCount NOTIFY changed)
    Q_PROPERTY(int keepAliveIndex READ keepAliveIndex NOTIFY changed)
    Q_PROPERTY(bool flashAttention READ flashAttention NOTIFY changed)
    Q_PROPERTY(bool smallerCache READ smallerCache NOTIFY changed)
    Q_PROPERTY(bool oneModelAtATime READ oneModelAtATime NOTIFY changed)
    Q_PROPERTY(bool applying READ applying NOTIFY changed)
    Q_PROPERTY(bool applyEnabled READ applyEnabled NOTIFY changed)
    Q_PROPERTY(bool restartShown READ restartShown NOTIFY changed)
    Q_PROPERTY(QString closingLine READ closingLine NOTIFY changed)
public:
    using OllamaHubPresenter::OllamaHubPresenter;


    bool shownInPanel() const;
    bool running() const;
    bool modelLoaded() const;
    QString modelName() const;
    QString sizeText() const;
    double gpuFraction() const;
    QString placementText() const;
    QString unloadText() const;
    bool measuring() const;
    QString measureStatus() const;
    bool speedShown() const;
    QString speedText() const;
    QString speedComparison() const;
    int settingsOnCount() const;
    int keepAliveIndex() const;
    bool flashAttention() const;
    bool smallerCache() const;
    bool oneModelAtATime() const;
    bool applying() const;
    bool applyEnabled() const;
    bool restartShown() const;
    QString closingLine() const;

    // The card came on screen: the settings in force are read back.
    Q_INVOKABLE void appeared();
    // "Test speed": the result counts as boosted while anything is boosted.
    Q_INVOKABLE void testSpeed();
    Q_INVOKABLE void setKeepAliveIndex(int index);
    Q_INVOKABLE void setFlashAttention(bool on);
    Q_INVOKABLE void setSmallerCache(bool on);
    Q_INVOKABLE void setOneModelAtATime(bool on);
    Q_INVOKABLE void apply();
    Q_INVOKABLE void restart();
};

} // namespace tavimo
