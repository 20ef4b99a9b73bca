// A keyboard node made of two pipes: the test writes the "device" events into one and reads
// what the filter passed through from the other; held keys and grabs are scripted.
#pragma once

#include "keys/HidUsbFilter.h"
#include "keys/IKeyboardNode.h"
#include "keys/IKeyboardNodeSource.h"

#include "EventPipe.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <utility>

struct NodeScript {
    std::mutex lock;
    KeyBits held;
    int queries = 0;
    std::vector<bool> grabs;
    bool unplugged = false; // reads fail with ENODEV, as on a removed evdev node
    int reads = 0;
    std::vector<input_event> deviceWrites; // what the filter handed to the device (LED states)
    bool closed = false;                   // the filter let go of the node and its clone

    template <class Predicate> bool WaitFor(Predicate predicate) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (predicate()) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

class FakeKeyboardNode final : public IKeyboardNode {
public:
    // `feedbackFd` stands for the clone's read side, where the desktop's LED states arrive.
    FakeKeyboardNode(int eventFd, int outputFd, std::shared_ptr<NodeScript> script, int feedbackFd = -1,
                     std::string name = "fake")
        : m_eventFd(eventFd), m_outputFd(outputFd), m_feedbackFd(feedbackFd), m_name(std::move(name)),
          m_script(std::move(script)) {}
    ~FakeKeyboardNode() override {
        std::lock_guard<std::mutex> guard(m_script->lock);
        m_script->closed = true;
    }
    int EventFd() const override { return m_eventFd; }
    int OutputFd() const override { return m_outputFd; }
    int FeedbackFd() const override { return m_feedbackFd; }
    bool WriteToDevice(const input_event* events, std::size_t count) override {
        std::lock_guard<std::mutex> guard(m_script->lock);
        m_script->deviceWrites.insert(m_script->deviceWrites.end(), events, events + count);
        return true;
    }
    ssize_t ReadEvents(void* buffer, std::size_t size) override {
        {
            std::lock_guard<std::mutex> guard(m_script->lock);
            ++m_script->reads;
            if (m_script->unplugged) {
                errno = ENODEV;
                return -1;
            }
        }
        return ::read(m_eventFd, buffer, size);
    }
    bool QueryHeldKeys(KeyBits& held) override {
        std::lock_guard<std::mutex> guard(m_script->lock);
        ++m_script->queries;
        held = m_script->held;
        return true;
    }
    bool SetGrab(bool grab) override {
        std::lock_guard<std::mutex> guard(m_script->lock);
        m_script->grabs.push_back(grab);
        return true;
    }
    std::string Name() const override { return m_name; }

private:
    int m_eventFd;
    int m_outputFd;
    int m_feedbackFd;
    std::string m_name;
    std::shared_ptr<NodeScript> m_script;
};

// Collects what the filter reports for withheld keys.
class KeyLog final : public HidUsbFilter::IMonitorProxy {
public:
    int OnKey(uint8_t, uint16_t keyCode, bool pressed) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_keys.emplace_back(keyCode, pressed);
        m_changed.notify_all();
        return 0;
    }
    std::vector<std::pair<int, bool>> WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(2), [&] { return m_keys.size() >= count; });
        return m_keys;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<int, bool>> m_keys;
};

// Node arrivals and removals handed to the filter as udev would: readable when changes wait.
class FakeNodeSource final : public IKeyboardNodeSource {
public:
    FakeNodeSource() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~FakeNodeSource() override { ::close(m_fd); }
    int Fd() const override { return m_fd; }
    Changes ReadChanges() override {
        uint64_t count = 0;
        ssize_t ignored = ::read(m_fd, &count, sizeof count);
        (void)ignored;
        std::lock_guard<std::mutex> guard(m_lock);
        return std::move(m_changes);
    }
    void Add(std::unique_ptr<IKeyboardNode> node) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_changes.added.push_back(std::move(node));
        Signal();
    }
    void Remove(const std::string& name) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_changes.removed.push_back(name);
        Signal();
    }

private:
    void Signal() {
        uint64_t one = 1;
        ssize_t ignored = ::write(m_fd, &one, sizeof one);
        (void)ignored;
    }
    int m_fd;
    std::mutex m_lock;
    Changes m_changes;
};
