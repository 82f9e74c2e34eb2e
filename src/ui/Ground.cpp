/*
 * Works out the solid colour that lies behind an item, for QML to read as an attached property.
 * rewatch() connects to whatever can change the answer along the chain of parents and ends in
 * recompute(), which collects the fills from the item outwards and blends them onto the window's
 * colour. A change in the chain itself runs rewatch() again, while a change of a colour or of
 * visibility needs only recompute().
 */
#include "ui/Ground.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QMetaProperty>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <optional>
#include <vector>

namespace tavimo {

namespace {

// Checked by class name, because Qt keeps the QQuickRectangle class in its private headers.
bool isRectangle(const QQuickItem* item) { return item && item->inherits("QQuickRectangle"); }

// The colour a rectangle fills itself with; none for one painted with a gradient, whose
// colour is not what shows.
std::optional<QColor> fillOf(const QQuickItem* rectangle) {
    const QJSValue gradient = rectangle->property("gradient").value<QJSValue>();
    if (!gradient.isUndefined() && !gradient.isNull()) return std::nullopt;
    return rectangle->property("color").value<QColor>();
}

// Anything with a "background" property counts, whatever its class.
bool isControl(const QQuickItem* item) { return item->metaObject()->indexOfProperty("background") >= 0; }

// A control's background, drawn under everything else of the control.
QQuickItem* backgroundOf(const QQuickItem* item) {
    return isControl(item) ? item->property("background").value<QQuickItem*>() : nullptr;
}

QColor over(const QColor& top, double alpha, const QColor& under) {
    // Mixes each channel by alpha: white at 0.25 over black gives 0.25. The result is itself
    // opaque, so it can serve as the ground for the next fill.
    const auto mix = [alpha](float a, float b) { return float(a * alpha + b * (1 - alpha)); };
    return QColor::fromRgbF(mix(top.redF(), under.redF()), mix(top.greenF(), under.greenF()), mix(top.blueF(), under.blueF()));
}

} // namespace

GroundAttached::GroundAttached(QObject* owner) : QObject(owner), item_(qobject_cast<QQuickItem*>(owner)) {
    rewatch();
}

void GroundAttached::rewatch() {
    // The old connections go first, or each run would add a second set and leave former parents
    // connected.
    for (const QMetaObject::Connection& c : std::as_const(watched_)) disconnect(c);
    watched_.clear();
    // A change of `property` of `source` runs the slot `then` ("rewatch()" or "recompute()").
    const auto follow = [this](QObject* source, const char* property, const char* then) {
        // An unknown property has index -1 and yields an invalid QMetaProperty without a notify
        // signal, so it is skipped here.
        const QMetaProperty p = source->metaObject()->property(source->metaObject()->indexOfProperty(property));
        if (!p.hasNotifySignal()) return;
        watched_ << connect(source, p.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot(then)));
    };
    if (item_) {
        follow(item_, "parent", "rewatch()");
        watched_ << connect(item_, &QQuickItem::windowChanged, this, &GroundAttached::rewatch);
        if (QQuickWindow* window = item_->window()) follow(window, "color", "recompute()");
        for (QQuickItem *below = item_, *up = item_->parentItem(); up; below = up, up = up->parentItem()) {
            follow(up, "parent", "rewatch()");
            if (isRectangle(up)) {
                follow(up, "color", "recompute()");
                follow(up, "gradient", "recompute()");
            }
            if (isControl(up)) follow(up, "background", "rewatch()");
            // When the item sits inside the background itself, that background is also one of its
            // ancestors and is handled there. The check keeps it from being taken twice.
            if (QQuickItem* background = backgroundOf(up); isRectangle(background) && background != below) {
                for (const char* property : {"color", "gradient", "opacity", "visible"})
                    follow(background, property, "recompute()");
            }
        }
    }
    recompute();
}

void GroundAttached::recompute() {
    // The fills from the item outwards, each with how much of it shows, up to an opaque one.
    std::vector<std::pair<QColor, double>> fills;
    bool opaque = false;
    const auto add = [&](const QQuickItem* rectangle, double opacity) {
        const std::optional<QColor> fill = fillOf(rectangle);
        // A gradient adds nothing and the walk goes on to what lies behind it.
        if (!fill) return;
        const double alpha = fill->alphaF() * opacity;
        if (alpha <= 0) return;
        fills.emplace_back(*fill, alpha);
        opaque = alpha >= 1;
    };
    for (QQuickItem *below = item_, *up = item_ ? item_->parentItem() : nullptr; up && !opaque; below = up, up = up->parentItem()) {
        // The background comes before the control's own fill because it is drawn on top of it.
        if (QQuickItem* background = backgroundOf(up); isRectangle(background) && background != below && background->isVisible())
            add(background, background->opacity());
        if (!opaque && isRectangle(up)) add(up, 1);
    }
    QColor colour = QGuiApplication::palette().window().color();
    // A see-through window has no colour of its own to stand on, so the palette's window colour
    // stays as the base.
    if (const QQuickWindow* window = item_ ? item_->window() : nullptr; window && window->color().alpha() == 255)
        colour = window->color();
    // Blends from the outermost fill inwards, the order in which they are painted.
    for (auto fill = fills.rbegin(); fill != fills.rend(); ++fill) colour = over(fill->first, fill->second, colour);
    if (colour == colour_) return;
    colour_ = colour;
    emit colourChanged();
}

// The owner becomes the QObject parent, so the attached object is deleted with it.
GroundAttached* Ground::qmlAttachedProperties(QObject* owner) { return new GroundAttached(owner); }

} // namespace tavimo
