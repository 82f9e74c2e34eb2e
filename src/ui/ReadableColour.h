#pragma once

#include <QColor>

namespace tavimo {

// Relative luminance and contrast as WCAG 2.0 defines them (its threshold 0.03928),
// channels from 0 to 1 in sRGB.
double relativeLuminance(double r, double g, double b);
double relativeLuminance(const QColor& colour);
// From 1 (the same luminance) to 21 (black on white); opacity is not looked at.
double contrastRatio(const QColor& a, const QColor& b);

// `colour` when it keeps `ratio` against the opaque `ground`; else `colour` (as it
// shows over the ground, when translucent) moved towards `text` only as far as that
// needs, in steps of 1 %, both measured as the screen draws them (8 bits per channel). `text` itself
// when even that does not reach the ratio.
QColor readableOn(const QColor& colour, const QColor& ground, const QColor& text, double ratio = 3);

// `text` at opacity `alpha`, or at the least opacity above it (in steps of 1 %) that keeps
// `ratio` against the opaque `ground`: dimmed text stays see-through, only less so.
QColor readableDimmed(const QColor& text, double alpha, const QColor& ground, double ratio = 3);

} // namespace tavimo
