#include "ViewHarness.h"

#include "ui/PanelKit.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>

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
    // Until the view's height holds over a frame and nothing animates: a grown view may
    // wrap or lay out anew, and a group that opens grows over a short animation.
    bool steady = false;
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents();
        // Views a loader replaced go now, so a search finds only what is shown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        root_->polish();
        // A height given at load is the least the window keeps (room for menus).
        const int h = std::max({1, int(std::ceil(root_->implicitHeight())), minimumHeight_});
        if (h == window_->height()) {
            if (steady && !animating()) return;
            steady = true;
        } else {
            steady = false;
            window_->resize(window_->width(), h);
            root_->setHeight(h);
            // A window server (X11) takes the new size in later than the call returns: the
            // window is not that size, and a picture of it is cut, until the server says so.
            if (!QTest::qWaitFor([&] { return window_->height() == h; }, 5000)) {
                warnings_ << QStringLiteral("the window never took the height %1").arg(h);
                return;
            }
        }
        // One frame at that size: layouts work out their heights when the window
        // polishes its items before it, animations step with it, and a picture grabs it.
        QSignalSpy frame(window_.get(), &QQuickWindow::frameSwapped);
        window_->update();
        if (!frame.wait(5000)) {
            warnings_ << QStringLiteral("no frame at the height %1").arg(h);
            return;
        }
    }
    if (!steady) warnings_ << QStringLiteral("the view's height never held still");
}

bool ViewHarness::animating() const {
    // Behaviours keep their animations as children of the items they animate.
    const QList<QObject*> all = root_->findChildren<QObject*>();
    return std::any_of(all.begin(), all.end(), [](const QObject* o) {
        return o->inherits("QQuickAbstractAnimation") && o->property("running").toBool();
    });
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
    grab(*window_).save(path);
    return path;
}

QImage ViewHarness::grab(QQuickWindow& window) {
    if (!window.isExposed() && !QTest::qWaitForWindowExposed(&window)) return {};
    return window.grabWindow();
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
