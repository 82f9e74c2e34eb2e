/*
 * Checks how running apps are worked out from X11 windows, first on plain data and then against a
 * live Xvfb server. The first two tests hand window facts straight to static functions, so they
 * need no display. The last test opens its own xcb connection, plays the window manager by writing
 * properties on the root window, and lets LinuxRunningApps reach the same server through DISPLAY.
 * That variable belongs to the whole process, so it is set before the objects are built and put
 * back once they are gone.
 */
#include "platform/linux/LinuxRunningApps.h"

#include "support/ChildProcess.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace tavimo;

TEST(LinuxRunningApps, AppFromWindowProperties) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> pid;
        QList<QByteArray> types;
        QByteArray wmClass;
        std::optional<RunningApp> expected;
    };
    // The explicit length keeps both embedded zero bytes: 9 for "Navigator", 1, 7 for "firefox",
    // 1, which makes 18. Without it the array would end at the first zero and lose the class part.
    const QByteArray firefox("Navigator\0firefox\0", 18);
    // The process ids cover both ends of the range: 0 is refused, and so is 0x80000000, which is
    // 2147483648, one more than a signed 32-bit integer can hold.
    const std::vector<Case> cases = {
        {"normal window", 4321, {"_NET_WM_WINDOW_TYPE_NORMAL"}, firefox, RunningApp{4321, true, QStringLiteral("firefox"), std::nullopt}},
        {"no declared type", 12, {}, firefox, RunningApp{12, true, QStringLiteral("firefox"), std::nullopt}},
        {"a dock or panel", 13, {"other"}, firefox, RunningApp{13, false, QStringLiteral("firefox"), std::nullopt}},
        {"a dialog alone", 14, {"_NET_WM_WINDOW_TYPE_DIALOG"}, {}, RunningApp{14, false, std::nullopt, std::nullopt}},
        {"class without its class part", 15, {}, QByteArray("term\0", 5), RunningApp{15, true, std::nullopt, std::nullopt}},
        {"no process id", std::nullopt, {}, firefox, std::nullopt},
        {"process id 0", 0, {}, firefox, std::nullopt},
        {"process id out of range", 0x80000000u, {}, firefox, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto app = LinuxRunningApps::appFromWindow(c.pid, c.types, c.wmClass);
        ASSERT_EQ(app.has_value(), c.expected.has_value()) << c.what;
        // When both sides are empty they agree, and there is no app to look into.
        if (!app) continue;
        EXPECT_EQ(app->pid, c.expected->pid) << c.what;
        EXPECT_EQ(app->regular, c.expected->regular) << c.what;
        EXPECT_EQ(app->bundleIdentifier, c.expected->bundleIdentifier) << c.what;
        // The name is compared with the expected identifier and not with a name from the table, so
        // a case without an identifier demands an empty name too.
        EXPECT_EQ(app->name, c.expected->bundleIdentifier) << c.what << ": the class part is also its name";
    }
}

TEST(LinuxRunningApps, AppAmongTheSessionsWindows) {
    using W = LinuxRunningApps::WindowFacts;
    const QByteArray gimp("gimp\0Gimp\0", 10);
    // The order is part of the test. Process 40 comes first with a panel that has no class, and
    // its normal window follows only after process 41's. Looking at just the first window of 40
    // would give an app that is not regular and has no identifier.
    const std::vector<W> windows = {
        {40, {"other"}, {}},                            // a panel of process 40
        {41, {"_NET_WM_WINDOW_TYPE_NORMAL"}, gimp},     // process 41's main window
        {40, {"_NET_WM_WINDOW_TYPE_NORMAL"}, gimp},     // process 40's own window
        {42, {"_NET_WM_WINDOW_TYPE_DIALOG"}, {}},       // process 42 shows only a dialog
        {std::nullopt, {}, gimp},                       // a window that names no process
    };
    const auto app40 = LinuxRunningApps::appAmongWindows(40, windows);
    ASSERT_TRUE(app40);
    EXPECT_TRUE(app40->regular) << "one normal window makes the app regular";
    EXPECT_EQ(app40->bundleIdentifier, "Gimp") << "the first identifier any of its windows gives";
    const auto app42 = LinuxRunningApps::appAmongWindows(42, windows);
    ASSERT_TRUE(app42);
    EXPECT_FALSE(app42->regular);
    EXPECT_FALSE(LinuxRunningApps::appAmongWindows(43, windows)) << "no window, no app";
    EXPECT_FALSE(LinuxRunningApps::appAmongWindows(40, {})) << "no client list, no app";

    const std::vector<RunningApp> all = LinuxRunningApps::appsAmongWindows(windows);
    // Five windows make three apps: the two windows of process 40 are merged, and the window
    // without a process id is dropped.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].pid, 40) << "in the order of each process's first window";
    EXPECT_TRUE(all[0].regular);
    EXPECT_EQ(all[0].name, "Gimp");
    EXPECT_EQ(all[1].pid, 41);
    EXPECT_EQ(all[2].pid, 42);
}

namespace {

// Asks the server for the atom and waits for the reply. The 0 for only-if-exists makes the server
// create a name it does not know yet, so XCB_ATOM_NONE comes back only when there is no reply. The
// caller owns the reply, hence the free.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// A top-level window of process `pid` with one window type.
xcb_window_t window(xcb_connection_t* c, xcb_window_t root, std::uint32_t pid, xcb_atom_t type) {
    const xcb_window_t w = xcb_generate_id(c);
    // The window is created but never mapped; its properties can be set and read all the same.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // Format 32 with a count of 1 sends one 32-bit value. xcb has taken the data by the time the
    // call returns, so the address of a parameter will do.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    return w;
}

} // namespace

// Against a real X server, with the test acting as the window manager that keeps the
// client list.
TEST(LinuxRunningApps, FindsAppsInTheWindowManagersClientList) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "no Xvfb on this machine";
    // Starting from the process id keeps test processes that run side by side apart: id 12345
    // gives 3000 + 345 = display 3345. The loop then steps over numbers whose lock file exists.
    int number = 3000 + int(getpid() % 2000);
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) ++number;
    const QByteArray display = ":" + QByteArray::number(number);
    // Ended as a server is, so that it takes its lock file and socket with it.
    test::ChildProcess server({xvfb.toUtf8(), display, "-nolisten", "tcp"}, SIGTERM);
    // A connection attempt made before the socket exists would fail, so the test waits for the
    // socket file first.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); }, 10000));

    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t editor = window(c, root, 777, atom(c, "_NET_WM_WINDOW_TYPE_NORMAL"));
    const xcb_window_t dock = window(c, root, 778, atom(c, "_NET_WM_WINDOW_TYPE_DOCK"));
    window(c, root, 779, atom(c, "_NET_WM_WINDOW_TYPE_NORMAL"));  // not managed: not in the list
    const xcb_window_t managed[] = {editor, dock};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 2, managed);
    // Requests wait in the client's buffer, and the server handles those of one connection in
    // order. A reply to this last one therefore proves that the windows and the list are in place
    // before another connection looks for them.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has it all

    const QByteArray oldDisplay = qgetenv("DISPLAY");
    // Each LinuxRunningApps below lives in its own block, so both are destroyed before DISPLAY is
    // restored and the server ended.
    qputenv("DISPLAY", display);
    {
        LinuxRunningApps apps;
        const auto app = apps.app(777);
        ASSERT_TRUE(app);
        EXPECT_TRUE(app->regular);
        const auto panel = apps.app(778);
        ASSERT_TRUE(panel);
        EXPECT_FALSE(panel->regular);
        // 779 has a normal window that the client list leaves out, while 780 has no window at all;
        // neither counts as running.
        EXPECT_FALSE(apps.app(779));
        EXPECT_FALSE(apps.app(780));
        const std::vector<RunningApp> all = apps.all();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].pid, 777);
        EXPECT_EQ(all[1].pid, 778);

        EXPECT_FALSE(apps.requestQuit(777)) << "the window manager lists no close request";
        const xcb_atom_t close = atom(c, "_NET_CLOSE_WINDOW");
        // Once the root window announces this atom as supported, the request for 777 that was just
        // refused can succeed.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1, &close);
        // Requests to a window manager are sent to the root window for whoever selected this mask,
        // so the test must hold it to receive them. The server grants it to one client at a time.
        const std::uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &redirect);
        // The mask must be in force before requestQuit sends its message, or the message would
        // reach nobody.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        EXPECT_FALSE(apps.requestQuit(780)) << "no window, nothing to ask";
        EXPECT_TRUE(apps.requestQuit(777));
        std::optional<xcb_window_t> asked;
        ASSERT_TRUE(test::waitUntil([&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                // The top bit marks an event sent by another client. A client message has code 33
                // and arrives here as 161; masking with 0x7f gives 33 again.
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                    if (m->type == close) asked = m->window;
                }
                free(e);
            }
            return asked.has_value();
        }));
        EXPECT_EQ(*asked, editor) << "the window manager is asked to close the app's own window";
    }
    {
        // The frontmost app follows the window manager's active window.
        LinuxRunningApps apps;
        QObject context;
        std::vector<std::int32_t> told;
        // A report without an app is stored as 0, so it would still show up in the counts below.
        apps.watchActivations(&context, [&](std::optional<RunningApp> app) { told.push_back(app ? app->pid : 0); });
        EXPECT_FALSE(apps.frontmost());
        const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
        const auto activate = [&](xcb_window_t w) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &w);
            xcb_flush(c);
        };
        activate(editor);
        ASSERT_TRUE(test::waitUntil([&] { return told.size() == 1; }));
        EXPECT_EQ(told[0], 777);
        ASSERT_TRUE(apps.frontmost());
        EXPECT_EQ(apps.frontmost()->pid, 777);

        // Between two changes the server is not asked again.
        const std::uint32_t other = 790;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, editor, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &other);
        // The round trip makes sure the server already holds 790, so the 777 expected next can
        // only be a remembered answer.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        EXPECT_EQ(apps.frontmost()->pid, 777);

        activate(dock);
        ASSERT_TRUE(test::waitUntil([&] { return told.size() == 2; }));
        EXPECT_EQ(told[1], 778);
        EXPECT_EQ(apps.frontmost()->pid, 778);
        activate(editor);
        ASSERT_TRUE(test::waitUntil([&] { return told.size() == 3; }));
        EXPECT_EQ(told[2], 790) << "read afresh at the change";
    }
    // qgetenv gives an empty array for an unset variable as well as for an empty one; both end up
    // unset.
    if (oldDisplay.isEmpty()) qunsetenv("DISPLAY");
    else qputenv("DISPLAY", oldDisplay);
    xcb_disconnect(c);
    server.end();
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) << "the X server's lock is left behind";
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) << "its socket is left behind";
}
