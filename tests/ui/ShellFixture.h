#pragma once

#include "network/NetworkMonitor.h"
#include "support/AppModelFixture.h"
#include "support/WaitUntil.h"
#include "ui/AppShell.h"

#include <QQuickView>
#include <memory>

namespace tavimo::test {

// The app's shell over a hub of fakes, started as the app starts it, with its windows built.
struct ShellFixture {
    AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    NetworkMonitor net{f.defaults, f.clock};
    std::unique_ptr<AppShell> shell;

    ShellFixture() {
        Defaults::setShared(&f.defaults);
        shell = std::make_unique<AppShell>(*model, &net, f.ollama.get());
        shell->start();
        // The windows are built once the event loop turns, after the menu-bar item shows;
        // the launch shows the main window and closes it again a moment later. A test
        // starts once that is done, so the launch's close never meets the test's windows.
        waitUntil([&] { return shell->mainWindow() != nullptr && !shell->mainWindow()->isVisible(); });
    }
    ~ShellFixture() {
        shell.reset();
        Defaults::setShared(nullptr);
    }
};

} // namespace tavimo::test
