/*
 * These tests load the shell's QML views in a harness over a fake-backed model and check for
 * warnings, size and rendered colours; one more scans the source tree for symbol names without a
 * glyph. A view reads the model from the context property "appModel", which must be set before the
 * file is loaded. Dark mode and the shared defaults are global, so they are set before a view is
 * built and put back at the end of the tests that restore them.
 */
#include "ViewHarness.h"
#include "support/AppModelFixture.h"
#include "ui/SymbolMap.h"

#include <QQmlContext>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tavimo;

TEST(ShellViews, LoadWithoutWarningsInLightAndDark) {
    test::AppModelFixture f;
    auto model = f.make();
    // Code that reads the shared defaults now gets the fixture's store instead of the user's own.
    Defaults::setShared(&f.defaults);
    for (const bool dark : {false, true}) {
        for (const QString& file : {QStringLiteral("MenuPanel.qml"), QStringLiteral("MainWindow.qml"),
                                   QStringLiteral("MenuBarStrip.qml")}) {
            // The appearance is chosen before the harness exists, so the view is built in it from
            // the start.
            test::ViewHarness::setDark(dark);
            test::ViewHarness h;
            h.engine().rootContext()->setContextProperty(QStringLiteral("appModel"), model.get());
            ASSERT_NE(h.load(file), nullptr) << file.toStdString() << h.warnings().join('\n').toStdString();
            EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
            QString base = file;
            // Drops ".qml", so the dark shot of MenuPanel.qml is named "MenuPanel-dark".
            base.chop(4);
            // The screenshot call yields something QImage can load; a null image means no readable
            // picture was produced.
            const QImage shot(h.screenshot(base + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"))));
            EXPECT_FALSE(shot.isNull());
        }
    }
    // The store belongs to f, which is about to be destroyed, so the shared pointer must be
    // cleared first.
    Defaults::setShared(nullptr);
}

TEST(ShellViews, MainWindowHasItsSize) {
    test::AppModelFixture f;
    auto model = f.make();
    test::ViewHarness h;
    h.engine().rootContext()->setContextProperty(QStringLiteral("appModel"), model.get());
    QQuickItem* root = h.load(QStringLiteral("MainWindow.qml"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->implicitWidth(), 1100);
    EXPECT_EQ(root->implicitHeight(), 760);
    EXPECT_NE(h.findText(QStringLiteral("Tavimo+")), nullptr);
    EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
}

// Every symbol name written in a view, or handed to one from C++, has a glyph.
TEST(SymbolMap, EveryNameUsedInTheSourcesIsMapped) {
    // With the variable unset the path becomes "/src"; if nothing is found there, the count below
    // stays at zero and the test fails instead of passing without a check.
    const QString root = qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/src");
    // Finds a literal placed directly after the property or variable, as in icon: "tortoise" or
    // symbol = QStringLiteral("bolt.fill"). Names are lower-case words and digits joined by dots.
    // A name chosen by a conditional expression is not matched, because the quote must follow the
    // colon or equals sign.
    const QRegularExpression pattern(
        QStringLiteral(R"re((?:symbol|icon|systemImage)\s*[:=]\s*(?:QStringLiteral\()?"([a-z0-9]+(?:\.[a-z0-9]+)*)")re"));
    QStringList unmapped;
    QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    int seen = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = pattern.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            ++seen;
            if (!SymbolMap::isKnown(name)) unmapped << name + QStringLiteral(" in ") + it.fileName();
        }
    }
    EXPECT_GT(seen, 0);
    EXPECT_TRUE(unmapped.isEmpty()) << "unmapped symbols: " << unmapped.join(", ").toStdString();
    // An unknown name must not get the same glyph as a real one, or a missing mapping would go
    // unnoticed on screen.
    EXPECT_NE(SymbolMap::glyph(QStringLiteral("bolt.fill")), SymbolMap::glyph(QStringLiteral("no.such.symbol")));
}

// The emoji button's emoji is all that names it, so it is drawn as a glyph in the
// button's own colour (which the readable rule can keep at 3:1), not as a colour emoji
// in pale colours of its own: whatever of it stands out is orange, selected or not.
TEST(ShellViews, EmojiButtonDrawsItsEmojiInItsColour) {
    for (const bool dark : {false, true})
        for (const bool selected : {true, false}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (selected ? ", selected" : ""));
            test::ViewHarness::setDark(dark);
            test::ViewHarness h;
            ASSERT_NE(h.load(QStringLiteral("EmojiButton.qml"),
                             {{QStringLiteral("emoji"), QStringLiteral("🧁")}, {QStringLiteral("title"), QStringLiteral("Simple")},
                              {QStringLiteral("selected"), selected}}),
                      nullptr)
                << h.warnings().join('\n').toStdString();
            h.settle();
            EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
            const QImage shot(h.screenshot(QStringLiteral("EmojiButton-") + (selected ? QStringLiteral("selected-") : QString()) +
                                           (dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            ASSERT_FALSE(shot.isNull());
            int coloured = 0, orange = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // Skips greys, pale tints and near-black pixels, on scales of 0 to 255, so
                    // background and plain text do not count as coloured.
                    if (c.hsvSaturation() <= 90 || c.value() <= 60) continue;
                    ++coloured;
                    // Hue is in degrees; 15 to 45 is the orange band.
                    if (c.hsvHue() >= 15 && c.hsvHue() <= 45) ++orange;
                }
            // More than one fortieth of the picture must be coloured: over 100 pixels in a 100 by
            // 40 shot. Without this floor, a missing glyph could leave too few pixels for the
            // orange share to mean anything.
            EXPECT_GT(coloured, shot.width() * shot.height() / 40);
            EXPECT_GT(orange, coloured * 9 / 10) << orange << " of " << coloured << " coloured pixels are orange";
        }
    test::ViewHarness::setDark(false);
}
