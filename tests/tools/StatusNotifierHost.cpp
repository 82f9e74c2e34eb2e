// A test tool, not part of the app: a minimal StatusNotifier tray host for pictures of
// the app as a KDE or AppIndicator desktop shows it. It stands in for the desktop's
// watcher on the session bus, draws a panel along the bottom of the screen (and marks
// the rest as the screen's work area, as a desktop's panel does through its window
// manager), shows the first registered item's picture at the panel's right end, and
// on a click there asks the item to activate with the pointer's place, as hosts do.
// It prints "icon X Y" (the icon's centre on the screen) once the picture is drawn.
#include "support/StatusNotifierWatcherStandIn.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>

#include <cstdio>
#include <functional>

using tavimo::test::StatusNotifierWatcherStandIn;

namespace {

// Calls a function on a D-Bus signal (QDBusConnection::connect takes a slot by name).
class OnSignal final : public QObject {
    Q_OBJECT
public:
    std::function<void()> run;
public slots:
    void fire() { run(); }
};

constexpr int kPanelHeight = 32;
constexpr int kIconSize = 22;

class Panel final : public QRasterWindow {
public:
    Panel(StatusNotifierWatcherStandIn& watcher, QDBusConnection bus) : watcher_(watcher), bus_(bus) {
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        setTitle(QStringLiteral("StatusNotifier host panel"));
        QObject::connect(&watcher_, &StatusNotifierWatcherStandIn::StatusNotifierItemRegistered, &watcher_,
                         [this](const QString& item) { adopt(item); });
    }

    QRect iconRect() const { return QRect(width() - kIconSize - 12, (height() - kIconSize) / 2, kIconSize, kIconSize); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect all(QPoint(), size());
        p.fillRect(all, QColor(0x2b, 0x2d, 0x31));
        p.setPen(QColor(0xdd, 0xdd, 0xdd));
        p.drawText(all.adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Desktop panel (test host)"));
        if (icon_.isNull()) return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(iconRect(), icon_);
        if (!announced_) {
            announced_ = true;
            const QPoint centre = mapToGlobal(iconRect().center());
            std::printf("icon %d %d\n", centre.x(), centre.y());
            std::fflush(stdout);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (item_.isEmpty() || !iconRect().contains(event->position().toPoint())) return;
        const QPoint at = event->globalPosition().toPoint();
        QDBusMessage m = QDBusMessage::createMethodCall(StatusNotifierWatcherStandIn::serviceOf(item_),
                                                        StatusNotifierWatcherStandIn::pathOf(item_),
                                                        QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        m << at.x() << at.y();
        bus_.asyncCall(m);
    }

private:
    void adopt(const QString& item) {
        if (!item_.isEmpty()) return;
        item_ = item;
        newIcon_.run = [this] { fetchIcon(); };
        bus_.connect(StatusNotifierWatcherStandIn::serviceOf(item), StatusNotifierWatcherStandIn::pathOf(item),
                     QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("NewIcon"), &newIcon_, SLOT(fire()));
        fetchIcon();
    }

    // IconPixmap: a(iiay), each picture's width, height and ARGB32 bytes in network order.
    void fetchIcon() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            StatusNotifierWatcherStandIn::serviceOf(item_), StatusNotifierWatcherStandIn::pathOf(item_),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
        auto* watch = new QDBusPendingCallWatcher(bus_.asyncCall(get), &watcher_);
        QObject::connect(watch, &QDBusPendingCallWatcher::finished, &watcher_, [this, watch] {
            watch->deleteLater();
            const QDBusMessage reply = watch->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
            QImage best;
            for (const QImage& picture : StatusNotifierWatcherStandIn::pictures(
                     reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>()))
                if (picture.width() > best.width()) best = picture;
            icon_ = best;
            update();
        });
    }

    StatusNotifierWatcherStandIn& watcher_;
    QDBusConnection bus_;
    QString item_;
    OnSignal newIcon_;
    QImage icon_;
    bool announced_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    StatusNotifierWatcherStandIn watcher;
    if (!bus.isConnected() || !watcher.registerOn(bus)) {
        std::fprintf(stderr, "status-notifier-host: no session bus, or a watcher runs already\n");
        return 1;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect g = screen->geometry();
    Panel panel(watcher, bus);
    panel.setGeometry(g.left(), g.bottom() + 1 - kPanelHeight, g.width(), kPanelHeight);
    panel.show();
    // The rest of the screen is the work area, as a window manager reports it beside a panel.
    QProcess::execute(QStringLiteral("xprop"),
                      {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_WORKAREA"), QStringLiteral("32c"),
                       QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"),
                       QStringLiteral("%1, %2, %3, %4").arg(g.left()).arg(g.top()).arg(g.width()).arg(g.height() - kPanelHeight)});
    return QGuiApplication::exec();
}

#include "StatusNotifierHost.moc"
