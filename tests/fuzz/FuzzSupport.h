// What several targets share: a Qt application object for the code that wants one,
// and quiet for the warnings that outside input is meant to cause.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

namespace tavimo::fuzz {

inline void quietWarnings() {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Made once, before the first input, and kept for the run.
inline void makeApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// What a target keeps for the run, made once before the first input, after the
// application object and with warnings quiet.
template <typename World>
World& world() {
    static World* kept = [] {
        makeApplication();
        quietWarnings();
        return new World;
    }();
    return *kept;
}

// A scratch folder in memory where the system has one: the code under test writes
// and syncs files, and a disk would set the pace of the whole run.
inline QString scratchTemplate() {
    const QString memory = QStringLiteral("/dev/shm");
    return (QDir(memory).exists() ? memory : QDir::tempPath()) + QStringLiteral("/tavimo-fuzz-XXXXXX");
}

} // namespace tavimo::fuzz
