#include "ModelScenes.h"
#include "NetworkScene.h"
#include "SmartGuardScene.h"
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "support/LocalOnlyHttp.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "ui/AppStorage.h"
#include "ui/WallpaperTheme.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// A scheme, and for the menu-bar panel a desktop colour it is matched to: a deep blue
// gives the light scheme's darkest ground, (179, 197, 219); a pale sand the dark scheme's
// lightest.
struct ContrastLook {
    const char* name;
    bool dark;
    std::optional<WallpaperTheme::Sample> desktop;
};
const ContrastLook kSchemeLooks[] = {{"light", false, std::nullopt}, {"dark", true, std::nullopt}};
const ContrastLook kPanelLooks[] = {{"light", false, std::nullopt},
                                    {"dark", true, std::nullopt},
                                    {"matched light ground", false, WallpaperTheme::Sample{2 / 255.0, 60 / 255.0, 136 / 255.0}},
                                    {"matched dark ground", true, WallpaperTheme::Sample{235 / 255.0, 215 / 255.0, 170 / 255.0}}};

// The look's scheme and desktop colour for as long as it lives; the light palette, the
// test run's theme and an empty home folder for the shared cleaners come back at its end.
struct InLook {
    WallpaperTheme* before = &WallpaperTheme::shared();
    WallpaperTheme theme;
    test::TempDir home;
    QByteArray realHome = qgetenv("HOME");

    explicit InLook(const ContrastLook& look)
        : theme(WallpaperTheme::Deps{nullptr, nullptr, {}, [dark = look.dark] { return dark; }, {}, false}) {
        qputenv("HOME", home.path().toUtf8());
        test::ViewHarness::setDark(look.dark);
        if (look.desktop) theme.apply(*look.desktop);
        WallpaperTheme::setShared(&theme);
    }
    ~InLook() {
        WallpaperTheme::setShared(before);
        test::ViewHarness::setDark(false);
        qputenv("HOME", realHome);
    }
};

// The menus and sheets held by the shown items under `root`; tooltips are the style's own.
void openablePopups(QQuickItem* item, QList<QObject*>& out) {
    if (!item->isVisible()) return;
    for (QObject* child : item->children())
        if (child->inherits("QQuickPopup") && !child->inherits("QQuickToolTip")) out << child;
    for (QQuickItem* child : item->childItems()) openablePopups(child, out);
}

// The shown lists and scroll views under `item` that hold more than they show.
void scrollable(QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item->isVisible()) return;
    if (item->inherits("QQuickFlickable") && item->property("contentHeight").toReal() > item->height() + 1) out << item;
    for (QQuickItem* child : item->childItems()) scrollable(child, out);
}

// The texts under 3:1 under `root`, scrolled through each of its scroll views most of a
// view's height at a time, so a text below the fold is pictured too, where it is whole;
// and every text there coloured around the readable tint, in whatever way, in this look.
QStringList lowContrastScrolled(QQuickWindow& window, QQuickItem* root, const std::function<void()>& settle) {
    QQuickItem* const walked = root ? root : window.contentItem();
    QStringList low = test::textsBelowContrast(window, root) + test::textsColouredAroundTheTint(walked);
    QList<QQuickItem*> views;
    scrollable(walked, views);
    for (QQuickItem* view : views) {
        const qreal top = view->property("contentY").toReal(), origin = view->property("originY").toReal();
        const qreal end = origin + view->property("contentHeight").toReal() - view->height();
        for (qreal y = origin + view->height() * 0.8; y < end + view->height() * 0.8; y += view->height() * 0.8) {
            view->setProperty("contentY", std::min(y, end));
            settle();
            low << test::textsBelowContrast(window, root, 3, false) << test::textsColouredAroundTheTint(walked);
        }
        view->setProperty("contentY", top);
        settle();
    }
    low.removeDuplicates();
    return low;
}

// The texts under 3:1 in `window` and in each menu or sheet it can open, one line each
// naming the view and the look.
QStringList lowContrast(QQuickWindow& window, QQuickItem* root, const std::function<void()>& settle, const QString& where) {
    QStringList low;
    for (const QString& line : lowContrastScrolled(window, root, settle)) low << where + QStringLiteral(": ") + line;
    QList<QObject*> popups;
    openablePopups(root ? root : window.contentItem(), popups);
    for (QObject* popup : popups) {
        QMetaObject::invokeMethod(popup, "open");
        settle();
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        if (content && content->parentItem() && popup->property("visible").toBool()) {
            const QString name = popup->objectName().isEmpty() ? QString::fromLatin1(popup->metaObject()->className())
                                                                 : popup->objectName();
            for (const QString& line : test::textsBelowContrast(window, content->parentItem()) +
                                           test::textsColouredAroundTheTint(content->parentItem()))
                low << where + QStringLiteral(", ") + name + QStringLiteral(": ") + line;
        }
        QMetaObject::invokeMethod(popup, "close");
        settle();
    }
    return low;
}

QStringList lowContrastIn(test::ViewHarness& h, const QString& where) {
    return lowContrast(*h.root()->window(), h.root(), [&h] { test::settleFrame(h); }, where);
}

// A state a tab draws differently: one of the hub, or of the view itself.
struct TabState {
    const char* name;
    int tab;
    std::function<void(test::NetworkScene&)> set;
    std::function<void(test::ViewHarness&)> show = [](test::ViewHarness&) {};
};

// Opens every collapsible group shown (the step list, the tips, the settings, the
// Activity list), so the lines they hold are pictured too, and waits until each has slid
// open: its clipped part as high as what it holds.
void openGroups(test::ViewHarness& h) {
    const auto isGroup = [](const QQuickItem* item) {
        for (const QMetaObject* m = item->metaObject(); m; m = m->superClass()) {
            const QString name = QString::fromLatin1(m->className());
            if (name.startsWith(QLatin1String("DisclosureGroup_QMLTYPE")) || name.startsWith(QLatin1String("BoostSettingsGroup_QMLTYPE")))
                return true;
        }
        return false;
    };
    QList<QQuickItem*> reveals;
    std::function<void(QQuickItem*)> open = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (isGroup(item)) {
            item->setProperty("expanded", true);
            for (QQuickItem* child : item->childItems())
                if (child->clip() && !child->childItems().isEmpty()) reveals << child;
        }
        for (QQuickItem* child : item->childItems()) open(child);
    };
    open(h.root());
    const auto opened = [](QQuickItem* reveal) {
        const QQuickItem* content = reveal->childItems().first();
        return reveal->implicitHeight() >= content->y() + content->implicitHeight() - 0.5;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::all_of(reveals.begin(), reveals.end(), opened); }, 5000))
        << "the groups did not open";
    test::settleFrame(h);
}

// The step lists a boost and a restore leave, as the optimizer writes them.
const QStringList kBoostSteps = {QStringLiteral("✓ Gave Blender top priority"), QStringLiteral("✓ Held back 2 other busy apps")};
const QStringList kRestoreWithSkip = {QStringLiteral("✓ Back to normal"),
                                      QStringLiteral("⚠︎ Some settings weren't restored: Cancelled.")};
const QStringList kAutoOff = {QStringLiteral("Turned off: nothing heavy ran for 2 minutes."), QStringLiteral("✓ Back to normal")};

// The Boost tab's states that appear only after an action: the step lists a boost, a
// restore, a restore with a skip and the automatic Boost-off leave (their groups open),
// the count-down to that Boost-off, Autopilot boosting, the warnings and a notice.
void afterBoost(test::NetworkScene& s) {
    s.model->setAiActive(true);
    s.model->setAiLog(kBoostSteps);
}
void afterRestore(test::NetworkScene& s) { s.model->setAiLog({QStringLiteral("✓ Back to normal")}); }
void afterRestoreWithSkip(test::NetworkScene& s) { s.model->setAiLog(kRestoreWithSkip); }
void afterAutoOff(test::NetworkScene& s) { s.model->setAiLog(kAutoOff); }
void countingDownToAutoOff(test::NetworkScene& s) {
    afterBoost(s);
    s.model->setAiTargetPID(4242);
    s.model->setFullBoostIdleSince(s.f.clock.now());
}
void autopilotBoosting(test::NetworkScene& s) { s.model->setAutoBoostPID(4242); }
void warnings(test::NetworkScene& s) {
    SystemSnapshot system = s.model->system();
    system.thermal.state = ThermalState::serious;
    s.model->setSystem(system);
    s.model->setHeatGuardActive(true);
    s.model->setMemoryWarning(MemoryWarning{QStringLiteral("Memory is full"), QStringLiteral("Quit an app you don't need."),
                                            MemoryWarning::Action::raiseGPUMemory});
}
void notice(test::NetworkScene& s) {
    s.model->setMessage(QStringLiteral("Some settings need your password to undo."));
    s.model->setPendingPasswordUndo(true);
}

// The Disk tab asks before it empties the Trash: its Cancel and Empty buttons and the warning.
void confirmEmptyTrash(test::ViewHarness& h) {
    for (QQuickItem* item = h.findObject(QStringLiteral("emptyTrash")); item; item = item->parentItem())
        if (item->setProperty("confirmEmptyTrash", true)) return;
    ADD_FAILURE() << "no Empty Trash to confirm";
}

QString described(const char* host, bool geek, const QString& tab, const ContrastLook& look) {
    return QStringLiteral("%1 %2 %3, %4").arg(QLatin1String(host), geek ? QStringLiteral("Geek") : QStringLiteral("Simple"), tab,
                                              QLatin1String(look.name));
}

// Every tab of `host` in Simple and Geek mode, the Boost tab also boosting, away and in
// the states its actions leave.
QStringList lowContrastInTabs(const char* host, const ContrastLook& look) {
    const auto plain = [](test::NetworkScene&) {};
    const TabState states[] = {{"", 0, plain},
                               {" boosting", 0, [](test::NetworkScene& s) { s.model->setAiActive(true); }},
                               {" away", 0, [](test::NetworkScene& s) { s.model->setAwayMode(true); }},
                               {" after a boost", 0, afterBoost, openGroups},
                               {" after a restore", 0, afterRestore, openGroups},
                               {" after a restore with a skip", 0, afterRestoreWithSkip, openGroups},
                               {" after the automatic Boost-off", 0, afterAutoOff, openGroups},
                               {" counting down to the automatic Boost-off", 0, countingDownToAutoOff},
                               {" Autopilot boosting", 0, autopilotBoosting},
                               {" with warnings", 0, warnings},
                               {" with a notice", 0, notice},
                               {"", 1, plain},
                               {"", 2, plain},
                               {" confirming Empty Trash", 2, plain, confirmEmptyTrash},
                               {"", 3, plain}};
    const char* tabs[] = {"Boost", "VRAM", "Disk", "Network"};
    QStringList low;
    for (const bool geek : {false, true})
        for (const TabState& state : states) {
            const int tab = state.tab;
            InLook in(look);
            test::NetworkScene s;
            test::ViewHarness h;
            s.showTabIn(h, geek, look.dark);
            s.model->setTabIndex(tab);
            s.model->setLastUserAppPID(4242);
            state.set(s);
            const QString file = QLatin1String(host) + QStringLiteral(".qml");
            if (!h.load(file)) return {file + QStringLiteral(" did not load: ") + joined(h.warnings()).c_str()};
            test::settleFrame(h);
            state.show(h);
            test::settleFrame(h);
            const QString where = described(host, geek, QLatin1String(tabs[tab]) + QLatin1String(state.name), look);
            low << lowContrastIn(h, where);
            h.screenshot(QStringLiteral("contrast-") + where.simplified().replace(QStringLiteral(", "), QStringLiteral("-"))
                                                             .replace(QLatin1Char(' '), QLatin1Char('-')));
        }
    return low;
}

} // namespace

// Every text and symbol of the menu-bar panel reads at 3:1 on what it is drawn on, every tab
// in both modes, in both schemes and matched to a light and a dark desktop ground.
TEST(Contrast, PanelTabsInEveryLook) {
    for (const ContrastLook& look : kPanelLooks) {
        const QStringList low = lowContrastInTabs("MenuPanel", look);
        EXPECT_TRUE(low.isEmpty()) << joined(low);
    }
}

TEST(Contrast, MainWindowTabsInBothSchemes) {
    for (const ContrastLook& look : kSchemeLooks) {
        const QStringList low = lowContrastInTabs("MainWindow", look);
        EXPECT_TRUE(low.isEmpty()) << joined(low);
    }
}

TEST(Contrast, NetworkInspectorInBothSchemes) {
    for (const ContrastLook& look : kSchemeLooks) {
        InLook in(look);
        test::InspectorWindowRig rig;
        rig.owner.show(QStringLiteral("org.mozilla.firefox"));
        QQuickWindow* window = rig.owner.window();
        ASSERT_NE(window, nullptr);
        const auto settle = [window] {
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::processEvents();
                test::ViewHarness::grab(*window);
            }
        };
        settle();
        const QStringList low =
            lowContrast(*window, nullptr, settle, QStringLiteral("Network Inspector, ") + QLatin1String(look.name));
        EXPECT_TRUE(low.isEmpty()) << joined(low);
        window->close();
    }
}

namespace {

// A book with a rule in force and one added since, which is not on yet.
struct ContrastRules {
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeClock clock;
    AnswerClient http{[] { return new test::LocalOnlyHttp; }};
    NetworkMonitor net{defaults, clock};
    RuleBook book{defaults, clock, http, dir.file(QStringLiteral("Blocklists"))};

    ContrastRules() {
        Defaults::setShared(&defaults);
        book.addRule(QStringLiteral("ads.example.com"), QStringLiteral("Added by you"), false);
    }
    ~ContrastRules() { Defaults::setShared(nullptr); }
};

} // namespace

TEST(Contrast, RulesWindowInBothSchemes) {
    for (const ContrastLook& look : kSchemeLooks) {
        InLook in(look);
        ContrastRules f;
        test::ViewHarness h;
        ASSERT_NE(h.load(QStringLiteral("network/RulesView.qml"),
                         {{QStringLiteral("book"), QVariant::fromValue<QObject*>(&f.book)},
                          {QStringLiteral("net"), QVariant::fromValue<QObject*>(&f.net)}},
                         QSize(1000, 600)),
                  nullptr)
            << joined(h.warnings());
        test::settleFrame(h);
        const QStringList low = lowContrastIn(h, QStringLiteral("Rules, ") + QLatin1String(look.name));
        EXPECT_TRUE(low.isEmpty()) << joined(low);
        h.screenshot(QStringLiteral("contrast-Rules-") + QLatin1String(look.name));
    }
}

namespace {

// A card on its own, drawn as the panel draws it in `look`: on the panel's colour, in the
// scheme made for it, which the views measure their dimmed text against.
void onPanelGround(test::ViewHarness& h, const InLook& in, const ContrastLook& look) {
    const QColor ground = in.theme.background() && look.desktop ? *in.theme.background()
                                                                : QColor(look.dark ? "#2a2a2c" : "#ececec");
    h.root()->window()->setColor(ground);
    QObject* theme = QQmlExpression(qmlContext(h.root()), h.root(), QStringLiteral("Theme")).evaluate().value<QObject*>();
    ASSERT_NE(theme, nullptr);
    theme->setProperty("scheme", look.dark ? "dark" : "light");
    theme->setProperty("ground", ground);
    test::settleFrame(h);
}

} // namespace

// The cards' states the tabs do not show by themselves: the shared memory card asking
// before it quits an idle app, the Smart Guard card quiet and with runaway apps, one
// calmed, while a music app plays and memory is full.
TEST(Contrast, CardStatesInEveryLook) {
    for (const ContrastLook& look : kPanelLooks) {
        QStringList low;
        {
            InLook in(look);
            test::SceneHub v(test::Scene::loaded);
            test::ViewHarness h;
            ASSERT_NE(h.load(QStringLiteral("models/SharedMemoryCard.qml"), v.props(), QSize(372, 640)), nullptr)
                << joined(h.warnings());
            onPanelGround(h, in, look);
            QObject* presenter = h.root()->property("presenter").value<QObject*>();
            ASSERT_NE(presenter, nullptr);
            QMetaObject::invokeMethod(presenter, "askQuit", Q_ARG(int, 41));
            test::settleFrame(h);
            ASSERT_NE(h.findText(QStringLiteral("Quit now")), nullptr);
            low << lowContrastIn(h, QStringLiteral("Shared memory card asking to quit, ") + QLatin1String(look.name));
            h.screenshot(QStringLiteral("contrast-SharedMemoryCard-") + QString::fromLatin1(look.name).replace(' ', '-'));
        }
        for (const bool busy : {false, true}) {
            InLook in(look);
            test::Guard g(busy ? QStringList{QStringLiteral("Render"), QStringLiteral("Encode")} : QStringList{});
            if (busy) {
                g.musicAndFullMemory();
                g.guard->calm(g.guard->runaways()[1]);
            }
            test::ViewHarness h;
            ASSERT_NE(h.load(QStringLiteral("SmartGuardCard.qml"),
                             {{QStringLiteral("guardian"), QVariant::fromValue<QObject*>(g.guard.get())}}, QSize(340, 10)),
                      nullptr)
                << joined(h.warnings());
            onPanelGround(h, in, look);
            const QString state = busy ? QStringLiteral("busy") : QStringLiteral("quiet");
            low << lowContrastIn(h, QStringLiteral("Smart Guard card %1, %2").arg(state, QLatin1String(look.name)));
            h.screenshot(QStringLiteral("contrast-SmartGuardCard-%1-%2").arg(state, QString::fromLatin1(look.name).replace(' ', '-')));
        }
        EXPECT_TRUE(low.isEmpty()) << joined(low);
    }
}
