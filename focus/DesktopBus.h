// What the D-Bus focus sources (KWin, GNOME Shell) share: who owns a name, and a pid's program.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <systemd/sd-bus.h>

// How long a setup call to the desktop may take before the source gives up on it.
inline constexpr uint64_t kDesktopCallTimeoutUsec = 5'000'000;

// The unique name owning `name` on the bus, empty when nobody does.
std::string BusNameOwner(sd_bus* bus, const char* name);
// Calls `changed(newOwner)` whenever the owner of `name` changes; false when the match failed.
bool WatchBusName(sd_bus* bus, sd_bus_slot** slot, const char* name, sd_bus_message_handler_t changed,
                  void* userdata);
// A decimal pid as text; 0 for anything else (signs, spaces, overflow).
pid_t ParsePid(const std::string& text);
