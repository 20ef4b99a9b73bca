// What the D-Bus focus sources (KWin, GNOME Shell) share: who owns a name, and a pid's program.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <systemd/sd-bus.h>
#include <utility>

#include "focus/FocusSource.h"

// How long a setup call to the desktop may take before the source gives up on it.
inline constexpr uint64_t kDesktopCallTimeoutUsec = 5'000'000;

// The unique name owning `name` on the bus, empty when nobody does.
std::string BusNameOwner(sd_bus* bus, const char* name);
// Calls `changed(newOwner)` whenever the owner of `name` changes; false when the match failed.
bool WatchBusName(sd_bus* bus, sd_bus_slot** slot, const char* name, sd_bus_message_handler_t changed,
                  void* userdata);
// A decimal pid as text; 0 for anything else (signs, spaces, overflow).
pid_t ParsePid(const std::string& text);

// What the D-Bus sources share whatever the desktop: the connection, the focus seen last, the reading
// of what is queued, and the desktop's side leaving and coming back on the same connection. The
// derived source drops its slots (m_ownerWatch among them) and then closes m_bus.
class BusFocusSource : public IFocusSource {
public:
    int Fd() const override { return sd_bus_get_fd(m_bus); }
    // False only when the connection to the bus itself is lost, or the desktop came back and refused
    // what the start did; a desktop that left is waited for on this same fd.
    bool Dispatch() override {
        if (!Process()) return false;
        // What came back is rejoined outside the callbacks, which must not make calls of their own;
        // what it said meanwhile is read with it.
        while (m_back) {
            m_back = false;
            if (!Rejoin() || !Process()) return false;
        }
        return true;
    }
    FocusedProgram Current() const override { return m_current; }

protected:
    BusFocusSource(sd_bus* bus, FocusChanged changed) : m_bus(bus), m_changed(std::move(changed)) {}
    // What the desktop said while the start's calls were on their way waits in sd-bus's queue,
    // where the watched fd no longer shows it: it is read here, as part of the start, unreported.
    bool FinishStart() {
        m_starting = true;
        const bool read = Process();
        m_starting = false;
        return read && !m_back;
    }
    // Takes `now` as the focus; tells the owner only when it moved, and never during the start.
    void Take(FocusedProgram now) {
        if (now == m_current) return;
        m_current = std::move(now);
        if (!m_starting && m_changed) m_changed(m_current);
    }
    // Follows who owns the desktop's `name`, owned by `owner` now. When the owner leaves (the desktop
    // restarts, the extension is turned off) the focus is reported empty at once, since nothing
    // reports it any more; when a new owner comes, Dispatch calls Rejoin.
    bool WatchDesktop(const char* name, std::string owner) {
        m_desktopOwner = std::move(owner);
        return WatchBusName(m_bus, &m_ownerWatch, name, DesktopOwnerChanged, this);
    }
    // Does again toward the desktop's new owner (m_desktopOwner) what the start did toward the old
    // one, and takes the focus it reports; false when it refuses.
    virtual bool Rejoin() = 0;

    sd_bus* m_bus;
    sd_bus_slot* m_ownerWatch = nullptr;
    std::string m_desktopOwner; // the desktop's side's unique name; empty while it is away
    FocusedProgram m_current;   // what the desktop said last; a start may set it without telling

private:
    bool Process() {
        int r = 0;
        while ((r = sd_bus_process(m_bus, nullptr)) > 0) {
        }
        return r >= 0;
    }
    static int DesktopOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* self = static_cast<BusFocusSource*>(userdata);
        const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
        if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0 || !newOwner) return 0;
        // The signal of an arrival the start already saw.
        if (self->m_desktopOwner == newOwner) return 0;
        self->m_desktopOwner = newOwner;
        self->Take({});
        self->m_back = !self->m_desktopOwner.empty();
        return 0;
    }

    FocusChanged m_changed;
    bool m_starting = false;
    bool m_back = false; // the desktop has a new owner that Dispatch has not rejoined yet
};
