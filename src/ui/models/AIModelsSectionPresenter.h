#pragma once

#include "ui/models/OllamaHubPresenter.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class ModelLibrary;
struct LocalModel;

// The VRAM tab's AI models section: every local model, largest first, with its memory
// need and where it runs; the memory budget and what Autopilot tunes; what Ollama has
// loaded now.
class AIModelsSectionPresenter : public OllamaHubPresenter {
    Q_OBJECT
    QML_ELEMENT
    // Left unset, the app's library, taken when the view is complete.
    Q_PROPERTY(QObject* library READ libraryObject WRITE setLibrary NOTIFY changed)
    // Every model instead of the first six.
    Q_PROPERTY(bool showAllModels READ showAllModels WRITE setShowAllModels NOTIFY changed)
    Q_PROPERTY(QString budgetLine READ budgetLine NOTIFY changed)
    Q_PROPERTY(bool autopilotOn READ autopilotOn NOTIFY changed)
    Q_PROPERTY(QString tuningLabel READ tuningLabel NOTIFY changed)
    Q_PROPERTY(QString tuningHelp READ tuningHelp NOTIFY changed)
    // "" when no line shows.
    Q_PROPERTY(QString lastAction READ lastAction NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    // The shown rows, [{id, name, caption, badge, symbol, colour, help}]; equal while
    // nothing behind them changes, so the view keeps its rows.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // "" while the list holds models.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // "" for six models or fewer.
    Q_PROPERTY(QString showAllTitle READ showAllTitle NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // [{name, caption}], in the server's order.
    Q_PROPERTY(QVariantList loadedRows READ loadedRows NOTIFY changed)
    Q_PROPERTY(QString noneLoadedText READ noneLoadedText CONSTANT)
public:
    using OllamaHubPresenter::OllamaHubPresenter;

    QObject* libraryObject() const;
    void setLibrary(QObject* library);
    bool showAllModels() const { return showAllModels_; }
    void setShowAllModels(bool on);

    QList<LocalModel> allModels() const;
    QString budgetLine() const;
    bool autopilotOn() const;
    QString tuningLabel() const;
    QString tuningHelp() const;
    QString lastAction() const;
    bool scanning() const;
    QVariantList rows() const;
    QString emptyText() const;
    QString showAllTitle() const;
    bool running() const;
    QVariantList loadedRows() const;
    static QString noneLoadedText();

    // The section came on screen: the library rescans, then the server's settings are read.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void toggleShowAll() { setShowAllModels(!showAllModels_); }

    void componentComplete() override;

private:
    ModelLibrary* library() const;
    bool appleSilicon() const;

    // Only ever a model library; kept as a QObject so this header needs no library header.
    QPointer<QObject> library_;
    bool showAllModels_ = false;
};

} // namespace tavimo
