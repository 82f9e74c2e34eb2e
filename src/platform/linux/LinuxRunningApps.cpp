/*
 * Answers which X11 app is in front, which apps own windows, and asks an app to close them, by
 * reading window properties over xcb. Raw property bytes are gathered into WindowFacts, and the
 * static functions turn those into RunningApp values without touching the server. Two connections
 * are used: connection_ asks and waits for replies, while watch_, opened by the first successful
 * watchActivations, only receives root window changes. Those changes reach readEvents through a
 * socket notifier, which refreshes front_ and calls the handlers. Without connection_ the queries
 * return nothing, and atoms_ and root_ are valid only when it is set.
 */
#include "platform/linux/LinuxRunningApps.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace tavimo {

namespace {

// Waits for the server's answer. The zero argument has the server create a name it does not know
// yet, so XCB_ATOM_NONE here means the request failed, and property() then treats that name as
// missing.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

// The raw bytes of a window property, whatever type its writer gave it; none when
// the window or the property is missing.
std::optional<QByteArray> property(xcb_connection_t* c, std::uint32_t window, xcb_atom_t name) {
    if (name == XCB_ATOM_NONE) return std::nullopt;
    // The length counts four-byte units, so at most 4096 bytes come back: up to 1024 window ids or
    // atoms.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (!reply) return std::nullopt;
    std::optional<QByteArray> value;
    // The server answers for a missing property too, with type none. A property that exists but is
    // empty gives an empty array instead, so callers can tell the two apart.
    if (reply->type != XCB_ATOM_NONE)
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

// Takes the first four bytes as a number and ignores the rest; fewer than four give none. The copy
// avoids reading through a pointer that may not be aligned.
std::optional<std::uint32_t> cardinal(const std::optional<QByteArray>& bytes) {
    if (!bytes || bytes->size() < qsizetype(sizeof(std::uint32_t))) return std::nullopt;
    std::uint32_t v = 0;
    memcpy(&v, bytes->constData(), sizeof v);
    return v;
}

} // namespace

// The constructor fills these by position and they share one type, so a changed order here must be
// repeated there: the compiler would not notice a swap.
struct LinuxRunningApps::Atoms {
    xcb_atom_t activeWindow, clientList, wmPID, windowType, typeNormal, typeDialog, supported, closeWindow;
};

RunningApps& RunningApps::system() {
    static LinuxRunningApps apps;
    return apps;
}

LinuxRunningApps::LinuxRunningApps() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through the error state of the object it returns, and that
    // object must still be disconnected.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The screen number comes from DISPLAY: ":0.1" gives 1, so the iterator steps once. If it runs
    // out of screens, rem is 0 and the object stays without a connection.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    display_ = qgetenv("DISPLAY");
    root_ = it.data->root;
    atoms_ = std::make_unique<Atoms>(Atoms{intern(c, "_NET_ACTIVE_WINDOW"), intern(c, "_NET_CLIENT_LIST"),
                                           intern(c, "_NET_WM_PID"),
                                           intern(c, "_NET_WM_WINDOW_TYPE"), intern(c, "_NET_WM_WINDOW_TYPE_NORMAL"),
                                           intern(c, "_NET_WM_WINDOW_TYPE_DIALOG"), intern(c, "_NET_SUPPORTED"),
                                           intern(c, "_NET_CLOSE_WINDOW")});
}

LinuxRunningApps::~LinuxRunningApps() {
    // The notifier goes first because it watches the descriptor that disconnecting watch_ closes.
    delete notifier_;
    if (watch_) xcb_disconnect(watch_);
    if (connection_) xcb_disconnect(connection_);
}

std::optional<RunningApp> LinuxRunningApps::appFromWindow(std::optional<std::uint32_t> pid,
                                                          const QList<QByteArray>& windowTypes,
                                                          const QByteArray& wmClass) {
    // The property is an unsigned number written by the window's client; above 0x7fffffff it would
    // turn negative in the signed pid.
    if (!pid || *pid == 0 || *pid > 0x7fffffffu) return std::nullopt;
    RunningApp app;
    app.pid = std::int32_t(*pid);
    app.regular = windowTypes.isEmpty() || windowTypes.contains(QByteArrayLiteral("_NET_WM_WINDOW_TYPE_NORMAL"));
    // "gimp\0Gimp\0" splits into "gimp", "Gimp" and an empty tail, so index 1 is the class. An
    // empty or one-part value leaves the identifier and name unset.
    const QList<QByteArray> parts = wmClass.split('\0');
    // The class part names the app ("Gimp", "firefox"); it stands for both its
    // identifier and the name the desktop shows.
    if (parts.size() >= 2 && !parts.at(1).isEmpty()) app.bundleIdentifier = app.name = QString::fromUtf8(parts.at(1));
    return app;
}

// Merges all windows of one process. A dialog without a class followed by a normal window of class
// "Gimp" gives one regular app named "Gimp"; a later window fills gaps but never replaces a name
// already found.
std::optional<RunningApp> LinuxRunningApps::appAmongWindows(std::int32_t pid, const std::vector<WindowFacts>& windows) {
    std::optional<RunningApp> found;
    for (const WindowFacts& w : windows) {
        const std::optional<RunningApp> app = appFromWindow(w.pid, w.types, w.wmClass);
        if (!app || app->pid != pid) continue;
        if (!found) {
            found = app;
            continue;
        }
        found->regular = found->regular || app->regular;
        if (!found->bundleIdentifier) found->bundleIdentifier = app->bundleIdentifier;
        if (!found->name) found->name = app->name;
    }
    return found;
}

std::vector<RunningApp> LinuxRunningApps::appsAmongWindows(const std::vector<WindowFacts>& windows) {
    std::vector<RunningApp> apps;
    for (const WindowFacts& w : windows) {
        const std::optional<RunningApp> app = appFromWindow(w.pid, w.types, w.wmClass);
        if (!app) continue;
        const bool seen = std::any_of(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.pid == app->pid; });
        // The result can be dereferenced because w itself belongs to this pid, so at least one
        // window matches.
        if (!seen) apps.push_back(*appAmongWindows(app->pid, windows));
    }
    return apps;
}

// Needs connection_ to be set. A window that closed since it was listed simply yields no pid, and
// appFromWindow then drops it.
LinuxRunningApps::WindowFacts LinuxRunningApps::facts(std::uint32_t window) const {
    WindowFacts f;
    f.pid = cardinal(property(connection_, window, atoms_->wmPID));
    if (const auto raw = property(connection_, window, atoms_->windowType)) {
        for (qsizetype i = 0; i + 4 <= raw->size(); i += 4) {
            std::uint32_t atom = 0;
            memcpy(&atom, raw->constData() + i, 4);
            // Types not told apart here are still recorded as "other": an empty list would make
            // appFromWindow count the window as regular.
            if (atom == atoms_->typeNormal) f.types << QByteArrayLiteral("_NET_WM_WINDOW_TYPE_NORMAL");
            else if (atom == atoms_->typeDialog) f.types << QByteArrayLiteral("_NET_WM_WINDOW_TYPE_DIALOG");
            else f.types << QByteArrayLiteral("other");
        }
    }
    f.wmClass = property(connection_, window, XCB_ATOM_WM_CLASS).value_or(QByteArray());
    return f;
}

std::optional<RunningApp> LinuxRunningApps::frontmost() const {
    // While the root window's changes are followed, the front app is the one read at
    // the last change: asking the server at every tick is a round trip that wakes it.
    if (following()) return front_;
    return readFrontmost();
}

// An xcb connection never recovers from an error, so once watch_ breaks, frontmost() goes back to
// asking the server on each call.
bool LinuxRunningApps::following() const { return watch_ && !xcb_connection_has_error(watch_); }

std::optional<RunningApp> LinuxRunningApps::readFrontmost() const {
    if (!connection_) return std::nullopt;
    const auto active = cardinal(property(connection_, root_, atoms_->activeWindow));
    // Window id 0 is how the property says that no window is active.
    if (!active || *active == 0) return std::nullopt;
    const WindowFacts f = facts(*active);
    return appFromWindow(f.pid, f.types, f.wmClass);
}

std::vector<std::uint32_t> LinuxRunningApps::clientWindows() const {
    std::vector<std::uint32_t> windows;
    if (!connection_) return windows;
    const std::optional<QByteArray> list = property(connection_, root_, atoms_->clientList);
    if (!list) return windows;
    for (qsizetype i = 0; i + 4 <= list->size(); i += 4) {
        std::uint32_t window = 0;
        memcpy(&window, list->constData() + i, 4);
        windows.push_back(window);
    }
    return windows;
}

std::optional<RunningApp> LinuxRunningApps::app(std::int32_t pid) const {
    std::vector<WindowFacts> windows;
    for (const std::uint32_t window : clientWindows()) {
        // Only the windows of this process need their type and class read.
        const auto windowPID = cardinal(property(connection_, window, atoms_->wmPID));
        // A negative pid becomes a value above 0x7fffffff in this cast; should a window carry it,
        // appFromWindow still rejects it.
        if (windowPID && *windowPID == std::uint32_t(pid)) windows.push_back(facts(window));
    }
    return appAmongWindows(pid, windows);
}

std::vector<RunningApp> LinuxRunningApps::all() const {
    std::vector<WindowFacts> windows;
    for (const std::uint32_t window : clientWindows()) windows.push_back(facts(window));
    return appsAmongWindows(windows);
}

// True means only that a request was sent for at least one window; the app may still ask the user
// or stay open.
bool LinuxRunningApps::requestQuit(std::int32_t pid) {
    if (!connection_) return false;
    const std::optional<QByteArray> supported = property(connection_, root_, atoms_->supported);
    bool canClose = false;
    for (qsizetype i = 0; supported && i + 4 <= supported->size(); i += 4) {
        std::uint32_t atom = 0;
        memcpy(&atom, supported->constData() + i, 4);
        // The check for none matters because closeWindow is itself none if its lookup failed, and
        // a zero entry in the list would then match.
        canClose = canClose || (atom != XCB_ATOM_NONE && atom == atoms_->closeWindow);
    }
    if (!canClose) return false;
    bool sent = false;
    for (const std::uint32_t window : clientWindows()) {
        const auto windowPID = cardinal(property(connection_, window, atoms_->wmPID));
        if (!windowPID || *windowPID != std::uint32_t(pid)) continue;
        // Source 2: a pager or taskbar, that is the user asking; no timestamp known.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atoms_->closeWindow;
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = 2;
        // The event goes to the root window, with these masks, because that is where the window
        // manager listens; event.window names the window to close.
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        sent = true;
    }
    // Nothing here waits for a reply, so without the flush the requests could stay in xcb's
    // buffer.
    xcb_flush(connection_);
    return sent;
}

void LinuxRunningApps::watchActivations(QObject* context, std::function<void(std::optional<RunningApp>)> handler) {
    handlers_.emplace_back(context, std::move(handler));
    // The handler is kept even when watching cannot start, and a later call tries again. Once
    // watch_ exists, further calls only add handlers. The notifier needs a Qt application to
    // deliver its signal.
    if (!connection_ || watch_ || !QCoreApplication::instance()) return;
    // A connection of its own that only receives: one that also waits for replies
    // takes events off the socket while it waits, and the notifier would not see them.
    xcb_connection_t* watch = xcb_connect(display_.constData(), nullptr);
    if (!watch || xcb_connection_has_error(watch)) {
        if (watch) xcb_disconnect(watch);
        return;
    }
    watch_ = watch;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(watch_, root_, XCB_CW_EVENT_MASK, &mask);
    // The server has the request before the first read: a change after it is told.
    free(xcb_get_input_focus_reply(watch_, xcb_get_input_focus(watch_), nullptr));
    front_ = readFrontmost();
    // The app already in front counts as known, so handlers hear only of later changes.
    if (front_) lastPID_ = front_->pid;
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(watch_), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { readEvents(); });
}

void LinuxRunningApps::readEvents() {
    bool activeChanged = false;
    // The queue is drained completely: events xcb has already taken off the socket would not wake
    // the notifier again. Several changes in one batch lead to a single read.
    while (xcb_generic_event_t* event = xcb_poll_for_event(watch_)) {
        // The top bit marks events sent by another client, so it is masked off before comparing
        // the type.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->window == root_ && notify->atom == atoms_->activeWindow) activeChanged = true;
        }
        free(event);
    }
    // The poll returns null both for an empty queue and for a broken connection. A closed socket
    // stays readable, so an enabled notifier would keep firing.
    if (xcb_connection_has_error(watch_)) {
        // Nothing tells of a change any more: each ask reads the server again.
        notifier_->setEnabled(false);
        return;
    }
    if (!activeChanged) return;
    // An app comes to the front once, however many of its windows follow.
    front_ = readFrontmost();
    const std::optional<RunningApp> app = front_;
    const std::optional<std::int32_t> pid = app ? std::optional(app->pid) : std::nullopt;
    // When no app is in front, front_ is cleared but lastPID_ stays. Going from pid 50 to the bare
    // desktop and back to 50 therefore calls no handler, while going on to pid 60 does.
    if (!app || pid == lastPID_) return;
    lastPID_ = pid;
    for (auto& [context, handler] : handlers_)
        if (context && handler) handler(app);
}

} // namespace tavimo
