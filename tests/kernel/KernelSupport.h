// Helpers of the tests that run against a real kernel: the uhid keyboard, its nodes found through
// sysfs (no udev daemon needed), and an evdev reader with time-outs.
#pragma once

#include "sim/KeyboardEmulator.h"
#include "sim/UhidKeyboard.h"

#include <linux/input.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kernel {

inline constexpr ConnectionModeCode kModeBluetooth =
    ConnectionModeCode::Bluetooth; // uhid has no USB interface numbers; Bluetooth needs none
inline constexpr uint16_t kVendorId = 0x2F5A;
inline constexpr uint16_t kProductId = 0x7103;

inline std::string ReadLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The /dev/input/event* nodes whose input device satisfies `match(inputSysfsDir)`.
template <class Match> std::vector<std::string> EventNodes(Match match) {
    std::vector<std::string> nodes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("event", 0) != 0) continue;
        if (match(entry.path() / "device")) nodes.push_back("/dev/input/" + name);
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

// Event nodes of the keyboard with these ids that send keys (the clones are told apart by name).
inline std::vector<std::string> KeyboardNodes(uint16_t vendor = kVendorId, uint16_t product = kProductId) {
    return EventNodes([&](const std::filesystem::path& input) {
        return std::stoi("0" + ReadLine(input / "id/vendor"), nullptr, 16) == vendor &&
               std::stoi("0" + ReadLine(input / "id/product"), nullptr, 16) == product &&
               ReadLine(input / "name").find("(Molvane)") == std::string::npos &&
               ReadLine(input / "capabilities/key") != "0";
    });
}

// Event nodes whose device name contains `part`.
inline std::vector<std::string> NodesNamed(const std::string& part) {
    return EventNodes([&](const std::filesystem::path& input) {
        return ReadLine(input / "name").find(part) != std::string::npos;
    });
}

// Waits until `probe` yields a non-empty result and the device node exists, up to `limit`.
template <class Probe>
auto WaitFor(Probe probe, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto result = probe();
        bool ready = !result.empty();
        for (const auto& node : result)
            ready = ready && ::access(node.c_str(), R_OK) == 0;
        if (ready || std::chrono::steady_clock::now() > end) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The node of the keyboard's keyboard collection (the one with KEY_A).
inline std::string MainKeyboardNode() {
    auto nodes = WaitFor([] { return KeyboardNodes(); });
    for (const std::string& node : nodes) {
        const std::string event = std::filesystem::path(node).filename().string();
        const std::string name = ReadLine("/sys/class/input/" + event + "/device/name");
        if (name.find("Consumer") == std::string::npos) return node;
    }
    return nodes.empty() ? std::string() : nodes.front();
}

// The /dev/hidraw* nodes of the keyboard with these ids.
inline std::vector<std::string> HidrawNodes(uint16_t vendor = kVendorId, uint16_t product = kProductId) {
    char id[32];
    std::snprintf(id, sizeof id, "%08X:%08X", vendor, product);
    std::vector<std::string> nodes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/hidraw", ec)) {
        std::ifstream uevent(entry.path() / "device/uevent");
        for (std::string line; std::getline(uevent, line);)
            if (line.rfind("HID_ID=", 0) == 0 && line.find(id) != std::string::npos)
                nodes.push_back("/dev/" + entry.path().filename().string());
    }
    return nodes;
}

// Creates the uhid keyboard and waits until the kernel has made its hidraw and input nodes.
inline ::testing::AssertionResult Connect(UhidKeyboard& keyboard) {
    std::string error;
    if (!keyboard.Create(error)) return ::testing::AssertionFailure() << error;
    if (WaitFor([] { return HidrawNodes(); }).empty())
        return ::testing::AssertionFailure() << "no hidraw node appeared";
    if (MainKeyboardNode().empty()) return ::testing::AssertionFailure() << "hid-generic made no input node";
    return ::testing::AssertionSuccess();
}

// An open evdev node read with time-outs.
class EvdevReader {
public:
    explicit EvdevReader(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~EvdevReader() {
        if (m_fd >= 0) ::close(m_fd);
    }
    EvdevReader(const EvdevReader&) = delete;
    EvdevReader& operator=(const EvdevReader&) = delete;
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Events up to and including the next SYN_REPORT; empty after `limit` without one.
    std::vector<input_event> NextReport(std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
        std::vector<input_event> report;
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            input_event event;
            ssize_t got = ::read(m_fd, &event, sizeof event);
            if (got == static_cast<ssize_t>(sizeof event)) {
                report.push_back(event);
                if (event.type == EV_SYN && event.code == SYN_REPORT) return report;
                continue;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd fd{m_fd, POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

    // The key events (code, value) of the next report that has any besides auto-repeats.
    std::vector<std::pair<int, int>>
    NextKeys(std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
        for (;;) {
            auto report = NextReport(limit);
            std::vector<std::pair<int, int>> keys;
            for (const input_event& e : report)
                if (e.type == EV_KEY && e.value != 2) keys.emplace_back(e.code, e.value);
            if (report.empty() || !keys.empty()) return keys;
        }
    }

    // Key events (code, value) of everything that arrives within `quiet` of the previous event, for
    // at most `total` (a held key's auto-repeat never goes quiet).
    std::vector<std::pair<int, int>>
    KeysUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                   std::chrono::milliseconds total = std::chrono::milliseconds(3000)) {
        std::vector<std::pair<int, int>> keys;
        const auto end = std::chrono::steady_clock::now() + total;
        while (std::chrono::steady_clock::now() < end) {
            auto report = NextReport(quiet);
            if (report.empty()) break;
            for (const input_event& e : report)
                if (e.type == EV_KEY) keys.emplace_back(e.code, e.value);
        }
        return keys;
    }

    // Drops whatever is queued.
    void Drain() {
        input_event events[64];
        while (::read(m_fd, events, sizeof events) > 0) {
        }
    }

private:
    int m_fd;
};

// Key events (code, value) of a report, repeats left out.
inline std::vector<std::pair<int, int>> KeysOf(const std::vector<input_event>& report) {
    std::vector<std::pair<int, int>> keys;
    for (const input_event& e : report)
        if (e.type == EV_KEY && e.value != 2) keys.emplace_back(e.code, e.value);
    return keys;
}

using KeyList = std::vector<std::pair<int, int>>;

} // namespace kernel
