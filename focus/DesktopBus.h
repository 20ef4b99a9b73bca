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

// What the D-Bus sources share whatever the desktop: the connection, the focus seen last, and the
// reading of what is queued. The derived source drops its slots and then closes m_bus.
class BusFocusSource : public IFocusSource {
public:
    int Fd() const override { return sd_bus_get_fd(m_bus); }
    bool Dispatch() override {
        int r = 0;
        while ((r = sd_bus_process(m_bus, nullptr)) > 0) {
        }
        return r >= 0 && !m_gone;
    }
    FocusedProgram Current() const override { return m_current; }

protected:
    BusFocusSource(sd_bus* bus, FocusChanged changed) : m_bus(bus), m_changed(std::move(changed)) {}
    // What the desktop said while the start's calls were on their way waits in sd-bus's queue,
    // where the watched fd no longer shows it: it is read here, as part of the start, unreported.
    bool FinishStart() {
        m_starting = true;
        while (sd_bus_process(m_bus, nullptr) > 0) {
        }
        m_starting = false;
        return !m_gone;
    }
    // Takes `now` as the focus; tells the owner only when it moved, and never during the start.
    void Take(FocusedProgram now) {
        if (now == m_current) return;
        m_current = std::move(now);
        if (!m_starting && m_changed) m_changed(m_current);
    }

    sd_bus* m_bus;
    bool m_gone = false;      // the desktop's side went away: the owner opens the source anew
    FocusedProgram m_current; // what the desktop said last; a start may set it without telling

private:
    FocusChanged m_changed;
    bool m_starting = false;
};
