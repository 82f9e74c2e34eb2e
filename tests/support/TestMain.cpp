#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <unistd.h>

#ifdef TAVIMO_GUI_TEST
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif

namespace {

char runHome[4096];
pid_t runOwner = 0;

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// Runs after the destructors of the statics made during the tests (a shared settings
// store writes itself out there), with plain system calls, as Qt's own statics may be
// gone by then. A child forked by a test leaves the folder to the run.
void removeRunHome() {
    if (runHome[0] && ::getpid() == runOwner) ::nftw(runHome, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The run's home with the XDG folders in it, and a runtime folder where none is set;
// false when no folder can be made.
bool makeRunHome() {
    const QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/tavimo-test-XXXXXX";
    if (size_t(pattern.size()) >= sizeof runHome) return false;
    std::snprintf(runHome, sizeof runHome, "%s", pattern.constData());
    if (!::mkdtemp(runHome)) {
        runHome[0] = 0;
        return false;
    }
    runOwner = ::getpid();
    std::atexit(removeRunHome);
    const QString home = QFile::decodeName(runHome);
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"HOME", ""},
                   {"XDG_CONFIG_HOME", ".config"},
                   {"XDG_DATA_HOME", ".local/share"},
                   {"XDG_CACHE_HOME", ".cache"},
                   {"XDG_STATE_HOME", ".local/state"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& f : folders) {
        // A runtime folder that is set holds the session's sockets (a bus, a display) and stays.
        if (qstrcmp(f.variable, "XDG_RUNTIME_DIR") == 0 && !qEnvironmentVariableIsEmpty(f.variable)) continue;
        const QString path = QDir::cleanPath(home + QLatin1Char('/') + QLatin1String(f.folder));
        if (!QDir().mkpath(path)) return false;
        // Qt takes a runtime folder only where no one else may enter it.
        if (qstrcmp(f.variable, "XDG_RUNTIME_DIR") == 0 &&
            !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        qputenv(f.variable, QFile::encodeName(path));
    }
    return true;
}

} // namespace

// Every test binary gets a Qt application object, so timers, queued calls and
// QML work as in the app.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The run has a home and XDG folders of its own, removed at its end: what the code
    // under test stores (settings, history, caches) never reaches the user's. Set before
    // any application object or settings store reads them.
    if (!makeRunHome()) {
        std::fprintf(stderr, "no home of the run's own could be made under %s\n", qPrintable(QDir::tempPath()));
        return 1;
    }
#ifdef TAVIMO_GUI_TEST
    // Offscreen unless a display was asked for (view screenshots in a real window).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
