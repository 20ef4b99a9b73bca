// The keyboard emulator as a kernel HID device: a /dev/uhid device with the keyboard's ids and
// collections whose feature and output requests the emulator answers. hidraw, hid-input and evdev
// then see it as they see the real keyboard.
#pragma once

#include "sim/KeyboardEmulator.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class UhidKeyboard {
public:
    static constexpr uint8_t kKeyboardReportId = 1;
    static constexpr uint8_t kConsumerReportId = 3;

    // Plugs `emulator` in connection mode `mode`; Create makes the kernel device.
    UhidKeyboard(KeyboardEmulator& emulator, ConnectionModeCode mode);
    ~UhidKeyboard();
    UhidKeyboard(const UhidKeyboard&) = delete;
    UhidKeyboard& operator=(const UhidKeyboard&) = delete;

    // Opens /dev/uhid and creates the device; false with `error` set when the kernel refuses.
    bool Create(std::string& error);
    // UHID_DESTROY: the hidraw and input nodes go away as on an unplug; the emulator is unplugged too.
    void Destroy();
    bool IsCreated() const { return m_fd >= 0; }

    // Sends the keyboard input report: modifier bits and up to six usages, as the firmware does.
    bool SendKeys(uint8_t modifiers, const std::vector<uint8_t>& usages);
    // Sends the consumer-control input report holding `usage` (0: released).
    bool SendConsumer(uint16_t usage);

    // LED bytes of every keyboard output report the kernel sent (bit 0 Num Lock, 1 Caps Lock, 2 Scroll Lock).
    std::vector<uint8_t> LedReports() const;
    // The report descriptor handed to the kernel.
    static std::vector<uint8_t> ReportDescriptor();

private:
    void Serve();
    void Answer(const struct uhid_event& request);
    bool WriteEvent(const struct uhid_event& event);

    KeyboardEmulator& m_emulator;
    ConnectionModeCode m_mode;
    std::unique_ptr<HidBackend> m_backend;
    std::unique_ptr<HidDevice> m_vendor; // the collection that answers the command protocol
    HidDeviceInfo m_identity;
    int m_fd = -1;
    int m_stopFd = -1;
    std::thread m_thread;
    std::mutex m_writeLock; // input reports and replies share the descriptor
    mutable std::mutex m_ledLock;
    std::vector<uint8_t> m_leds;
};
