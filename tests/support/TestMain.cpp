#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#ifdef TAVIMO_GUI_TEST
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif

// Every test binary gets a Qt application object, so timers, queued calls and
// QML work as in the app.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Where no runtime folder is set, Qt makes one under /tmp and leaves it there: the run
    // has one of its own, removed at its end.
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.emplace().isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
#ifdef TAVIMO_GUI_TEST
    // Offscreen unless a display was asked for (view screenshots in a real window).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
