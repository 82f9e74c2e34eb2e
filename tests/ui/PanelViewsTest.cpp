/*
 * Loads the panel's QML views in a ViewHarness against a hub filled with fixed processes and
 * readings, then checks the texts, visibility and pixels they show. A test builds a ViewFixture
 * first, sets the mode and colour scheme, creates the harness and loads the view, so the bindings
 * start from finished state and the harness is gone before the model it shows. Views get the hub
 * either as a "model" property or, for MenuPanel.qml, as the "appModel" context property set
 * before loading. Geek mode, the colour scheme and the shared defaults are process-wide and
 * outlast a single harness. The last tests compile small QML scenes of their own and need no hub.
 */
#include "ViewHarness.h"
#include "support/AppModelFixture.h"
#include "support/TestText.h"
#include "support/WaitUntil.h"
#include "ui/AppStorage.h"
#include "ui/DesktopWords.h"
#include "ui/MenuBarLabel.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// A hub with an AI app and two helpers as the target, Autopilot boosting it, model
// folders and other apps on the GPU; the shared defaults point at the fixture's.
struct ViewFixture {
    // Declared before the model, which is made from it and so is destroyed first; swapping the two
    // members would break both construction and teardown.
    test::AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();

    // The values are chosen so that the texts the tests look for can be worked out from them;
    // changing a number here changes the expected strings below.
    ViewFixture() {
        Defaults::setShared(&f.defaults);
        // The cast comes before the shift because 3 << 30 does not fit a 32-bit int. The result,
        // 3221225472 bytes, is the "3.0 GB" on the target card.
        f.processes.add(500, "/usr/bin/ollama").info->residentBytes = std::uint64_t(3) << 30;
        // Process 501 names 500 as its parent, so its load counts towards the target: 31.6 + 12 =
        // 43.6, shown as "44%". The target alone would give 32%. Process 600 hangs from 1 and
        // stays out of the sum.
        model->setProcesses({{500, QStringLiteral("ollama"), 31.6, 1},
                             {501, QStringLiteral("ollama_llama_server"), 12, 500},
                             {600, QStringLiteral("Blender"), 20, 1}});
        // The candidates are set separately from the process list; the second one is what the app
        // menu test expects to find as an entry.
        test::AppModelAccess::aiCandidates(*model) = {{500, QStringLiteral("ollama"), 31.6, 1}, {600, QStringLiteral("Blender"), 20, 1}};
        model->setAiTargetPID(500);
        model->setDetectedWorkload(AIWorkload::both);
        model->setModelFolders({QStringLiteral("/home/me/.ollama/models")});
        // One client has a reading and one has none, so the settings group meets both cases; 6.4
        // is the "6%" it is expected to show.
        model->setGpuClients({{700, QStringLiteral("Firefox"), 6.4}, {701, QStringLiteral("obs"), std::nullopt}});
        test::AppModelAccess::autoBoostName(*model) = QStringLiteral("ollama");
        model->setAutoBoostPID(500);
    }
    // A destructor body runs before the members are destroyed, so the shared defaults let go of
    // the fixture's while they still exist. Geek mode goes back to off so that the next test
    // starts in Simple mode.
    ~ViewFixture() {
        AppStorage::shared().setGeekMode(false);
        Defaults::setShared(nullptr);
    }
    // Adds the hub to a view's own properties, replacing any "model" entry already there. The view
    // gets a bare pointer and the fixture keeps ownership, so the fixture has to outlive the
    // harness.
    QVariantMap props(QVariantMap more = {}) const {
        more.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get()));
        return more;
    }
};

// Geek mode and dark give "-geek-dark", for example, so the four runs of a test write four
// different screenshots.
QString variant(bool geek, bool dark) {
    return QStringLiteral("-") + (geek ? QStringLiteral("geek") : QStringLiteral("simple")) +
           (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
}

// Loads a view, lets it lay out, and fails on any QML warning.
QQuickItem* loadClean(test::ViewHarness& h, const QString& file, const QVariantMap& properties = {}, QSize size = {}) {
    // The checks here are EXPECT because gtest's ASSERT macros only work in functions that return
    // void. A failed load therefore comes back as null, and callers assert on that before they
    // look for anything in the view.
    QQuickItem* root = h.load(file, properties, size);
    EXPECT_NE(root, nullptr) << file.toStdString() << joined(h.warnings());
    h.settle();
    // Read after settling, so warnings from bindings that run during layout count as well as those
    // from loading.
    EXPECT_TRUE(h.warnings().isEmpty()) << file.toStdString() << joined(h.warnings());
    return root;
}

// Runs `body` once for Simple and Geek mode, each light and dark, with a fresh hub
// and harness; `name` is the screenshot suffix.
template <class Body>
void inEveryMode(Body body) {
    // The mode is set after the fixture, which has by then redirected the shared defaults, and
    // before the harness, so the view is loaded in the mode under test. The harness is declared
    // last and so goes first. An ASSERT that fails in the body leaves only that call, and the
    // remaining combinations still run.
    for (const bool geek : {false, true}) {
        for (const bool dark : {false, true}) {
            ViewFixture v;
            AppStorage::shared().setGeekMode(geek);
            test::ViewHarness::setDark(dark);
            test::ViewHarness h;
            body(v, h, geek, variant(geek, dark));
        }
    }
}

} // namespace

TEST(PanelViews, TargetCardInBothModes) {
    inEveryMode([](ViewFixture& v, test::ViewHarness& h, bool geek, const QString& name) {
        ASSERT_NE(loadClean(h, QStringLiteral("TargetAppCard.qml"), v.props()), nullptr);
        EXPECT_NE(h.findText(QStringLiteral("ollama")), nullptr);
        EXPECT_NE(h.findText(QStringLiteral("AI app on CPU and GPU")), nullptr);
        EXPECT_NE(h.findText(QStringLiteral("44%")), nullptr);
        EXPECT_NE(h.findText(QStringLiteral("3.0 GB")), nullptr);
        EXPECT_EQ(h.findText(QStringLiteral("No busy app yet")), nullptr);
        // The button must exist in both modes; only its visibility follows Geek mode. The null
        // check comes first because the next line dereferences the result.
        ASSERT_NE(h.findObject(QStringLiteral("appMenuButton")), nullptr);
        EXPECT_EQ(h.findObject(QStringLiteral("appMenuButton"))->isVisible(), geek);
        EXPECT_EQ(h.findObject(QStringLiteral("workloadMenuButton"))->isVisible(), geek);
        EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("TargetAppCard") + name)).isNull());
    });
}

TEST(PanelViews, TargetCardMenusInGeekMode) {
    ViewFixture v;
    AppStorage::shared().setGeekMode(true);
    test::ViewHarness::setDark(false);
    test::ViewHarness h;
    ASSERT_NE(loadClean(h, QStringLiteral("TargetAppCard.qml"), v.props(), QSize(360, 200)), nullptr);
    QQuickItem* appMenu = h.findObject(QStringLiteral("appMenuButton"));
    ASSERT_NE(appMenu, nullptr);
    // Emits the button's signal directly, so the menu opens through its click handler without a
    // pointer event or a position to aim at.
    QMetaObject::invokeMethod(appMenu, "clicked");
    h.settle();
    // Qt Quick shows an open popup in the window's overlay, outside the view's own item tree,
    // hence the search through the whole window.
    for (const char* text : {"✓ Pick automatically", "Blender"})
        EXPECT_NE(h.findTextInWindow(QString::fromUtf8(text)), nullptr) << text;
    h.screenshot(QStringLiteral("TargetAppCard-appmenu-geek-light"));

    // Writing the workload through its menu; the menus go inert while a full boost runs.
    QQuickItem* workloadMenu = h.findObject(QStringLiteral("workloadMenuButton"));
    ASSERT_NE(workloadMenu, nullptr);
    EXPECT_TRUE(workloadMenu->isEnabled());
    // Changed after loading and checked without settling, so the buttons must follow the model's
    // change signal at once, not just its state at load time.
    v.model->setAiActive(true);
    EXPECT_FALSE(workloadMenu->isEnabled());
    EXPECT_FALSE(appMenu->isEnabled());
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}

TEST(PanelViews, TargetCardWithoutTarget) {
    ViewFixture v;
    // Only the target is cleared; the process list and the candidates stay. The card must
    // therefore go by the target, and the name of the still running app must not appear.
    v.model->setAiTargetPID(std::nullopt);
    test::ViewHarness::setDark(false);
    test::ViewHarness h;
    ASSERT_NE(loadClean(h, QStringLiteral("TargetAppCard.qml"), v.props()), nullptr);
    EXPECT_NE(h.findText(QStringLiteral("No busy app yet")), nullptr);
    EXPECT_NE(h.findText(QStringLiteral("Open an AI, video or music app.")), nullptr);
    EXPECT_EQ(h.findText(QStringLiteral("ollama")), nullptr);
    h.screenshot(QStringLiteral("TargetAppCard-empty-light"));
}

TEST(PanelViews, SettingsGroupInBothModes) {
    inEveryMode([](ViewFixture& v, test::ViewHarness& h, bool, const QString& name) {
        // The group is opened through its property; loaded without it, as in the collapsed test,
        // it shows no rows.
        ASSERT_NE(loadClean(h, QStringLiteral("BoostSettingsGroup.qml"), v.props({{QStringLiteral("expanded"), true}}),
                            QSize(372, 200)),
                  nullptr);
        for (const char* text : {"Settings", "Automatic", "Boost button", "Autopilot", "Heat guard", "Open at login",
                                 "Top priority", "Also using the GPU", "Firefox", "6%", "Auto", "90°"})
            EXPECT_NE(h.findText(QString::fromUtf8(text)), nullptr) << text;
        // This platform keeps no backups to keep the model folders out of.
        EXPECT_EQ(h.findText(QStringLiteral("Skip models in backups")), nullptr);
        EXPECT_EQ(h.findText(QStringLiteral("Low Power Mode off")), nullptr);
        EXPECT_EQ(h.findText(QStringLiteral("Discrete GPU")), nullptr);
        EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("BoostSettingsGroup") + name)).isNull());
    });
}

TEST(PanelViews, SettingsGroupCollapsedShowsTheCountOnly) {
    ViewFixture v;
    test::ViewHarness h;
    ASSERT_NE(loadClean(h, QStringLiteral("BoostSettingsGroup.qml"), v.props(), QSize(372, 30)), nullptr);
    EXPECT_NE(h.findText(QStringLiteral("Settings")), nullptr);
    // Neither this test nor ViewFixture flips a switch, so the 9 are those that start out on.
    // Adding a switch to the group or changing a default may change this number.
    EXPECT_NE(h.findText(QStringLiteral("9 on")), nullptr) << "the backup switch has no row on this platform";
    EXPECT_EQ(h.findText(QStringLiteral("Autopilot")), nullptr);
}

TEST(PanelViews, MenuPanelPlacesTheCardAndTheGeekSettings) {
    inEveryMode([](ViewFixture& v, test::ViewHarness& h, bool geek, const QString& name) {
        // Must be set before loading: the panel looks the hub up by this name in the context and
        // is handed no "model" property. The context does not own the hub.
        h.engine().rootContext()->setContextProperty(QStringLiteral("appModel"), v.model.get());
        ASSERT_NE(loadClean(h, QStringLiteral("MenuPanel.qml")), nullptr);
        EXPECT_NE(h.findText(QStringLiteral("AI app on CPU and GPU")), nullptr);
        // The one comparison covers both modes: the settings must be in the panel in Geek mode and
        // missing from it in Simple mode.
        EXPECT_EQ(h.findText(QStringLiteral("Settings")) != nullptr, geek);
        EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("MenuPanel-boost") + name)).isNull());
    });
}

TEST(PanelViews, MenuPanelFooterSaysIntelOnlyOnAnIntelProcessor) {
    for (const bool intel : {false, true}) {
        ViewFixture v;
        // A copy of the hardware record is edited and set back as a whole, before the panel is
        // loaded. Both cases are set up as not Apple silicon, so the processor name and the Intel
        // flag are all that differs.
        HardwareInfo hw = v.model->hardware();
        hw.cpuName = intel ? QStringLiteral("Intel Core i7-8700B @ 3.20GHz") : QStringLiteral("AMD EPYC 7B13 64-Core Processor");
        hw.isAppleSilicon = false;
        hw.isIntel = intel;
        v.model->setHardware(hw);
        test::ViewHarness h;
        h.engine().rootContext()->setContextProperty(QStringLiteral("appModel"), v.model.get());
        ASSERT_NE(loadClean(h, QStringLiteral("MenuPanel.qml")), nullptr);
        QQuickItem* kind = h.findObject(QStringLiteral("macKind"));
        ASSERT_NE(kind, nullptr);
        // ToolTip is an attached property, and its name is resolved through the imports of the
        // item's QML context, which is why the context is passed. Reading the text this way needs
        // no hover and shows no popup.
        const QString help = QQmlProperty(kind, QStringLiteral("ToolTip.text"), qmlContext(kind)).read().toString();
        EXPECT_EQ(help, intel ? QStringLiteral("Intel Mac") : QStringLiteral("Mac")) << hw.cpuName.toStdString();
    }
}

// The pointer on each control of the footer shows that control's help, and leaving it
// for the room between the controls takes the help away; there no help is asked for.
// The panel's tooltips share one popup: a request names the control it hangs from and
// its text at once, and a second request replaces the first.
TEST(PanelViews, MenuPanelFooterShowsTheHelpOfTheControlUnderThePointer) {
    for (const bool dark : {false, true}) {
        ViewFixture v;
        test::ViewHarness::setDark(dark);
        test::ViewHarness h;
        h.engine().rootContext()->setContextProperty(QStringLiteral("appModel"), v.model.get());
        ASSERT_NE(loadClean(h, QStringLiteral("MenuPanel.qml")), nullptr);
        QQuickWindow* window = h.root()->window();
        struct Control {
            const char* name;
            const char* help;
        };
        const Control controls[] = {{"macKind", "Mac"},
                                    {"matchDesktopButton", "Matching your desktop – click for standard"},
                                    {"quitButton", "Quit Tavimo"}};
        std::vector<QQuickItem*> items;
        for (const Control& c : controls) {
            items.push_back(h.findObject(QLatin1String(c.name)));
            ASSERT_NE(items.back(), nullptr) << c.name;
        }
        // The shared popup can be reached from any of the controls, so the first one will do. It
        // belongs to the QML engine and the pointer is good only while the harness lives.
        auto* tip = QQmlProperty(items.front(), QStringLiteral("ToolTip.toolTip"), qmlContext(items.front())).read().value<QObject*>();
        ASSERT_NE(tip, nullptr);
        // Visibility is asked first because a hidden popup keeps its last text; without that, help
        // already taken away would still look shown.
        const auto shown = [tip] { return tip->property("visible").toBool() ? tip->property("text").toString().toStdString() : ""; };
        // Halfway between the note and the palette button, on the footer's row.
        const QPointF note = items[0]->mapToScene(QPointF(items[0]->width(), items[0]->height() / 2));
        const QPointF palette = items[1]->mapToScene(QPointF(0, items[1]->height() / 2));
        // With more than 20 points between the two controls, the midpoint lies more than 10 from
        // either, so the pointer there is clearly over neither.
        ASSERT_GT(palette.x() - note.x(), 20) << "no room between the note and the palette button";
        const QPoint between = ((note + palette) / 2).toPoint();
        // A frame drawn after each move, as on a screen.
        const auto frame = [window] {
            // The spy is created before the update is requested, so the swap cannot slip by
            // unnoticed. The result of the wait is ignored: a missing frame costs a second and
            // does not fail the test.
            QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
            window->update();
            swapped.wait(1000);
        };
        // The pointer's last position, shared by both movers. Jump sets it outright and glide
        // continues from it, so a glide only makes sense after a jump.
        QPoint at;
        // The pointer put down at `to` from the panel's empty corner, as a jump of the hand.
        const auto jump = [&](QPoint to) {
            // Starting in the corner takes the pointer off whatever it was on, so the control is
            // entered afresh. The point just left of the goal makes the last step a small move
            // instead of a leap.
            for (const QPoint p : {QPoint(2, 2), to - QPoint(1, 0), to}) {
                QTest::mouseMove(window, p);
                frame();
            }
            at = to;
        };
        // The pointer moved to `to` a few points at a time.
        const auto glide = [&](QPoint to) {
            while (at != to) {
                const QPoint d = to - at;
                // Each axis moves by at most 3 and never past the goal, so the loop ends exactly
                // on it. A distance of 40 takes 14 steps, 13 of 3 and a last one of 1.
                at += QPoint(std::clamp(d.x(), -3, 3), std::clamp(d.y(), -3, 3));
                QTest::mouseMove(window, at);
                frame();
            }
        };
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(controls[i].name);
            jump(items[i]->mapToScene(QPointF(items[i]->width() / 2, items[i]->height() / 2)).toPoint());
            // Waits because the help may come with a delay after the pointer arrives; the text and
            // the owner are read only once the popup is visible.
            EXPECT_TRUE(test::waitUntil([&] { return tip->property("visible").toBool(); }, 5000)) << "no help shown";
            EXPECT_EQ(shown(), controls[i].help);
            EXPECT_EQ(tip->property("parent").value<QQuickItem*>(), items[i]) << "the help hangs from another control";
            h.screenshot(QStringLiteral("MenuPanel-footer-help-%1-%2").arg(QLatin1String(controls[i].name),
                                                                          dark ? QStringLiteral("dark") : QStringLiteral("light")));
            // The goal is the gap between the first two controls for the third one too, so that
            // glide may cross another control on its way. No wait follows: the help must be gone
            // on arrival.
            glide(between);
            EXPECT_EQ(shown(), "") << "still shown between the controls";
        }
        // The popup is hidden but still holds the text last asked for. If the jump into the gap
        // made some control ask for help of its own, this text would be replaced, even if the
        // popup never became visible.
        const QString asked = tip->property("text").toString();
        jump(between);
        EXPECT_EQ(tip->property("text").toString().toStdString(), asked.toStdString()) << "help asked for between the controls";
        EXPECT_EQ(shown(), "");
    }
    // ViewFixture puts Geek mode back but not the colour scheme, and the loop ends on dark.
    test::ViewHarness::setDark(false);
}

TEST(PanelViews, AboutViewAndComponents) {
    for (const bool dark : {false, true}) {
        // Not handed to the views below; it is here because its constructor points the shared
        // defaults at the fixture's. Each harness sits in a block of its own and is gone before
        // the next one starts.
        ViewFixture v;
        test::ViewHarness::setDark(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        {
            test::ViewHarness h;
            ASSERT_NE(loadClean(h, QStringLiteral("AboutView.qml")), nullptr);
            EXPECT_NE(h.findText(QStringLiteral("Tavimo+")), nullptr);
            EXPECT_NE(h.findText(DesktopWords::showInDock()), nullptr);
            EXPECT_NE(h.findText(QStringLiteral("Desktop widget")), nullptr);
            EXPECT_EQ(h.findText(QStringLiteral("Install new versions by itself")), nullptr);
            // The icon is the app's own picture, the one its windows and the panel's title show.
            QQuickItem* icon = h.findObject(QStringLiteral("aboutAppIcon"));
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->size(), QSizeF(72, 72));
            // Scene positions are used directly as pixel positions in the shot, which holds only
            // at one pixel per point.
            const QImage shot(h.screenshot(QStringLiteral("AboutView") + suffix));
            const QPointF at = icon->mapToScene(QPointF(0, 0));
            const QImage shown = shot.copy(QRect(at.toPoint(), QSize(72, 72))).convertToFormat(QImage::Format_ARGB32);
            QImage want(72, 72, QImage::Format_ARGB32);
            // The icon is drawn over the window colour because its transparent parts let the
            // window show through in the shot.
            want.fill(QGuiApplication::palette().window().color());
            // The painter is a temporary that ends with this statement, so the picture is complete
            // before its pixels are read.
            QPainter(&want).drawImage(QRect(0, 0, 72, 72),
                                      appIconImage(144).scaled(72, 72, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            double difference = 0;
            for (int y = 0; y < 72; ++y)
                for (int x = 0; x < 72; ++x) {
                    const QColor a = shown.pixelColor(x, y), b = want.pixelColor(x, y);
                    difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
                }
            // The mean difference per channel, on a scale of 0 to 255. There are 72 * 72 * 3 =
            // 15552 channel values, so the sum must stay below 93312. That leaves room for a
            // slightly different scaling of the same picture, where an exact match would be too
            // strict.
            EXPECT_LT(difference / (72 * 72 * 3), 6) << "the About icon is not the app's picture";
        }
        {
            test::ViewHarness h;
            ASSERT_NE(loadClean(h, QStringLiteral("RingGauge.qml"),
                                {{QStringLiteral("title"), QStringLiteral("CPU")},
                                 {QStringLiteral("fraction"), 1.37},
                                 {QStringLiteral("detail"), QStringLiteral("8 cores busy")},
                                 {QStringLiteral("art"), QStringLiteral("gauge-cpu")}},
                                QSize(90, 100)),
                      nullptr);
            // A fraction above 1 is not clamped in the text: 1.37 reads "137".
            EXPECT_NE(h.findText(QStringLiteral("137")), nullptr);
            h.screenshot(QStringLiteral("RingGauge") + suffix);
        }
        for (const QString& file : {QStringLiteral("EmojiButton.qml"), QStringLiteral("ChipButton.qml"),
                                    QStringLiteral("ArtButton.qml"), QStringLiteral("AppIcon.qml")}) {
            test::ViewHarness h;
            // Loaded with no properties at all, so each component must manage on its own defaults
            // without a QML warning.
            ASSERT_NE(loadClean(h, file, {}, QSize(60, 40)), nullptr);
        }
    }
}

// The ring's stroke is centred on its circle, so its outer half lies just outside the
// 46-point frame; it must be drawn there (round), not cut flat at the frame's edges.
TEST(PanelViews, RingStrokeIsNotCutAtItsFrame) {
    test::ViewHarness::setDark(false);
    test::ViewHarness h;
    // A full ring, so that the arc passes all four sides probed below.
    ASSERT_NE(loadClean(h, QStringLiteral("RingGauge.qml"),
                        {{QStringLiteral("title"), QStringLiteral("GPU")}, {QStringLiteral("fraction"), 1.0},
                         {QStringLiteral("detail"), QString()}},
                        QSize(90, 100)),
              nullptr);
    QQuickItem* ring = h.findObject(QStringLiteral("ring"));
    ASSERT_NE(ring, nullptr);
    // The probe points are worked out from this size: 23 is the middle of a side and 47.5 is 46 +
    // 1.5. With another size they would miss the stroke.
    ASSERT_EQ(ring->width(), 46);
    const QImage shot(h.screenshot(QStringLiteral("RingGauge-full-light")));
    ASSERT_FALSE(shot.isNull());
    // The corner pixel stands for the empty background, so the view must leave that corner free.
    const QRgb background = shot.pixel(0, 0);
    // 1.5 points outside the frame on each axis: inside the stroke's outer half.
    for (const QPointF local : {QPointF(-1.5, 23), QPointF(47.5, 23), QPointF(23, -1.5), QPointF(23, 47.5)}) {
        const QPoint at = ring->mapToScene(local).toPoint();
        EXPECT_NE(shot.pixel(at), background) << at.x() << "," << at.y();
    }
    // Well outside the stroke: nothing drawn.
    const QPoint outside = ring->mapToScene(QPointF(-6, 23)).toPoint();
    // Guards the four checks above: if the background pixel were a poor sample, they could pass
    // with no stroke there at all, but this one would then fail.
    EXPECT_EQ(shot.pixel(outside), background);
}

TEST(PanelViews, LargeWindowHoldsForEverythingInsideItsHost) {
    test::ViewHarness h;
    QQmlComponent component(&h.engine());
    component.setData(R"(
        import QtQuick
        import Tavimo
        Item {
            property bool inPanel: panelTab.LargeWindow.value
            property bool inMain: mainTab.LargeWindow.value
            Item { Item { id: panelTab } }
            Item {
                LargeWindow.value: true
                Item { Item { id: mainTab } }
            }
        })", QUrl(QStringLiteral("qrc:/test/LargeWindow.qml")));
    // Declared after the harness, so the objects are destroyed before the engine that made them.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    // No item above this one sets the value, so it reads false; the other sits two levels below
    // its host and must still see the host's true.
    EXPECT_FALSE(root->property("inPanel").toBool());
    EXPECT_TRUE(root->property("inMain").toBool());
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}

// What an item is drawn on: the see-through fills over the nearest opaque one, a button's
// fill under its label, a gradient not taken for its colour; followed through changes of
// the fills and of where the item sits.
TEST(PanelViews, GroundIsWhatAnItemIsDrawnOn) {
    test::ViewHarness h;
    QQmlComponent component(&h.engine());
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls.Basic
        import Tavimo
        Rectangle {
            color: "#202020"
            property color onSheet: loose.Ground.colour
            property color onButton: label.Ground.colour
            property color onGradient: painted.Ground.colour
            property alias sheet: sheet
            property alias fill: fill
            property alias loose: loose
            Rectangle {
                id: sheet
                color: Qt.rgba(1, 1, 1, 0.5)
                Item { Item { id: loose } }
                Button {
                    background: Rectangle { id: fill; color: "#c05e00" }
                    contentItem: Item { Text { id: label; text: "Move" } }
                }
                Rectangle {
                    gradient: Gradient { GradientStop { position: 0; color: "red" } }
                    Item { id: painted }
                }
            }
        })", QUrl(QStringLiteral("qrc:/test/Ground.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    // Allows one step per channel, since mixing see-through colours leaves fractions: white at
    // half over 0x20 is (255 + 32) / 2 = 143.5, which may end up as 0x8f or 0x90.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1;
    };
    // Reads the property anew on each call, so the checks after a change see whether the binding
    // followed it.
    const auto seen = [&](const char* name) { return root->property(name).value<QColor>(); };
    const QColor half(0x90, 0x90, 0x90);  // white at half over #202020
    EXPECT_PRED2(near, seen("onSheet"), half);
    // A button's background is a sibling of its content, not a parent of the label, so following
    // the parents alone would miss this fill.
    EXPECT_PRED2(near, seen("onButton"), QColor(0xc0, 0x5e, 0x00));
    // The rectangle with the gradient has a colour property too, white by default. Neither that
    // nor the gradient's red may be reported; the search goes on to the sheet.
    EXPECT_PRED2(near, seen("onGradient"), half);

    auto* fill = root->property("fill").value<QQuickItem*>();
    fill->setProperty("color", QColor(Qt::transparent));
    EXPECT_PRED2(near, seen("onButton"), half) << "a clear fill shows what is under the button";
    fill->setProperty("color", QColor(0xff, 0x00, 0x00));
    fill->setOpacity(0.5);
    // Red at half over 0x90 gives (255 + 144) / 2 = 199.5 for red and 72 for green and blue, so
    // the item's opacity counts just as the alpha of its colour does.
    EXPECT_PRED2(near, seen("onButton"), QColor(0xc8, 0x48, 0x48));
    root->setProperty("color", QColor(Qt::black));
    // The sheet is still white at half, now over black: 127.5 a channel. The change is two levels
    // above the item and must reach it all the same.
    EXPECT_PRED2(near, seen("onSheet"), QColor(0x80, 0x80, 0x80));
    root->property("sheet").value<QQuickItem*>()->setProperty("color", QColor(0x10, 0x20, 0x30));
    // An opaque sheet hides the root, so its own colour comes back unmixed.
    EXPECT_PRED2(near, seen("onSheet"), QColor(0x10, 0x20, 0x30));
    // Changes only the visual parent, not the QObject owner. Nothing has changed colour at this
    // point, so the new ground can only come from noticing the move.
    root->property("loose").value<QQuickItem*>()->setParentItem(qobject_cast<QQuickItem*>(root.get()));
    EXPECT_PRED2(near, seen("onSheet"), QColor(Qt::black)) << "moved out of the sheet";
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}
