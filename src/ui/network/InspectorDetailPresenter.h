#pragma once

#include "ui/network/InspectorFollower.h"

#include "ui/OpenFailure.h"
#include "ui/network/InspectorDetail.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <utility>

namespace tavimo {

class FileReveal;
class NetworkInspectorModel;

// The inspector's right-hand pane: the inspected app's header, traffic chips and
// process block, and the one lower section its selections choose, made again from the
// inspector's state whenever that changes (the view hears of it only when something
// it shows changed). Rows are lists of {label, value}.
class InspectorDetailPresenter : public InspectorFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasApp READ hasApp NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString appName READ appName NOTIFY changed)
    // "" when the app shows the gear instead of an icon.
    Q_PROPERTY(QString iconSource READ iconSource NOTIFY changed)
    Q_PROPERTY(QString sentText READ sentText NOTIFY changed)
    Q_PROPERTY(QString receivedText READ receivedText NOTIFY changed)
    Q_PROPERTY(QVariantList processRows READ processRows NOTIFY changed)
    Q_PROPERTY(bool canShowInFinder READ canShowInFinder NOTIFY changed)
    // Why the last Show in click showed nothing; empty otherwise.
    Q_PROPERTY(QString openFailure READ openFailure NOTIFY openFailureChanged)
    // "server", "domain", "connections", or "" without an app.
    Q_PROPERTY(QString section READ section NOTIFY changed)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY changed)
    Q_PROPERTY(QVariantList sectionRows READ sectionRows NOTIFY changed)
    // The caption under the Domain and Connections rows.
    Q_PROPERTY(QString sectionNote READ sectionNote NOTIFY changed)
    Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY changed)
    // A public address, which may have its route traced.
    Q_PROPERTY(bool serverIsPublic READ serverIsPublic NOTIFY changed)
    Q_PROPERTY(QString blockLabel READ blockLabel NOTIFY changed)
    Q_PROPERTY(QString blockHelp READ blockHelp NOTIFY changed)
    // "" when the server has no name to block the domain of.
    Q_PROPERTY(QString domainBlockLabel READ domainBlockLabel NOTIFY changed)
    Q_PROPERTY(QString domainBlockHelp READ domainBlockHelp NOTIFY changed)

public:
    // Where the pane's buttons go; none: the shared rule book and the desktop's file manager.
    struct Actions {
        std::function<void(const QString& ip, bool blocked)> toggleServerBlock;
        std::function<void(const QString& domain)> blockDomain;
        FileReveal* reveal = nullptr;
    };

    explicit InspectorDetailPresenter(QObject* parent = nullptr);

    void setActions(Actions actions) { actions_ = std::move(actions); }

    bool hasApp() const { return s_.section != inspector_detail::Section::none; }
    QString emptyText() const { return inspector_detail::emptyText(); }
    const QString& appName() const { return s_.appName; }
    const QString& iconSource() const { return s_.iconSource; }
    const QString& sentText() const { return s_.sentText; }
    const QString& receivedText() const { return s_.receivedText; }
    QVariantList processRows() const;
    bool canShowInFinder() const { return s_.finderPath.has_value(); }
    QString openFailure() const { return opened_.text(); }
    QString section() const;
    const QString& sectionTitle() const { return s_.sectionTitle; }
    QVariantList sectionRows() const;
    const QString& sectionNote() const { return s_.sectionNote; }
    const QString& serverAddress() const { return s_.serverAddress; }
    bool serverIsPublic() const { return s_.serverIsPublic; }
    QString blockLabel() const { return inspector_detail::blockLabel(s_.blocked); }
    QString blockHelp() const { return inspector_detail::blockHelp(s_.blocked, s_.asksPassword); }
    QString domainBlockLabel() const { return s_.domainBlock ? s_.domainBlock->label : QString(); }
    QString domainBlockHelp() const { return s_.domainBlock ? s_.domainBlock->help : QString(); }

    // The buttons, acting on what the pane showed last.
    Q_INVOKABLE void showInFinder();
    Q_INVOKABLE void toggleServerBlock();
    Q_INVOKABLE void blockDomain();

signals:
    void changed();
    void openFailureChanged();

private:
    // Everything the pane shows.
    struct Shown {
        inspector_detail::Section section = inspector_detail::Section::none;
        QString appName;
        QString iconSource;
        QString sentText;
        QString receivedText;
        std::vector<inspector_detail::Row> processRows;
        std::optional<QString> finderPath;
        QString sectionTitle;
        std::vector<inspector_detail::Row> sectionRows;
        QString sectionNote;
        QString serverAddress;
        bool serverIsPublic = false;
        bool blocked = false;
        bool asksPassword = true;
        std::optional<inspector_detail::DomainBlock> domainBlock;

        bool operator==(const Shown&) const = default;
    };

    void refresh() override;
    QString iconFor(const QString& appID, std::int32_t pid);

    Actions actions_;
    Shown s_;
    // The last app's icon, so a redraw does not load it again.
    std::pair<QString, std::int32_t> iconKey_;
    QString iconSource_;
    OpenFailure opened_{this, [this] { emit openFailureChanged(); }};
};

} // namespace tavimo
