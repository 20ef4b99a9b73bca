// Thin layer over libevdev-uinput; the only code that creates kernel input devices.
#include "keys/UinputDevice.h"

#include "keys/KeyCodeTranslation.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>

#include <cstring>

// The MANAGED mode makes libevdev open /dev/uinput itself and keep that descriptor with the
// device. A nonzero result is a negative errno value, so strerror(-rc) gives the reason. Callers
// free the description themselves, after success and after failure alike.
std::unique_ptr<UinputDevice> UinputDevice::Create(libevdev* description, std::string& error) {
    libevdev_uinput* device = nullptr;
    int rc = libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &device);
    if (rc != 0) {
        error = std::string("cannot create a device through /dev/uinput: ") + std::strerror(-rc);
        return nullptr;
    }
    return std::unique_ptr<UinputDevice>(new UinputDevice(device));
}

// The description is built from nothing. Every keyboard usage 0–255 and every consumer usage below
// 0x400 that the translation maps to a nonzero evdev code is enabled. This way any key a report
// can set has a code the kernel will accept from this device.
std::unique_ptr<UinputDevice> UinputDevice::CreateVirtual(std::string& error) {
    libevdev* description = libevdev_new();
    if (description == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    libevdev_set_name(description, "Molvane virtual keyboard");
    libevdev_set_id_bustype(description, BUS_VIRTUAL);
    libevdev_set_id_vendor(description, kVendorId);
    libevdev_set_id_product(description, kProductId);
    libevdev_enable_event_type(description, EV_KEY);
    for (int usage = 0; usage < 256; ++usage)
        if (int code = HidUsageToEvdev(usage))
            libevdev_enable_event_code(description, EV_KEY, static_cast<unsigned>(code), nullptr);
    for (int usage = 0; usage < 0x400; ++usage)
        if (int code = ConsumerUsageToEvdev(usage))
            libevdev_enable_event_code(description, EV_KEY, static_cast<unsigned>(code), nullptr);
    // Report bits 0 to 4 are the five buttons that SetMouseBit in VHidev can set.
    for (int bit = 0; bit < 5; ++bit)
        libevdev_enable_event_code(description, EV_KEY, static_cast<unsigned>(MouseReportBitToEvdev(bit)),
                                   nullptr);
    // Relative axes make desktops treat the buttons as a pointer's; they are never moved.
    libevdev_enable_event_type(description, EV_REL);
    libevdev_enable_event_code(description, EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(description, EV_REL, REL_Y, nullptr);
    // The description is freed whether or not Create succeeded.
    auto device = Create(description, error);
    libevdev_free(description);
    return device;
}

// The source node's name, ids and capabilities are read into a description. A nonzero result is a
// negative errno value, as in Create.
std::unique_ptr<UinputDevice> UinputDevice::CreateClone(int sourceFd, std::string& error) {
    libevdev* description = nullptr;
    int rc = libevdev_new_from_fd(sourceFd, &description);
    if (rc != 0) {
        error = std::string("cannot read the keyboard's capabilities: ") + std::strerror(-rc);
        return nullptr;
    }
    std::string name = std::string(libevdev_get_name(description)) + kCloneSuffix;
    libevdev_set_name(description, name.c_str());
    // The keyboard's own repeats are passed through; a second, kernel-made repeat would double them.
    libevdev_disable_event_type(description, EV_REP);
    auto device = Create(description, error);
    libevdev_free(description);
    return device;
}

// Only Create builds an instance, and only after the library returned a device, so m_device is
// never null in the methods below.
UinputDevice::UinputDevice(libevdev_uinput* device) : m_device(device) {}

UinputDevice::~UinputDevice() {
    if (m_device != nullptr) libevdev_uinput_destroy(m_device);
}

int UinputDevice::Fd() const {
    return libevdev_uinput_get_fd(m_device);
}

// When libevdev cannot name the node, this returns an empty string rather than a null pointer.
std::string UinputDevice::DevNode() const {
    const char* node = libevdev_uinput_get_devnode(m_device);
    return node ? node : "";
}
