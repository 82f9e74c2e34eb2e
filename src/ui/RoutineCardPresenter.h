#pragma once

#include "ui/HubPresenter.h"
#include "ui/RoutineCardText.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class Routines;

// The routine card of one tab: the routines learned for its section and the user's
// answers to them. It follows the routines (every save) and the hub (Autopilot's
// switch), and tells the view only when what it draws changed.
class RoutineCardPresenter : public HubPresenter {
    Q_OBJECT
    QML_ELEMENT
    // "boost", "vram", "disk" or "network".
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY changed)
    // The routines to show; none: the shared ones, which the app's hub also keeps.
    Q_PROPERTY(QObject* routines READ routines WRITE setRoutines NOTIFY changed)
    Q_PROPERTY(bool geek READ geek WRITE setGeek NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString learningLine READ learningLine NOTIFY changed)
    // [{id, suggested, title, detail}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    using HubPresenter::HubPresenter;

    QString section() const { return section_; }
    void setSection(const QString& section);
    QObject* routines() const;
    void setRoutines(QObject* routines);
    bool geek() const { return geek_; }
    void setGeek(bool geek);
    bool shown() const { return composition_.shown(); }
    QString learningLine() const { return composition_.learningLine; }
    QVariantList rows() const;
    const routine_card::Composition& composition() const { return composition_; }

    // "Yes, do it automatically".
    Q_INVOKABLE void accept(const QString& id);
    // "No thanks" of a suggestion and "Stop" of a running routine.
    Q_INVOKABLE void turnOff(const QString& id);

protected:
    void hubChanged() override;

private:
    Routines* source() const;
    // Works the card out again; `force` tells the view even when nothing changed.
    void refresh(bool force = false);

    QString section_ = QStringLiteral("boost");
    QPointer<Routines> routines_;
    // The routines whose saves the card follows.
    QPointer<Routines> watched_;
    QMetaObject::Connection connection_;
    bool geek_ = false;
    routine_card::Composition composition_;
};

} // namespace tavimo
