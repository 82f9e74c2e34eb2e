#include <gtest/gtest.h>

#ifdef TAVIMO_GUI_TEST
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif

// Every test binary gets a Qt application object, so timers, queued calls and
// QML work as in the app.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TAVIMO_GUI_TEST
    // Offscreen unless a display was asked for (view screenshots in a real window).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
