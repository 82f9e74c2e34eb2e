/*
 * Carries quit signals out of signal context through a pipe: the signal handler writes a byte, and
 * a notifier on the event loop reads it and calls the stored handler.
 */
#include "platform/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tavimo::QuitSignals {

namespace {

// The handler may only write to a pipe; the main thread reads it.
int pipeFds[2] = {-1, -1};

void onSignal(int signo) {
    // write() may change errno, which the interrupted code could be about to check.
    const int saved = errno;
    const char byte = char(signo);
    [[maybe_unused]] const ssize_t n = write(pipeFds[1], &byte, 1);
    errno = saved;
}

struct Receiver {
    std::function<void()> handler;
    QSocketNotifier* notifier = nullptr;
};

Receiver& receiver() {
    static Receiver r;
    return r;
}

} // namespace

void install(std::function<void()> handler) {
    Receiver& r = receiver();
    r.handler = std::move(handler);
    // The pipe and signal actions are set up once; later calls only swap the handler.
    if (r.notifier) return;
    // Non-blocking ends keep a full pipe from stalling the signal handler and let the drain loop
    // end.
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    r.notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(r.notifier, &QSocketNotifier::activated, r.notifier, [] {
        char buffer[16];
        // Emptying the pipe first merges signals already waiting into one call.
        while (read(pipeFds[0], buffer, sizeof buffer) > 0) {}
        if (receiver().handler) receiver().handler();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) sigaction(signo, &action, nullptr);
}

} // namespace tavimo::QuitSignals
