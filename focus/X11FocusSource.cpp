// The X11 focus source: the window manager's _NET_ACTIVE_WINDOW on the root window, its
// _NET_WM_PID resolved through /proc, and its WM_CLASS.
#include "focus/FocusSources.h"
#include "focus/ProcessExe.h"

#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// A reply freed with the malloc it came from.
template <typename T> struct Reply {
    T* m_reply = nullptr;
    explicit Reply(T* reply) : m_reply(reply) {}
    ~Reply() { std::free(m_reply); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return m_reply; }
    explicit operator bool() const { return m_reply != nullptr; }
};

std::string LocalHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

class X11FocusSource final : public IFocusSource {
public:
    X11FocusSource(xcb_connection_t* connection, xcb_window_t root, FocusChanged changed)
        : m_connection(connection), m_root(root), m_changed(std::move(changed)), m_hostName(LocalHostName()) {
    }
    ~X11FocusSource() override { xcb_disconnect(m_connection); }

    // Interns the atoms and subscribes to the root's property changes; false when the server refused.
    bool Start() {
        m_activeWindow = Intern("_NET_ACTIVE_WINDOW");
        m_wmPid = Intern("_NET_WM_PID");
        if (m_activeWindow == XCB_ATOM_NONE || m_wmPid == XCB_ATOM_NONE) return false;
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_generic_error_t* error =
            xcb_request_check(m_connection, xcb_change_window_attributes_checked(m_connection, m_root,
                                                                                 XCB_CW_EVENT_MASK, &mask));
        std::free(error);
        if (error) return false;
        m_current = ReadFocus();
        return true;
    }

    const char* Name() const override { return "X11"; }
    int Fd() const override { return xcb_get_file_descriptor(m_connection); }

    bool Dispatch() override {
        // The replies read for one change can pull later events into xcb's queue, where the fd
        // no longer shows them: those are drained here before going back to the loop.
        bool moved = Drain(xcb_poll_for_event);
        while (moved) {
            if (xcb_connection_has_error(m_connection)) return false;
            // A burst of changes is read once: only where the focus ended up matters.
            FocusedProgram now = ReadFocus();
            if (!(now == m_current)) {
                m_current = std::move(now);
                if (m_changed) m_changed(m_current);
            }
            moved = Drain(xcb_poll_for_queued_event);
        }
        return !xcb_connection_has_error(m_connection);
    }

    FocusedProgram Current() const override { return m_current; }

private:
    xcb_atom_t Intern(const char* name) {
        Reply reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // True when one of the events read moved the active window.
    bool Drain(xcb_generic_event_t* (*next)(xcb_connection_t*)) {
        bool moved = false;
        while (xcb_generic_event_t* event = next(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                moved |= property->window == m_root && property->atom == m_activeWindow;
            }
            std::free(event);
        }
        return moved;
    }

    // The property's bytes when it has the type and format asked for, else empty.
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint8_t format,
                         uint32_t longs) {
        Reply reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, longs), nullptr));
        if (!reply || reply->type != type || reply->format != format) return "";
        const int length = xcb_get_property_value_length(reply.m_reply);
        if (length <= 0) return "";
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.m_reply)),
                           static_cast<size_t>(length));
    }

    uint32_t Cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        const std::string bytes = Property(window, property, type, 32, 1);
        uint32_t value = 0;
        if (bytes.size() >= sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
        return value;
    }

    FocusedProgram ReadFocus() {
        FocusedProgram focus;
        const xcb_window_t window = Cardinal(m_root, m_activeWindow, XCB_ATOM_WINDOW);
        if (window == XCB_WINDOW_NONE) return focus;
        // WM_CLASS is two strings, instance then class, each ending in a NUL that a careless
        // client may leave out.
        const std::string wmClass = Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 256);
        const size_t end = wmClass.find('\0');
        focus.m_instance = wmClass.substr(0, end);
        if (end != std::string::npos) {
            const std::string rest = wmClass.substr(end + 1);
            focus.m_windowClass = rest.substr(0, rest.find('\0'));
        }
        // Any 32-bit value can be set on the property; one no pid can take reads as none.
        const uint32_t pid = Cardinal(window, m_wmPid, XCB_ATOM_CARDINAL);
        focus.m_pid = pid <= static_cast<uint32_t>(INT32_MAX) ? static_cast<pid_t>(pid) : 0;
        // A pid is only meaningful on the machine the client runs on: a remote client's pid
        // would name some unrelated local process.
        const std::string machine = Property(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, 64);
        const std::string machineName = machine.substr(0, machine.find('\0'));
        if (!machineName.empty() && !m_hostName.empty() && machineName != m_hostName) focus.m_pid = 0;
        if (focus.m_pid > 0) focus.m_exePath = ExePathOf(focus.m_pid);
        return focus;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    FocusChanged m_changed;
    std::string m_hostName;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_wmPid = XCB_ATOM_NONE;
    FocusedProgram m_current;
};

} // namespace

std::unique_ptr<IFocusSource> OpenX11FocusSource(FocusChanged changed, std::string& whyNot) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        whyNot = "DISPLAY is not set, so there is no X server to ask";
        return nullptr;
    }
    return OpenX11FocusSourceOn(display, std::move(changed), whyNot);
}

std::unique_ptr<IFocusSource> OpenX11FocusSourceOn(const std::string& display, FocusChanged changed,
                                                   std::string& whyNot) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        whyNot = std::string("cannot connect to the X server at DISPLAY=") + display;
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        whyNot = std::string("the X server at DISPLAY=") + display + " has no such screen";
        return nullptr;
    }
    auto source = std::make_unique<X11FocusSource>(connection, screens.data->root, std::move(changed));
    if (!source->Start()) {
        whyNot = std::string("the X server at DISPLAY=") + display + " refused to report the active window";
        return nullptr;
    }
    return source;
}
