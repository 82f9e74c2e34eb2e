#pragma once

#include "ViewHarness.h"

#include <QQuickWindow>
#include <QString>

namespace tavimo::test {

// One face of a view: Simple or Geek mode, light or dark appearance.
struct Look {
    bool geek;
    bool dark;
    QString suffix() const {
        return QString(geek ? QStringLiteral("-geek") : QStringLiteral("-simple")) +
               (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
    }
};
inline constexpr Look kLooks[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// Layouts work out their heights when the window polishes its items before a frame.
// The window is loaded taller than the card ever gets, so it never resizes (an X11
// resize lands later than the next picture).
inline void settleFrame(ViewHarness& h) {
    h.settle();
    h.root()->window()->grabWindow();
    h.settle();
}

} // namespace tavimo::test
