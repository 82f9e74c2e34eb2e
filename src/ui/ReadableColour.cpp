#include "ui/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace tavimo {

namespace {

double srgbToLinear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// A colour as the screen draws it: 8 bits a channel. A ground composed of washes has
// finer channels than that, and a ratio measured on them can miss by a hair on screen.
QColor drawn(const QColor& colour) {
    const QColor c = colour.toRgb();
    return QColor(c.red(), c.green(), c.blue());
}

} // namespace

double relativeLuminance(double r, double g, double b) {
    return 0.2126 * srgbToLinear(r) + 0.7152 * srgbToLinear(g) + 0.0722 * srgbToLinear(b);
}

double relativeLuminance(const QColor& colour) {
    const QColor c = colour.toRgb();
    return relativeLuminance(c.redF(), c.greenF(), c.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& colour, const QColor& ground, const QColor& text, double ratio) {
    // A translucent colour is measured, and moved, as it shows over the ground.
    QColor from = colour.toRgb();
    const QColor under = drawn(ground), to = text.toRgb();
    if (from.alphaF() < 1) {
        const double a = from.alphaF();
        from = QColor::fromRgbF(float(from.redF() * a + under.redF() * (1 - a)), float(from.greenF() * a + under.greenF() * (1 - a)),
                                float(from.blueF() * a + under.blueF() * (1 - a)));
    }
    // Moving towards the text colour need not raise the contrast at every step (a colour
    // a little lighter than a light ground passes it on the way to dark text), so each
    // step is tried in order rather than searched by halves.
    for (int step = 0; step <= 100; ++step) {
        const double t = step / 100.0;
        const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
        const QColor mixed(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
        if (contrastRatio(mixed, under) >= ratio) return step == 0 ? colour : mixed;
    }
    return text;
}

QColor readableDimmed(const QColor& text, double alpha, const QColor& ground, double ratio) {
    const QColor t = text.toRgb(), under = drawn(ground);
    for (int percent = int(std::lround(alpha * 100)); percent < 100; ++percent) {
        const double a = percent / 100.0;
        const auto mix = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1 - a))); };
        const QColor shown(mix(t.red(), under.red()), mix(t.green(), under.green()), mix(t.blue(), under.blue()));
        if (contrastRatio(shown, under) >= ratio) return QColor::fromRgbF(t.redF(), t.greenF(), t.blueF(), float(a));
    }
    return QColor::fromRgbF(t.redF(), t.greenF(), t.blueF(), 1);
}

} // namespace tavimo
