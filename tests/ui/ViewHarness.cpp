#include "ViewHarness.h"

#include "ui/Ground.h"
#include "ui/PanelKit.h"
#include "ui/ReadableColour.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

// The app's QML types are linked in statically: this pulls their registration into the
// test program once for every view test.
Q_IMPORT_QML_PLUGIN(TavimoPlugin)

namespace tavimo::test {

ViewHarness::ViewHarness() : engine_(std::make_unique<QQmlEngine>()) {
    engine_->addImportPath(QStringLiteral("qrc:/"));
    registerImageProviders(*engine_);
    QObject::connect(engine_.get(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
        for (const QQmlError& e : list) warnings_ << e.toString();
    });
}

ViewHarness::~ViewHarness() {
    delete root_;
    window_.reset();
}

void ViewHarness::setDark(bool dark) {
    QPalette p;
    if (dark) {
        p.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
        p.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
        p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf2));
        p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        p.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf2));
    } else {
        p.setColor(QPalette::Window, QColor(0xf5, 0xf5, 0xf5));
        p.setColor(QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f));
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
        p.setColor(QPalette::Button, QColor(0xe8, 0xe8, 0xe8));
        p.setColor(QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f));
    }
    QGuiApplication::setPalette(p);
}

QQuickItem* ViewHarness::load(const QString& file, const QVariantMap& properties, QSize size) {
    QQmlComponent component(engine_.get(), QDir::isAbsolutePath(file) ? QUrl::fromLocalFile(file)
                                                                      : QUrl(QStringLiteral("qrc:/Tavimo/") + file));
    if (component.isError()) {
        for (const QQmlError& e : component.errors()) warnings_ << e.toString();
        return nullptr;
    }
    QObject* obj = component.createWithInitialProperties(properties);
    root_ = qobject_cast<QQuickItem*>(obj);
    if (!root_) {
        for (const QQmlError& e : component.errors()) warnings_ << e.toString();
        delete obj;
        return nullptr;
    }
    minimumHeight_ = size.isValid() ? size.height() : 0;
    window_ = std::make_unique<QQuickWindow>();
    window_->setColor(QGuiApplication::palette().window().color());
    const int w = size.isValid() ? size.width() : std::max(1, int(root_->implicitWidth()));
    const int h = std::min(size.isValid() ? size.height() : std::max(1, int(root_->implicitHeight())), maximumHeight_);
    window_->resize(w, h);
    root_->setParentItem(window_->contentItem());
    root_->setSize(QSizeF(w, h));
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) warnings_ << QStringLiteral("window never exposed");
    return root_;
}

void ViewHarness::settle() {
    if (!window_ || !root_) return;
    // Until the view's height holds over a frame and nothing animates: a grown view may
    // wrap or lay out anew, and a group that opens grows over a short animation.
    bool steady = false;
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents();
        // Views a loader replaced go now, so a search finds only what is shown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        root_->polish();
        // A height given at load is the least the window keeps (room for menus).
        const int h = std::min(std::max({1, int(std::ceil(root_->implicitHeight())), minimumHeight_}), maximumHeight_);
        if (h == window_->height()) {
            if (steady && !animating()) return;
            steady = true;
        } else {
            steady = false;
            window_->resize(window_->width(), h);
            root_->setHeight(h);
            // A window server (X11) takes the new size in later than the call returns: the
            // window is not that size, and a picture of it is cut, until the server says so.
            if (!QTest::qWaitFor([&] { return window_->height() == h; }, 5000)) {
                warnings_ << QStringLiteral("the window never took the height %1").arg(h);
                return;
            }
        }
        // One frame at that size: layouts work out their heights when the window
        // polishes its items before it, animations step with it, and a picture grabs it.
        QSignalSpy frame(window_.get(), &QQuickWindow::frameSwapped);
        window_->update();
        if (!frame.wait(5000)) {
            warnings_ << QStringLiteral("no frame at the height %1").arg(h);
            return;
        }
    }
    if (!steady) warnings_ << QStringLiteral("the view's height never held still");
}

bool ViewHarness::animating() const {
    // Behaviours keep their animations as children of the items they animate.
    const QList<QObject*> all = root_->findChildren<QObject*>();
    return std::any_of(all.begin(), all.end(), [](const QObject* o) {
        return o->inherits("QQuickAbstractAnimation") && o->property("running").toBool();
    });
}

QQuickItem* ViewHarness::findObject(const QString& name) const {
    if (!root_) return nullptr;
    if (root_->objectName() == name) return root_;
    return root_->findChild<QQuickItem*>(name);
}

QString ViewHarness::screenshot(const QString& name) {
    if (!window_) return {};
    const QString dir = qEnvironmentVariable("TAVIMO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screens/views");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    grab(*window_).save(path);
    return path;
}

QImage ViewHarness::grab(QQuickWindow& window) {
    if (!window.isExposed() && !QTest::qWaitForWindowExposed(&window)) return {};
    return window.grabWindow();
}

namespace {
QQuickItem* findTextIn(QQuickItem* item, const QString& text) {
    if (!item || !item->isVisible()) return nullptr;
    const QVariant v = item->property("text");
    if (v.isValid() && v.toString() == text) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findTextIn(child, text)) return found;
    return nullptr;
}

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

QString described(const QQuickItem* item) {
    QString what = QString::fromLatin1(item->metaObject()->className());
    const QString text = item->property("text").toString();
    if (!text.isEmpty()) what += QStringLiteral(" \"%1\"").arg(text.left(60));
    if (!item->objectName().isEmpty()) what += QStringLiteral(" (%1)").arg(item->objectName());
    return what;
}

// The part of `item` on screen: inside every parent that clips, and inside the window.
QRectF visibleRect(const QQuickItem* item) {
    QRectF r = sceneRect(item);
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->clip()) r &= sceneRect(up);
    return r & QRectF(0, 0, item->window()->width(), item->window()->height());
}

// The item a press at `scene` reaches among `item` and what it holds, as the window
// delivers it: the topmost enabled item that takes the left button there.
QQuickItem* pressedAt(QQuickItem* item, QPointF scene) {
    if (!item->isVisible() || !item->isEnabled()) return nullptr;
    const QPointF local = item->mapFromScene(scene);
    if (item->clip() && !item->contains(local)) return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem* hit = pressedAt(*it, scene)) return hit;
    return (item->acceptedMouseButtons() & Qt::LeftButton) && item->contains(local) ? item : nullptr;
}

// The items a press is delivered to, in the order the window tries them; the last one
// took it.
class PressWatch : public QObject {
public:
    QList<QQuickItem*> reached;
    PressWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~PressWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            if (auto* item = qobject_cast<QQuickItem*>(watched)) reached << item;
        return false;
    }
};
} // namespace

QQuickItem* ViewHarness::findText(const QString& text) const { return findTextIn(root_, text); }

QStringList textsThatDoNotFit(QQuickItem* root) {
    QStringList cut;
    const QRectF window(0, 0, root->window()->width(), root->window()->height());
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() <= 0) return;
        for (QQuickItem* child : item->childItems()) walk(child);
        if (!item->inherits("QQuickText") || item->property("text").toString().trimmed().isEmpty()) return;
        if (item->width() <= 0 || item->height() <= 0) {
            cut << described(item) + QStringLiteral(" has no width or height");
            return;
        }
        // The text as drawn, past the item's own bounds where it does not fit them; a
        // point of slack for layouts that place items at fractions.
        const QRectF drawn = item->mapRectToScene(item->boundingRect());
        const auto past = [&](const QRectF& bounds, bool vertically) {
            return drawn.left() < bounds.left() - 1 || drawn.right() > bounds.right() + 1 ||
                   (vertically && (drawn.top() < bounds.top() - 1 || drawn.bottom() > bounds.bottom() + 1));
        };
        const auto where = [&](const QRectF& r) {
            return QStringLiteral(" [%1..%2 of %3..%4]").arg(drawn.left()).arg(drawn.right()).arg(r.left()).arg(r.right());
        };
        for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
            if (!up->inherits("QQuickRectangle") || up->property("radius").toReal() <= 0) continue;
            if (past(sceneRect(up), true)) cut << described(item) + QStringLiteral(" runs past its card") + where(sceneRect(up));
            break;
        }
        for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
            if (!up->clip()) continue;
            if (past(sceneRect(up), false)) cut << described(item) + QStringLiteral(" runs past its clipping ") + described(up) + where(sceneRect(up));
            break;
        }
        if (past(window, false)) cut << described(item) + QStringLiteral(" runs past the window") + where(window);
    };
    walk(root);
    return cut;
}

QStringList bottomPressesAstray(QQuickWindow& window) {
    QStringList astray;
    QList<QQuickItem*> views;
    std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item->inherits("QQuickScrollView")) views << item;
        for (QQuickItem* child : item->childItems()) find(child);
    };
    find(window.contentItem());
    for (QQuickItem* view : views) {
        auto* flick = view->property("contentItem").value<QQuickItem*>();
        if (!flick || !flick->inherits("QQuickFlickable")) continue;
        const qreal top = flick->property("originY").toReal();
        const qreal end = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", top + end);
        QCoreApplication::processEvents();
        const QRectF box = visibleRect(view);
        // The vertical bar's own strip takes its presses, as it should.
        qreal right = box.right();
        for (QQuickItem* bar : view->childItems())
            if (bar->inherits("QQuickScrollBar") && bar->isVisible() && bar->property("orientation").toInt() == Qt::Vertical)
                right = std::min(right, sceneRect(bar).left());
        for (const qreal y : {box.bottom() - 10, box.bottom() - 3}) {
            for (qreal x = box.left() + 4; x < right - 2; x += 24) {
                const QPointF at(x, y);
                QQuickItem* meant = pressedAt(flick, at);
                QStringList reached;
                bool arrived = false;
                {
                    PressWatch watch;
                    QTest::mousePress(&window, Qt::LeftButton, {}, at.toPoint());
                    arrived = watch.reached.contains(meant);
                    for (QQuickItem* item : std::as_const(watch.reached)) reached << described(item);
                }
                // Let go away from it, so no control acts on the press.
                QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(-100, -100));
                if (!arrived)
                    astray << QStringLiteral("%1: a press at %2,%3 reached %4, not %5")
                                  .arg(described(view)).arg(x).arg(y)
                                  .arg(reached.isEmpty() ? QStringLiteral("nothing") : reached.join(QStringLiteral(", ")),
                                       meant ? described(meant) : QStringLiteral("nothing"));
            }
        }
        flick->setProperty("contentY", top);
        QCoreApplication::processEvents();
    }
    return astray;
}

QQuickItem* ViewHarness::findTextInWindow(const QString& text) const {
    return window_ ? findTextIn(window_->contentItem(), text) : nullptr;
}

double drawnContrast(const QImage& shot, const QRectF& box) {
    const QRect r = box.toAlignedRect().intersected(shot.rect());
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[shot.pixel(x, y)];
    if (counts.empty()) return 0;
    const QRgb ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first;
    double best = 1;
    for (const auto& [pixel, n] : counts) best = std::max(best, contrastRatio(QColor(pixel), QColor(ground)));
    return best;
}

namespace {

struct ShownText {
    QQuickItem* item;
    QRect box;  // in the picture's pixels, cut to what its clipping parents and the window show
    bool whole;  // nothing of it cut off
};

void collectShownTexts(QQuickItem* item, QRectF visible, std::vector<ShownText>& out) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    const QRectF own = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (item->clip()) visible = visible.intersected(own);
    if (visible.isEmpty()) return;
    const bool textual = item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
    if (textual && !item->property("text").toString().trimmed().isEmpty()) {
        const qreal dpr = item->window()->devicePixelRatio();
        const QRectF box = own.intersected(visible);
        if (!box.isEmpty())
            out.push_back({item, QRectF(box.topLeft() * dpr, box.size() * dpr).toAlignedRect(), box == own});
    }
    for (QQuickItem* child : item->childItems()) collectShownTexts(child, visible, out);
}

// A colour emoji is a picture in colours of its own, not letters in the text's colour:
// it has no letter or digit, and its pixel that stands out most is no blend of the
// text's colour and the ground. A symbol drawn in a plain font in the text's colour
// (a black "⚡") is measured as letters are.
bool drawnInOwnColours(QQuickItem* item, QRgb glyph, QRgb ground) {
    const QString text = item->property("text").toString();
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); })) return false;
    const QColor colour = item->property("color").value<QColor>();
    // The blend nearest the pixel, on the line from the ground to the text's colour.
    const double d[3] = {colour.redF() - qRed(ground) / 255.0, colour.greenF() - qGreen(ground) / 255.0,
                         colour.blueF() - qBlue(ground) / 255.0};
    const double p[3] = {(qRed(glyph) - qRed(ground)) / 255.0, (qGreen(glyph) - qGreen(ground)) / 255.0,
                         (qBlue(glyph) - qBlue(ground)) / 255.0};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double t = dd > 0 ? std::clamp((p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / dd, 0.0, 1.0) : 0.0;
    double off = 0;
    for (int i = 0; i < 3; ++i) off += std::abs(p[i] - t * d[i]);
    return off > 0.2;
}

// A text by its words; a symbol from the icon font, whose glyph prints as nothing, by its name.
QString shownName(const QQuickItem* item) {
    const QVariant symbol = item->property("symbol");
    if (symbol.isValid()) return QStringLiteral("symbol \"%1\"").arg(symbol.toString());
    return QStringLiteral("\"%1\"").arg(item->property("text").toString());
}

// The view file the item is written in, to find it by.
QString declaredIn(const QQuickItem* item) {
    const QQmlContext* context = qmlContext(item);
    return context ? context->baseUrl().fileName() : QString();
}

} // namespace

QStringList textsBelowContrast(QQuickWindow& window, QQuickItem* root, double ratio, bool partly) {
    std::vector<ShownText> texts;
    collectShownTexts(root ? root : window.contentItem(), QRectF(QPointF(0, 0), window.size()), texts);
    if (!partly) std::erase_if(texts, [](const ShownText& t) { return !t.whole; });
    const QImage with = ViewHarness::grab(window).convertToFormat(QImage::Format_RGB32);
    std::vector<qreal> opacities;
    for (const ShownText& t : texts) {
        opacities.push_back(t.item->opacity());
        t.item->setOpacity(0);
    }
    const QImage without = ViewHarness::grab(window).convertToFormat(QImage::Format_RGB32);
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i].item->setOpacity(opacities[i]);
    ViewHarness::grab(window);
    QStringList low;
    if (with.isNull() || with.size() != without.size()) return {QStringLiteral("the window could not be pictured")};
    for (const ShownText& t : texts) {
        const QRect r = t.box.intersected(with.rect());
        double best = 0;
        QRgb glyph = 0, ground = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
                if (a == b) continue;
                const double c = contrastRatio(QColor(a), QColor(b));
                if (c > best) std::tie(best, glyph, ground) = std::tuple(c, a, b);
            }
        if (best > 0 && best < ratio && !drawnInOwnColours(t.item, glyph, ground))
            low << QStringLiteral("%1 %2:1 (%3 on %4, %5)")
                       .arg(shownName(t.item), QString::number(best, 'f', 2), QColor(glyph).name(), QColor(ground).name(),
                            declaredIn(t.item));
    }
    return low;
}

namespace {

// The aim a coloured text keeps on its ground (`Theme.readable`'s), less what its 8-bit
// rounding may take.
constexpr double kTintAim = 3.4 - 0.02;

bool sameColour(const QColor& a, const QColor& b) { return a.rgba() == b.rgba(); }

bool isTintedText(const QQuickItem* item) {
    for (const QMetaObject* m = item->metaObject(); m; m = m->superClass())
        if (QLatin1String(m->className()).startsWith(QLatin1String("TintedText_QMLTYPE"))) return true;
    return false;
}

struct TextColours {
    QObject* theme = nullptr;
    QList<QColor> colours;

    explicit TextColours(QQmlEngine* engine) {
        // The engine's one Theme, as any view of the module reads it, and the colours a
        // control's own text takes (a label's, a field's, a tooltip's) where no view sets
        // its palette: the style's, on the system's palette.
        if (!engine) return;
        QQmlComponent probe(engine);
        probe.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Tavimo\nItem {\n"
                      "    property QtObject theme: Theme\n"
                      "    property var roles: [l.palette.windowText, l.palette.text, l.palette.buttonText, l.palette.toolTipText,\n"
                      "                         l.palette.placeholderText, l.palette.highlightedText, l.palette.brightText]\n"
                      "    Label { id: l }\n}\n",
                      QUrl());
        std::unique_ptr<QObject> holder(probe.create());
        if (!holder) return;
        theme = holder->property("theme").value<QObject*>();
        if (theme)
            for (const char* name : {"primaryText", "secondaryText", "tertiaryText"})
                colours << theme->property(name).value<QColor>();
        for (const QVariant& role : holder->property("roles").toList()) colours << role.value<QColor>();
    }
    bool isText(const QColor& c) const {
        return std::any_of(colours.begin(), colours.end(), [&](const QColor& t) { return sameColour(t, c); });
    }
    QColor readable(QQuickItem* tinted) const {
        QVariant out;
        QMetaObject::invokeMethod(theme, "readable", Q_RETURN_ARG(QVariant, out), Q_ARG(QVariant, tinted->property("tint")),
                                  Q_ARG(QVariant, tinted->property("ground")), Q_ARG(QVariant, tinted->property("aim")));
        return out.value<QColor>();
    }
};

bool isRich(const QQuickItem* item) {
    const int format = item->property("textFormat").toInt();
    if (format == Qt::RichText || format == 4 /* Text.StyledText */) return true;
    return format == Qt::AutoText && Qt::mightBeRichText(item->property("text").toString());
}

void colouredAroundTheTint(QQuickItem* item, const TextColours& text, QStringList& out) {
    if (!item->isVisible()) return;
    for (QQuickItem* child : item->childItems()) colouredAroundTheTint(child, text, out);
    if (!item->inherits("QQuickText") && !item->inherits("QQuickTextInput") && !item->inherits("QQuickTextEdit")) return;
    const QString words = item->property("text").toString();
    if (words.trimmed().isEmpty()) return;
    const QString where = QStringLiteral("%1 (%2)").arg(shownName(item), declaredIn(item));
    const QColor colour = item->property("color").value<QColor>();
    if (isTintedText(item)) {
        const QColor want = text.readable(item);
        if (!sameColour(colour, want))
            out << QStringLiteral("%1 in %2, not its tint made readable, %3").arg(where, colour.name(QColor::HexArgb), want.name(QColor::HexArgb));
    } else if (!text.isText(colour)) {
        out << QStringLiteral("%1 in %2, not a text colour").arg(where, colour.name(QColor::HexArgb));
    }
    if (!isRich(item)) return;
    auto* attached = qobject_cast<GroundAttached*>(qmlAttachedPropertiesObject<Ground>(item, true));
    const QColor ground = attached ? attached->colour() : QGuiApplication::palette().window().color();
    const auto reads = [&](const QColor& c) { return text.isText(c) || contrastRatio(c, ground) >= kTintAim; };
    QTextDocument doc;
    doc.setHtml(words);
    bool linked = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isAnchor() && !f.anchorHref().isEmpty()) {
                linked = true;
            } else if (f.hasProperty(QTextFormat::ForegroundBrush) && !reads(f.foreground().color())) {
                out << QStringLiteral("%1: its span \"%2\" in %3 at %4:1 on %5")
                           .arg(where, it.fragment().text(), f.foreground().color().name(),
                                QString::number(contrastRatio(f.foreground().color(), ground), 'f', 2), ground.name());
            }
        }
    // Links are drawn in the text's link colour (a field's in the palette's).
    const QVariant link = item->property("linkColor");
    const QColor linkColour = link.isValid() ? link.value<QColor>() : QGuiApplication::palette().link().color();
    if (linked && !reads(linkColour))
        out << QStringLiteral("%1: its links in %2 at %3:1 on %4")
                   .arg(where, linkColour.name(), QString::number(contrastRatio(linkColour, ground), 'f', 2), ground.name());
}

} // namespace

QStringList textsColouredAroundTheTint(QQuickItem* root) {
    QStringList out;
    if (!root) return out;
    // A window's content item is made by no engine; the views in it are.
    std::function<QQmlEngine*(QQuickItem*)> engineOf = [&](QQuickItem* item) -> QQmlEngine* {
        if (QQmlEngine* e = qmlEngine(item)) return e;
        for (QQuickItem* child : item->childItems())
            if (QQmlEngine* e = engineOf(child)) return e;
        return nullptr;
    };
    const TextColours text(engineOf(root));
    if (!text.theme) return {QStringLiteral("no Theme in the views' engine")};
    colouredAroundTheTint(root, text, out);
    return out;
}

} // namespace tavimo::test
