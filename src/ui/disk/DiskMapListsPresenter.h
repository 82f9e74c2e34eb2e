#pragma once

#include "ui/OpenFailure.h"
#include "ui/disk/FollowedModel.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class DiskMapScanner;
class FileReveal;

// What the disk map's lists show of the scanner and their actions: the folder rows
// under the sunburst, the collector card, and the suggestions, growth and file kinds.
class DiskMapListsPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Left unset, the shared scanner.
    Q_PROPERTY(QObject* scanner READ scannerObject WRITE setScanner NOTIFY changed)
    Q_PROPERTY(bool geek READ geek WRITE setGeek NOTIFY changed)

    // [{node, slot, covered, icon, name, nameEnabled, nameTip, sizeText, hasButtons,
    //   toggleSymbol, toggleTip, toggleEnabled}]
    Q_PROPERTY(QVariantList folderRows READ folderRows NOTIFY changed)
    // [{node, name, sizeText}] in the order of adding.
    Q_PROPERTY(QVariantList collectorRows READ collectorRows NOTIFY changed)
    Q_PROPERTY(QString collectorSummary READ collectorSummary NOTIFY changed)
    Q_PROPERTY(QString moveTitle READ moveTitle NOTIFY changed)

    Q_PROPERTY(bool thinking READ thinking NOTIFY changed)
    Q_PROPERTY(bool showSuggestions READ showSuggestions NOTIFY changed)
    // [{id, icon, title, detail, sizeText, hasReveal, hasNodes, collected, toggleSymbol, toggleTip}]
    Q_PROPERTY(QVariantList suggestionRows READ suggestionRows NOTIFY changed)
    Q_PROPERTY(bool showGrowth READ showGrowth NOTIFY changed)
    Q_PROPERTY(QString growthTitle READ growthTitle NOTIFY changed)
    // [{id, name, path, deltaText}]
    Q_PROPERTY(QVariantList growthRows READ growthRows NOTIFY changed)
    Q_PROPERTY(bool showKinds READ showKinds NOTIFY changed)
    // StorageSlice values, and what their shares are taken of.
    Q_PROPERTY(QVariantList kindSlices READ kindSlices NOTIFY changed)
    Q_PROPERTY(qint64 kindsTotal READ kindsTotal NOTIFY changed)
    // Why the last preview or file-manager click showed nothing; empty otherwise.
    Q_PROPERTY(QString openFailure READ openFailure NOTIFY openFailureChanged)
public:
    explicit DiskMapListsPresenter(QObject* parent = nullptr);

    QObject* scannerObject() const;
    void setScanner(QObject* scanner);
    bool geek() const { return geek_; }
    void setGeek(bool geek);
    // Where Show in the file manager goes; the desktop's own unless a test hands in its own.
    void setFileReveal(FileReveal& reveal) { reveal_ = &reveal; }

    QVariantList folderRows() const;
    QVariantList collectorRows() const;
    QString collectorSummary() const;
    QString moveTitle() const;
    bool thinking() const;
    bool showSuggestions() const;
    QVariantList suggestionRows() const;
    bool showGrowth() const;
    QString growthTitle() const;
    QVariantList growthRows() const;
    bool showKinds() const;
    QVariantList kindSlices() const;
    qint64 kindsTotal() const;
    QString openFailure() const { return opened_.text(); }

    Q_INVOKABLE void quickLook(const QVariant& node);
    Q_INVOKABLE void reveal(const QVariant& node);
    // Takes a covered row's own entry out; collects an uncovered one.
    Q_INVOKABLE void toggleCollect(const QVariant& node);
    Q_INVOKABLE void takeOut(const QVariant& node);
    Q_INVOKABLE void clearCollector();
    Q_INVOKABLE void trashCollected();
    // By the suggestion's id, with whether it showed as collected.
    Q_INVOKABLE void toggleSuggestion(const QString& id, bool wasCollected);
    Q_INVOKABLE void revealSuggestion(const QString& id);

signals:
    void changed();
    // Apart, so the lists are not made again under the button that was clicked.
    void openFailureChanged();

private:
    DiskMapScanner* scanner() const;

    FollowedModel<DiskMapScanner, DiskMapListsPresenter> scanner_{this};
    bool geek_ = false;
    FileReveal* reveal_ = nullptr;
    OpenFailure opened_{this, [this] { emit openFailureChanged(); }};
};

} // namespace tavimo
