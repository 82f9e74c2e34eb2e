#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;

namespace tavimo {

// The shared components' rules as the views call them. QML passes an absent
// reading as undefined or null.
class PanelKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The height the tab panels fit themselves to (undefined without any screen); it
    // changes when the menu-bar panel opens with another room beside its icon.
    Q_PROPERTY(QVariant visibleFrameHeight READ visibleFrameHeight NOTIFY visibleFrameHeightChanged)
    // The least height of a tab's fitted part in the menu-bar panel: where the panel's
    // fixed parts leave less room, the panel scrolls as a whole.
    Q_PROPERTY(double fittedFloor READ fittedFloor CONSTANT)
public:
    explicit PanelKit(QObject* parent = nullptr);
    ~PanelKit() override;

    QVariant visibleFrameHeight() const;
    static double fittedFloor();
    // The room the menu-bar panel has beside its icon, told to every view; none gives
    // them the screen's work area again.
    static void setVisibleFrameHeight(std::optional<double> height);

    Q_INVOKABLE static QString ringCenterText(const QVariant& fraction, const QVariant& center);
    // -1 without a reading: no arc.
    Q_INVOKABLE static double ringArcTrim(const QVariant& fraction);
    // "image://bundle/<name>" when the bundle holds the picture, else "".
    Q_INVOKABLE static QString bundleImage(const QString& name);
    // The same picture at half its saturation, for a button that is not lit.
    Q_INVOKABLE static QString dimmedImage(const QString& source);
    // The same picture drawn as a template: its shape, in `colour`.
    Q_INVOKABLE static QString templateImage(const QString& source, const QColor& colour);
    // "image://appicon/<pid>" when the process shows an app icon, else "".
    Q_INVOKABLE static QString appIconSource(const QVariant& pid);
    Q_INVOKABLE static QString appIconSymbol(const QVariant& pid);
    Q_INVOKABLE static bool appIconAccent(const QVariant& pid);
    Q_INVOKABLE static bool artButtonLit(bool selected, bool dimWhenOff);
    Q_INVOKABLE static QString artButtonTip(const QString& title, const QVariant& tip);
    Q_INVOKABLE static QString emojiButtonTip(const QString& title);
    Q_INVOKABLE static double fittedPanelHeight(double ideal, double margin);
    // The same for the frame height `frame` (undefined: no screen); a binding that
    // passes `visibleFrameHeight` follows the panel's room.
    Q_INVOKABLE static double fittedPanelHeight(double ideal, double margin, const QVariant& frame);
    // A coloured label's colour that reads (`ratio`, 3:1 by default) on `ground`: its own
    // where it does, else moved towards the text colour only as far as needed.
    Q_INVOKABLE static QColor readableLabel(const QColor& colour, const QColor& ground, const QColor& text, double ratio = 3);
    // The text colour `text` dimmed to `alpha`, or less dimmed where that keeps `ratio` on `ground`.
    Q_INVOKABLE static QColor readableDimmed(const QColor& text, double alpha, const QColor& ground, double ratio = 3);
    Q_INVOKABLE static QString versionLine();
    // The address of the view file "<name>.qml" anywhere in the app's view module, or ""
    // while the app has no such view: hosts place the views of other parts by name.
    Q_INVOKABLE static QString viewSource(const QString& name);

signals:
    void visibleFrameHeightChanged();
};

// Serves "image://bundle/<name>", "image://appicon/<pid>" and the menu-bar pictures
// "image://menubar/<on|off>-<light|dark>" and "image://menubar/app" to the views.
void registerImageProviders(QQmlEngine& engine);

} // namespace tavimo
