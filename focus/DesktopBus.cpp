// Bus name lookups and pid resolution for the D-Bus focus sources.
#include "focus/DesktopBus.h"

#include <climits>
#include <unistd.h>

// Asks the bus daemon through GetNameOwner; any failure of the call, including a name that has no
// owner, yields empty text.
std::string BusNameOwner(sd_bus* bus, const char* name) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::string owner;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", &error, &reply, "s", name) >= 0) {
        const char* unique = nullptr;
        if (sd_bus_message_read(reply, "s", &unique) > 0 && unique) owner = unique;
    }
    // Both cleanups accept a null reply and an unset error, so they run on every path.
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return owner;
}

bool WatchBusName(sd_bus* bus, sd_bus_slot** slot, const char* name, sd_bus_message_handler_t changed,
                  void* userdata) {
    // The arg0 condition limits NameOwnerChanged signals to this one name, each carrying the name,
    // its old owner and its new owner.
    const std::string rule = std::string("type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/"
                                         "DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                         "arg0='") +
                             name + "'";
    return sd_bus_add_match(bus, slot, rule.c_str(), changed, userdata) >= 0;
}

pid_t ParsePid(const std::string& text) {
    // The length check keeps the value at most 9,999,999,999, so the long long cannot overflow;
    // "4294967296" passes it, exceeds INT_MAX and gives 0.
    if (text.empty() || text.size() > 10) return 0;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value > INT_MAX ? 0 : static_cast<pid_t>(value);
}
