// Which program has the keyboard focus, as one desktop tells it. Each desktop has its own way
// (X11 root window properties, the wlroots toplevel protocol, a KWin script, a GNOME Shell
// extension); the profile switcher sees only this interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

// Any field may be empty: a Wayland compositor gives no pid, an X11 client may not set
// _NET_WM_PID, and a window that has gone leaves nothing but the fact that focus moved.
struct FocusedProgram {
    std::string m_exePath;     // resolved /proc/PID/exe, empty when unknown
    std::string m_windowClass; // X11 WM_CLASS (class part), Wayland app_id
    std::string m_instance;    // X11 WM_CLASS (instance part), empty elsewhere
    pid_t m_pid = 0;
    bool operator==(const FocusedProgram&) const = default;
};

// Called on the thread that dispatches the source, only when the focus really moved.
using FocusChanged = std::function<void(const FocusedProgram&)>;

// Event-driven: the owner's loop watches Fd() and calls Dispatch() when it is readable (and
// never on a timer). A source wakes no one while the focus stays where it is.
class IFocusSource {
public:
    virtual ~IFocusSource() = default;
    // "X11", "wlroots", "KWin", "GNOME Shell": what `molvanectl focus` and doctor print.
    virtual const char* Name() const = 0;
    virtual int Fd() const = 0;
    // Reads what is pending and reports a change through the callback. A desktop whose side leaves
    // and comes back on a connection that stays (KWin restarting, the GNOME Shell extension turned
    // off and on) is reported as no focus while it is away and followed again on its return, on the
    // same fd. False: the connection itself is gone (the X server, the compositor or the session
    // bus quit); the owner drops the source and opens a new one when it can.
    virtual bool Dispatch() = 0;
    // What the source saw last, for `molvanectl focus` and for a switcher that starts late.
    virtual FocusedProgram Current() const = 0;
};
