// libudev hidraw monitor.
#include "link/UdevDeviceMonitor.h"

#include <libudev.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "link/InterfaceName.h"

UdevDeviceMonitor::~UdevDeviceMonitor() {
    // The monitor is released before the udev context it was created from.
    if (m_monitor) udev_monitor_unref(m_monitor);
    if (m_udev) udev_unref(m_udev);
}

bool UdevDeviceMonitor::Start() {
    // With a monitor already running, Start does nothing and succeeds again.
    if (m_monitor) return true;
    m_udev = udev_new();
    if (!m_udev) return false;
    // Without a udev daemon (containers, small systems) nothing arrives on its channel; the kernel's
    // own uevents then say the same, only before any rules have run.
    const bool daemon = ::access("/run/udev/control", F_OK) == 0;
    m_monitor = udev_monitor_new_from_netlink(m_udev, daemon ? "udev" : "kernel");
    // The filter limits events to hidraw nodes; if any step fails the partly made monitor is
    // released and set to null, so Fd returns -1 and ReadEvents returns nothing.
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        if (m_monitor) udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        return false;
    }
    // The scan runs after receiving is enabled, so a node added during the scan still produces an
    // event; nodes present now get names so their later removal can be reported.
    RememberExisting();
    return true;
}

int UdevDeviceMonitor::Fd() const {
    return m_monitor ? udev_monitor_get_fd(m_monitor) : -1;
}

std::string UdevDeviceMonitor::NameOf(udev_device* device) {
    const char* node = udev_device_get_devnode(device);
    // The parent returned by libudev belongs to the child device and is not unreferenced here.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
    const char* hidId = hid ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
    unsigned bus = 0, vendor = 0, product = 0;
    // HID_ID holds three hex fields, for example "0003:00001234:00005678" giving bus 3, vendor
    // 0x1234 and product 0x5678; fewer fields, or no device node, yield an empty name that the
    // callers skip.
    if (!node || !hidId || std::sscanf(hidId, "%x:%x:%x", &bus, &vendor, &product) != 3) return {};
    // Stays -1 when the node has no USB interface ancestor, as on Bluetooth; bInterfaceNumber is
    // read from sysfs as hex text.
    int interfaceNumber = -1;
    if (udev_device* usbInterface =
            udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_interface"))
        if (const char* number = udev_device_get_sysattr_value(usbInterface, "bInterfaceNumber"))
            interfaceNumber = static_cast<int>(std::strtol(number, nullptr, 16));
    // A hidraw node is always the HID interface itself, a Bluetooth LE keyboard's (through uhid)
    // included: the GATT service that the rescan must skip never appears here.
    return MakeInterfaceName(static_cast<uint16_t>(vendor), static_cast<uint16_t>(product), interfaceNumber,
                             node, false);
}

void UdevDeviceMonitor::RememberExisting() {
    udev_enumerate* e = udev_enumerate_new(m_udev);
    if (!e) return;
    udev_enumerate_add_match_subsystem(e, "hidraw");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
        udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        if (!device) continue;
        const std::string name = NameOf(device);
        // Only nodes that got a name are remembered, keyed by device node path.
        if (const char* node = udev_device_get_devnode(device); node && !name.empty()) m_names[node] = name;
        udev_device_unref(device);
    }
    udev_enumerate_unref(e);
}

std::vector<DeviceEvent> UdevDeviceMonitor::ReadEvents() {
    std::vector<DeviceEvent> events;
    if (!m_monitor) return events;
    // Every queued device is read in one call; the loop ends when the monitor returns no more
    // devices.
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        if (action && node) {
            if (std::strcmp(action, "add") == 0) {
                std::string name = NameOf(device);
                if (!name.empty()) {
                    // The name is stored before the event is queued so a later removal of the same
                    // node can report it; actions other than add and remove are dropped.
                    m_names[node] = name;
                    events.push_back({kDeviceArrival, kBroadcastDeviceInterface, std::move(name)});
                }
            } else if (std::strcmp(action, "remove") == 0) {
                const auto it = m_names.find(node);
                // A removal for a node never named, such as one without HID_ID, produces no event.
                if (it != m_names.end()) {
                    events.push_back({kDeviceRemoveComplete, kBroadcastDeviceInterface, it->second});
                    m_names.erase(it);
                }
            }
        }
        udev_device_unref(device);
    }
    return events;
}
