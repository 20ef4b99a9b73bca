// Child-process X11 clients and the root-window writes of a window manager.
#include "tests/focus/x11/X11Clients.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

// Interns `name`, creating the atom if the server lacks it (only_if_exists is 0); with no reply,
// as on a broken connection, it gives XCB_ATOM_NONE, and freeing the null reply is harmless.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

namespace {

// An empty name passes null, so xcb_connect uses DISPLAY.
xcb_connection_t* Connect(const std::string& display) {
    return xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
}

// Runs in the forked child and never returns: it maps one 64x64 window on the first screen, sends
// its id through `ready`, then blocks on `hold`; any failure before the send exits with status 1,
// which the parent sees as a short read.
[[noreturn]] void RunClient(const X11ClientLook& look, const std::string& display, int ready, int hold) {
    xcb_connection_t* connection = Connect(display);
    if (xcb_connection_has_error(connection)) _exit(1);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 64, 64, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(look.m_wmClass.size()), look.m_wmClass.data());
    // An m_pidValue of 0 means the child's own pid.
    const uint32_t pid = look.m_pidValue ? look.m_pidValue : static_cast<uint32_t>(getpid());
    // The pid goes out as decimal text of 8-bit STRING type rather than one 32-bit CARDINAL.
    if (look.m_setPid && look.m_pidAsString) {
        const std::string text = std::to_string(pid);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, InternAtom(connection, "_NET_WM_PID"),
                            XCB_ATOM_STRING, 8, static_cast<uint32_t>(text.size()), text.data());
    } else if (look.m_setPid) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, InternAtom(connection, "_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    xcb_map_window(connection, window);
    // A round trip: the window and its properties exist before the parent hears of it.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (write(ready, &window, sizeof window) != sizeof window) _exit(1);
    char byte;
    (void)!read(hold, &byte, 1);
    xcb_disconnect(connection);
    // _exit rather than exit, so this forked copy of the test program runs none of its exit
    // handlers.
    _exit(0);
}

} // namespace

X11Client SpawnX11Client(const X11ClientLook& look, const std::string& display) {
    X11Client client;
    int ready[2], hold[2];
    if (pipe(ready) != 0) return client;
    if (pipe(hold) != 0) {
        close(ready[0]);
        close(ready[1]);
        return client;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(hold[1]);
        RunClient(look, display, ready[1], hold[0]);
    }
    close(ready[1]);
    close(hold[0]);
    client.m_hold = hold[1];
    // m_pid is set only when the whole window id arrives; a child that died first leaves it 0 and
    // is reaped just below.
    if (pid > 0 && read(ready[0], &client.m_window, sizeof client.m_window) == sizeof client.m_window)
        client.m_pid = pid;
    close(ready[0]);
    if (pid > 0 && client.m_pid == 0) waitpid(pid, nullptr, 0);
    return client;
}

// Calling it twice does nothing more: m_hold becomes -1 and m_pid 0.
void EndX11Client(X11Client& client) {
    if (client.m_hold >= 0) close(client.m_hold);
    client.m_hold = -1;
    // A later child inherited this one's pipe end too, so the close alone may not end it.
    if (client.m_pid > 0) kill(client.m_pid, SIGTERM);
    if (client.m_pid > 0) waitpid(client.m_pid, nullptr, 0);
    client.m_pid = 0;
}

FakeWindowManager::FakeWindowManager(const std::string& display) {
    xcb_connection_t* connection = Connect(display);
    // The failed connection is still freed, and m_connection stays null so Connected() is false.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    m_active = InternAtom(connection, "_NET_ACTIVE_WINDOW");
}

FakeWindowManager::~FakeWindowManager() {
    if (m_connection) xcb_disconnect(m_connection);
}

void FakeWindowManager::Activate(xcb_window_t window) {
    // Replaces the root's _NET_ACTIVE_WINDOW with one 32-bit id; m_connection is used unchecked,
    // and the flush sends the request before returning.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_active, XCB_ATOM_WINDOW, 32, 1,
                        &window);
    xcb_flush(m_connection);
}
