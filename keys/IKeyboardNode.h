// One keyboard input node as the key filter sees it: events to read, a clone to write the
// passed-through events to, the kernel's view of held keys, and the exclusive grab.
#pragma once

#include <linux/input.h>

#include <bitset>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <unistd.h>

// Key state indexed by evdev code (KEY_MAX + 1 codes).
using KeyBits = std::bitset<0x300>;

class IKeyboardNode {
public:
    virtual ~IKeyboardNode() = default;
    // Non-blocking descriptor delivering struct input_event.
    virtual int EventFd() const = 0;
    // Reads queued events from EventFd; like read(2), a removed device answers -1 with ENODEV.
    virtual ssize_t ReadEvents(void* buffer, std::size_t size) { return ::read(EventFd(), buffer, size); }
    // Descriptor of the node's uinput clone, where events that are not withheld go.
    virtual int OutputFd() const = 0;
    // Descriptor on which the clone delivers what programs set on it (LED states); -1 for none.
    virtual int FeedbackFd() const { return OutputFd(); }
    // Hands `count` events (LED states and their SYN_REPORT) to the device itself.
    virtual bool WriteToDevice(const input_event* events, std::size_t count) {
        const std::size_t size = count * sizeof(input_event);
        return ::write(EventFd(), events, size) == static_cast<ssize_t>(size);
    }
    // The keys the device reports held right now (EVIOCGKEY); false when it cannot say.
    virtual bool QueryHeldKeys(KeyBits& held) = 0;
    // Takes (true) or gives back (false) the exclusive grab (EVIOCGRAB).
    virtual bool SetGrab(bool grab) = 0;
    virtual std::string Name() const = 0;
};
