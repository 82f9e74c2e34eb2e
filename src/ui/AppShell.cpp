#include "ui/AppShell.h"

#include "ui/SymbolMap.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSystemTrayIcon>

namespace tavimo {

namespace {

std::unique_ptr<QQuickView> makeView(QQmlEngine* engine, const char* file) {
    auto view = std::make_unique<QQuickView>(engine, nullptr);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QStringLiteral("qrc:/Tavimo/") + QLatin1String(file)));
    if (QQuickItem* root = view->rootObject())
        view->resize(int(root->implicitWidth()), int(root->implicitHeight()));
    return view;
}

} // namespace

QIcon menuBarIcon(bool boostOn) {
    QPixmap pix(44, 44);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(SymbolMap::fontFamily());
    font.setPixelSize(38);
    p.setFont(font);
    p.setPen(boostOn ? QColor(0xff, 0x95, 0x00) : QColor(0xe0, 0xe0, 0xe0));
    p.drawText(pix.rect(), Qt::AlignCenter, SymbolMap::glyph(QStringLiteral("bolt.fill")));
    p.end();
    return QIcon(pix);
}

AppShell::AppShell(QObject* parent) : QObject(parent), engine_(std::make_unique<QQmlEngine>()) {
    engine_->addImportPath(QStringLiteral("qrc:/"));
}

AppShell::~AppShell() = default;

void AppShell::start() {
    panel_ = makeView(engine_.get(), "MenuPanel.qml");
    panel_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel_->setTitle(QStringLiteral("Tavimo+ panel"));
    connect(panel_.get(), &QWindow::visibleChanged, this, &AppShell::panelShownChanged);

    main_ = makeView(engine_.get(), "MainWindow.qml");
    main_->setTitle(QStringLiteral("Tavimo+"));
    main_->resize(1100, 760);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = std::make_unique<QSystemTrayIcon>(menuBarIcon(false));
        tray_->setToolTip(QStringLiteral("Tavimo+"));
        connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) togglePanel();
        });
        tray_->show();
    } else {
        strip_ = makeView(engine_.get(), "MenuBarStrip.qml");
        strip_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        strip_->setTitle(QStringLiteral("Tavimo+ menu bar"));
        if (QQuickItem* root = strip_->rootObject())
            connect(root, SIGNAL(clicked()), this, SLOT(togglePanel()));
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect g = screen->availableGeometry();
            strip_->setPosition(g.right() - strip_->width() - 120, g.top());
        }
        strip_->show();
    }
    main_->show();
}

QRect AppShell::anchorRect() const {
    if (tray_) {
        const QRect g = tray_->geometry();
        if (g.isValid() && !g.isEmpty()) return g;
    }
    if (strip_) return strip_->geometry();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->availableGeometry();
        return QRect(g.right() - 40, g.top(), 24, 24);
    }
    return QRect(0, 0, 24, 24);
}

bool AppShell::isPanelShown() const { return panel_ && panel_->isVisible(); }

void AppShell::togglePanel() {
    if (isPanelShown()) closePanel();
    else showPanel();
}

void AppShell::showPanel() {
    if (!panel_) return;
    const QRect anchor = anchorRect();
    QRect screenRect(0, 0, 1920, 1080);
    if (QScreen* screen = QGuiApplication::screenAt(anchor.center()))
        screenRect = screen->availableGeometry();
    else if (QScreen* primary = QGuiApplication::primaryScreen())
        screenRect = primary->availableGeometry();
    int x = anchor.center().x() - panel_->width() / 2;
    int y = anchor.bottom() + 4;
    x = std::clamp(x, screenRect.left(), std::max(screenRect.left(), screenRect.right() - panel_->width()));
    if (y + panel_->height() > screenRect.bottom()) y = std::max(screenRect.top(), anchor.top() - panel_->height() - 4);
    panel_->setPosition(x, y);
    panel_->show();
    panel_->raise();
    panel_->requestActivate();
}

void AppShell::closePanel() {
    if (panel_) panel_->hide();
}

void AppShell::showMainWindow() {
    if (!main_) return;
    main_->show();
    main_->raise();
    main_->requestActivate();
}

} // namespace tavimo
