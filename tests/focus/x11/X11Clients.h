// Client windows in child processes and a stand-in window manager, on the X server of DISPLAY or the
// one named.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <xcb/xcb.h>

// A window mapped by a child process of its own, so its _NET_WM_PID is a real, distinct pid.
struct X11Client {
    pid_t m_pid = 0;
    xcb_window_t m_window = 0;
    int m_hold = -1; // closing it ends the child
};

// What the child sets on its window. `wmClass` is written byte for byte (instance NUL class NUL,
// or something worse); `pidAsString` writes the pid with the wrong type, as a buggy client might.
struct X11ClientLook {
    std::string m_wmClass;
    bool m_setPid = true;
    bool m_pidAsString = false;
    uint32_t m_pidValue = 0; // what _NET_WM_PID says; 0: the child's own pid
};

// Starts a child that maps a window looking as `look` says on `display` (empty: DISPLAY's); m_pid 0
// when it failed.
X11Client SpawnX11Client(const X11ClientLook& look, const std::string& display = {});
// Ends the child and waits for it.
void EndX11Client(X11Client& client);

// Sets _NET_ACTIVE_WINDOW on the root window, as a window manager does on a focus change.
class FakeWindowManager {
public:
    explicit FakeWindowManager(const std::string& display = {}); // empty: DISPLAY's server
    ~FakeWindowManager();
    bool Connected() const { return m_connection != nullptr; }
    void Activate(xcb_window_t window);

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_active = 0;
};

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name);
