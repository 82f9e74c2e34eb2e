#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <limits>
#include <memory>

namespace tavimo::test {

// Loads one view of the Tavimo module into an offscreen window, records every QML
// warning, and renders it to a PNG for review.
class ViewHarness {
public:
    ViewHarness();
    ~ViewHarness();

    // Loads qrc:/Tavimo/<file> (or a view file on disk, by its absolute path) with
    // `properties` set on its root item, in a window of `size` (the view's implicit size
    // when not given).
    QQuickItem* load(const QString& file, const QVariantMap& properties = {}, QSize size = {});
    // From now on the window is never higher than `height`, whatever the view's implicit
    // height, as the menu-bar panel is no higher than the room beside its icon.
    void limitHeight(int height) { maximumHeight_ = height; }
    // Lets pending layout and redraws happen, and resizes the window to the view's
    // implicit height (after a view grew or shrank), not below a height given at load
    // nor above the limit, until the height holds; on a real display it waits for the
    // window to take it.
    void settle();
    // The first item with this object name, visible or not.
    QQuickItem* findObject(const QString& name) const;
    // Switches the system palette between light and dark.
    static void setDark(bool dark);
    // Saves a picture of the loaded view under the build folder's screens/views.
    QString screenshot(const QString& name);
    // A picture of a shown window, taken once the window server has exposed it; a null
    // image when it never is. A window shown again after a close has no surface to draw
    // on until then, and Qt's threaded OpenGL render loop crashes on a grab before it.
    static QImage grab(QQuickWindow& window);
    const QStringList& warnings() const { return warnings_; }
    QQmlEngine& engine() { return *engine_; }
    QQuickItem* root() const { return root_; }
    // The first visible item whose text property equals `text`.
    QQuickItem* findText(const QString& text) const;
    // The same in the whole window, open popups and menus included.
    QQuickItem* findTextInWindow(const QString& text) const;

private:
    // An animation of the view runs (an opening group, a gauge's arc).
    bool animating() const;

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    QQuickItem* root_ = nullptr;
    QStringList warnings_;
    int minimumHeight_ = 0;
    int maximumHeight_ = std::numeric_limits<int>::max();
};

// Every text shown under `root` that a person could not read whole: one with no width
// or height, or one whose drawn text runs past the card it sits on (the nearest rounded
// rectangle above it), past a clipping parent or past the window. Text cut short with an
// ellipsis fits. One line for each, naming the text and where it ends.
QStringList textsThatDoNotFit(QQuickItem* root);

// Each scroll view shown in `window` is scrolled to its end, and pressed along its bottom
// 12 points, short of its vertical bar: a press must go to the control drawn there, or
// to the view's own content, never to a scroll bar. The views are scrolled back to the
// top. One line for each press that went astray.
QStringList bottomPressesAstray(QQuickWindow& window);

// A label's contrast as the screen shows it in `shot`: within the label's box the ground
// is the colour most pixels have (the letters cover the lesser part), the label's colour
// the pixel that stands out from it most (the full colour inside a stroke, not its
// softened edge). 0 for a box outside the picture.
double drawnContrast(const QImage& shot, const QRectF& box);

// Every text shown in `window` under `root` (a label, a control's text, a symbol or emoji
// glyph) whose letters fall short of `ratio` against what is drawn right behind them, one
// line each: the text and the contrast drawn. The window is pictured with its texts and
// without them (made transparent for the moment), so the ground is the very pixel behind
// each letter, over a plain fill, a wash, a gradient or a picture alike; a text's contrast
// is that of its pixel that stands out most from its own ground. A text with no pixel on
// screen (cut off by a clipping parent or the window, covered, fully transparent, or of no
// size) is not looked at, nor is a colour emoji, a picture in colours of its own. With
// `partly` false, nor is one that a clipping parent cuts: scrolled to where it is whole,
// it is looked at there.
QStringList textsBelowContrast(QQuickWindow& window, QQuickItem* root, double ratio = 3, bool partly = true);

// Every text shown under `root` whose colour skips the readable tint, however it was set
// (a binding, a script, a state, a `Binding`, an alias, the palette): one line each,
// naming the text, its colour and the view it is written in. A text is drawn in one of
// the text colours (the views' own, or the system palette's for a control's text), or is
// a `TintedText` in its tint made readable on its ground. A coloured span of a rich text
// and its links read at the tint's aim on the text's ground.
QStringList textsColouredAroundTheTint(QQuickItem* root);

} // namespace tavimo::test
