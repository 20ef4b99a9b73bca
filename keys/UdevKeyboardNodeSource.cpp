// A node that cannot be opened is skipped with a line on standard error: the rest of the keyboard
// still works, and the next arrival is tried afresh.
#include "keys/UdevKeyboardNodeSource.h"

#include "keys/EvdevNode.h"

#include <libudev.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

UdevKeyboardNodeSource::UdevKeyboardNodeSource(InputNodeFinder::Ids ids) : m_ids(std::move(ids)) {}

UdevKeyboardNodeSource::~UdevKeyboardNodeSource() {
    if (m_monitor) udev_monitor_unref(m_monitor);
    if (m_udev) udev_unref(m_udev);
}

bool UdevKeyboardNodeSource::Start() {
    if (m_monitor) return true;
    m_udev = udev_new();
    if (!m_udev) return false;
    // The daemon's events come after its rules gave the user access; without a daemon the kernel's
    // own uevents are all there is.
    const bool daemon = ::access("/run/udev/control", F_OK) == 0;
    m_monitor = udev_monitor_new_from_netlink(m_udev, daemon ? "udev" : "kernel");
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "input", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        if (m_monitor) udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        return false;
    }
    return true;
}

int UdevKeyboardNodeSource::Fd() const {
    return m_monitor ? udev_monitor_get_fd(m_monitor) : -1;
}

IKeyboardNodeSource::Changes UdevKeyboardNodeSource::ReadChanges() {
    Changes changes;
    if (!m_monitor) return changes;
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        if (action && node && std::strcmp(action, "remove") == 0) {
            // sysfs is gone by now; the filter knows its own nodes by name.
            changes.removed.emplace_back(node);
        } else if (action && node && std::strcmp(action, "add") == 0 &&
                   InputNodeFinder::Matches(device, m_ids, false)) {
            std::string error;
            if (auto opened = EvdevNode::Open(node, error))
                changes.added.push_back(std::move(opened));
            else
                std::fprintf(stderr, "Molvane: %s\n", error.c_str());
        }
        udev_device_unref(device);
    }
    return changes;
}
