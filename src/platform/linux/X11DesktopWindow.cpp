/*
 * Sets window manager hints on an X11 window and tells whether a compositing manager runs. Each
 * call opens a connection of its own and closes it on return; without one, the hints are skipped
 * and the answer is false.
 */
#include "platform/DesktopWindow.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace tavimo::desktop_window {

namespace {

// The 0 asks the server to create a name it lacks, so XCB_ATOM_NONE comes back when the request
// failed. The reply is the caller's to free.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// A connection of our own to the same X server; none off X11 (Wayland, offscreen).
struct Connection {
    xcb_connection_t* c = nullptr;
    int screen = 0;
    Connection() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
        c = xcb_connect(nullptr, &screen);
        // xcb_connect returns an object even on failure, so the error has to be asked for, and the
        // failed connection still needs disconnecting.
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
        }
    }
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
};

} // namespace

void keepOnEveryWorkspace(quintptr window) {
    Connection x;
    if (!x.c || !window) return;
    const auto id = xcb_window_t(window);
    const xcb_atom_t states[] = {intern(x.c, "_NET_WM_STATE_STICKY"), intern(x.c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 intern(x.c, "_NET_WM_STATE_SKIP_PAGER"), intern(x.c, "_NET_WM_STATE_ABOVE")};
    // Appended, so that states the window already carries stay in the list.
    xcb_change_property(x.c, XCB_PROP_MODE_APPEND, id, intern(x.c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 4, states);
    const std::uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, id, intern(x.c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &everyDesktop);
    xcb_flush(x.c);
    // Wait until the server has taken both, so that they are there when the window maps.
    std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
}

bool compositorRunning() {
    Connection x;
    if (!x.c) return false;
    // A compositing manager owns a selection named after its screen: for screen 0 that is
    // _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(x.screen);
    const xcb_atom_t atom = intern(x.c, name.constData());
    if (atom == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(x.c, xcb_get_selection_owner(x.c, atom), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

} // namespace tavimo::desktop_window
