#include "ViewHarness.h"

#include "ui/PanelKit.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQmlComponent>
#include <QTest>

namespace tavimo::test {

ViewHarness::ViewHarness() : engine_(std::make_unique<QQmlEngine>()) {
    engine_->addImportPath(QStringLiteral("qrc:/"));
    registerImageProviders(*engine_);
    QObject::connect(engine_.get(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
        for (const QQmlError& e : list) warnings_ << e.toString();
    });
}

ViewHarness::~ViewHarness() {
    delete root_;
    window_.reset();
}

void ViewHarness::setDark(bool dark) {
    QPalette p;
    if (dark) {
        p.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
        p.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
        p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf2));
        p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        p.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf2));
    } else {
        p.setColor(QPalette::Window, QColor(0xf5, 0xf5, 0xf5));
        p.setColor(QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f));
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
        p.setColor(QPalette::Button, QColor(0xe8, 0xe8, 0xe8));
        p.setColor(QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f));
    }
    QGuiApplication::setPalette(p);
}

QQuickItem* ViewHarness::load(const QString& file, const QVariantMap& properties, QSize size) {
    QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/Tavimo/") + file));
    if (component.isError()) {
        for (const QQmlError& e : component.errors()) warnings_ << e.toString();
        return nullptr;
    }
    QObject* obj = component.createWithInitialProperties(properties);
    root_ = qobject_cast<QQuickItem*>(obj);
    if (!root_) {
        for (const QQmlError& e : component.errors()) warnings_ << e.toString();
        delete obj;
        return nullptr;
    }
    minimumHeight_ = size.isValid() ? size.height() : 0;
    window_ = std::make_unique<QQuickWindow>();
    window_->setColor(QGuiApplication::palette().window().color());
    const int w = size.isValid() ? size.width() : std::max(1, int(root_->implicitWidth()));
    const int h = size.isValid() ? size.height() : std::max(1, int(root_->implicitHeight()));
    window_->resize(w, h);
    root_->setParentItem(window_->contentItem());
    root_->setSize(QSizeF(w, h));
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) warnings_ << QStringLiteral("window never exposed");
    return root_;
}

void ViewHarness::settle() {
    if (!window_ || !root_) return;
    QCoreApplication::processEvents();
    root_->polish();
    QCoreApplication::processEvents();
    // A height given at load is the least the window keeps (room for menus).
    const int h = std::max({1, int(root_->implicitHeight()), minimumHeight_});
    if (h != window_->height()) {
        window_->resize(window_->width(), h);
        root_->setHeight(h);
        QCoreApplication::processEvents();
    }
}

QQuickItem* ViewHarness::findObject(const QString& name) const {
    if (!root_) return nullptr;
    if (root_->objectName() == name) return root_;
    return root_->findChild<QQuickItem*>(name);
}

QString ViewHarness::screenshot(const QString& name) {
    if (!window_) return {};
    const QString dir = qEnvironmentVariable("TAVIMO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screens/views");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    window_->grabWindow().save(path);
    return path;
}

namespace {
QQuickItem* findTextIn(QQuickItem* item, const QString& text) {
    if (!item || !item->isVisible()) return nullptr;
    const QVariant v = item->property("text");
    if (v.isValid() && v.toString() == text) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findTextIn(child, text)) return found;
    return nullptr;
}
} // namespace

QQuickItem* ViewHarness::findText(const QString& text) const { return findTextIn(root_, text); }

QQuickItem* ViewHarness::findTextInWindow(const QString& text) const {
    return window_ ? findTextIn(window_->contentItem(), text) : nullptr;
}

} // namespace tavimo::test
