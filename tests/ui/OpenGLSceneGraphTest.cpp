#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// The OpenGL run of the window tests (scripts/gl-views.sh) asks this one first whether
// a window here is drawn with OpenGL at all; it runs them only when it is.
TEST(OpenGLSceneGraph, DrawsAWindow) {
    QQuickWindow window;
    bool failed = false;
    QObject::connect(&window, &QQuickWindow::sceneGraphError, &window, [&] { failed = true; });
    window.resize(64, 64);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSGRendererInterface::GraphicsApi api = window.rendererInterface()->graphicsApi();
    if (api != QSGRendererInterface::OpenGL) GTEST_SKIP() << "windows here are drawn without OpenGL (" << api << ")";
    QSignalSpy frame(&window, &QQuickWindow::frameSwapped);
    window.update();
    EXPECT_TRUE(frame.wait(5000));
    EXPECT_FALSE(failed);
}
