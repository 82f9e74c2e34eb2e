#include "support/StatusNotifierWatcherStandIn.h"
#include "support/WaitUntil.h"
#include "ui/AppShell.h"
#include "ui/ShellFixture.h"

#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// The tray host's side: a watcher on a thread of its own (the app's tray icon asks it
// with blocking calls) and a connection of its own, as a desktop's panel has.
struct Host {
    QThread thread;
    StatusNotifierWatcherStandIn* watcher = new StatusNotifierWatcherStandIn;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host"));
    bool up = false;

    Host() {
        watcher->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, watcher, &QObject::deleteLater);
        thread.start();
        // Registered from its own thread, where the bus's helpers for it must live.
        QMetaObject::invokeMethod(
            watcher, [this] { up = bus.isConnected() && watcher->registerOn(bus); }, Qt::BlockingQueuedConnection);
    }
    ~Host() {
        bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("tray-host"));
        thread.quit();
        thread.wait();
    }

    // A call to the item, answered while this thread's event loop turns (the item
    // lives on it).
    QDBusMessage call(const QString& item, const QString& interface, const QString& member, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(StatusNotifierWatcherStandIn::serviceOf(item),
                                                        StatusNotifierWatcherStandIn::pathOf(item), interface, member);
        m.setArguments(args);
        QDBusPendingCall pending = bus.asyncCall(m, 5000);
        waitUntil([&] { return pending.isFinished(); }, 6000);
        return pending.reply();
    }
    QVariant property(const QString& item, const QString& name) {
        const QDBusMessage reply = call(item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.kde.StatusNotifierItem"), name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    // ToolTip is (sa(iiay)ss): icon name, icon pictures, title, text.
    QString toolTipTitle(const QString& item) {
        const QVariant v = property(item, QStringLiteral("ToolTip"));
        if (v.metaType() != QMetaType::fromType<QDBusArgument>()) return {};
        const QDBusArgument arg = v.value<QDBusArgument>();
        QString iconName, title, text;
        arg.beginStructure();
        arg >> iconName;
        StatusNotifierWatcherStandIn::pictures(arg);
        arg >> title >> text;
        arg.endStructure();
        return title;
    }
    QList<QImage> iconPictures(const QString& item) {
        const QVariant v = property(item, QStringLiteral("IconPixmap"));
        if (v.metaType() != QMetaType::fromType<QDBusArgument>()) return {};
        return StatusNotifierWatcherStandIn::pictures(v.value<QDBusArgument>());
    }
};

} // namespace

// With a StatusNotifier host on the session bus (as on KDE Plasma, or GNOME with the
// AppIndicator extension), the tray icon registers with its watcher, its tooltip and
// picture follow the app's state, and an activation opens the panel at the pointer
// (such a host tells no icon geometry), beside it and inside the screen: over the
// pointer at the bottom of the screen, under it at the top. Runs on a real display with
// a session bus of its own (scripts/sni-views.sh); skipped elsewhere.
TEST(StatusNotifierTray, RegistersFollowsStateAndOpensThePanelAtThePointer) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs a display (xcb)";
    Host host;
    if (!host.up) GTEST_SKIP() << "no session bus of the test's own with a free watcher name";
    ShellFixture s;
    ASSERT_TRUE(s.shell->usesTrayIcon()) << "the tray icon did not take the StatusNotifier host";
    ASSERT_TRUE(waitUntil([&] { return !host.watcher->items().isEmpty(); })) << "the icon never registered";
    const QString item = host.watcher->items().first();
    EXPECT_EQ(StatusNotifierWatcherStandIn::pathOf(item), QStringLiteral("/StatusNotifierItem")) << item.toStdString();

    EXPECT_EQ(host.toolTipTitle(item), QStringLiteral("Tavimo"));
    const QList<QImage> off = host.iconPictures(item);
    ASSERT_FALSE(off.isEmpty()) << "no icon picture over the bus";
    s.model->setAiActive(true);
    EXPECT_EQ(host.toolTipTitle(item), QStringLiteral("Tavimo – Boost on"));
    const QList<QImage> on = host.iconPictures(item);
    ASSERT_FALSE(on.isEmpty());
    EXPECT_NE(on.first(), off.first()) << "the picture did not change with Boost on";

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    const QPoint atBottom(available.right() - 30, available.bottom() - 8);
    const QPoint atTop(available.left() + 200, available.top() + 8);
    for (const QPoint& pointer : {atBottom, atTop}) {
        QCursor::setPos(screen, pointer);
        ASSERT_TRUE(waitUntil([&] { return QCursor::pos(screen) == pointer; }, 2000));
        // A host passes the pointer's place too; Qt's item does not hand it on.
        host.call(item, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"), {pointer.x(), pointer.y()});
        ASSERT_TRUE(waitUntil([&] { return s.shell->isPanelShown(); })) << "the activation opened no panel";
        const QRect panel = s.shell->panelWindow()->geometry();
        EXPECT_TRUE(available.contains(panel)) << "outside the screen's available area";
        if (pointer == atBottom) {
            EXPECT_LT(panel.bottom(), pointer.y()) << "over the pointer";
            EXPECT_LE(pointer.y() - panel.bottom(), 24) << "just over the pointer";
            EXPECT_EQ(panel.right(), available.right()) << "pushed in from the screen's right edge";
        } else {
            EXPECT_GT(panel.top(), pointer.y()) << "under the pointer";
            EXPECT_LE(panel.top() - pointer.y(), 24) << "just under the pointer";
            EXPECT_NEAR(panel.center().x(), pointer.x(), 2) << "centred on the pointer";
        }
        s.shell->closePanel();
    }
}
