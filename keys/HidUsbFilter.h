// The key filter: grabs the keyboard's input nodes, passes every key that is not withheld
// through unchanged to the node's uinput clone, and reports withheld keys to its proxies.
#pragma once

#include "keys/IKeyboardNode.h"
#include "keys/IKeyboardNodeSource.h"
#include "keys/InputEventBatch.h"

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class HidUsbFilter {
public:
    static constexpr int kMaxKeys = 256;

    // Receives presses and releases of withheld keys as layout key codes (HID usages).
    class IMonitorProxy {
    public:
        virtual ~IMonitorProxy() = default;
        // `unused` carries nothing; a non-zero result stops delivery to later proxies.
        virtual int OnKey(uint8_t unused, uint16_t keyCode, bool pressed) = 0;
    };

    // Forwards OnKey to a member function of `T`.
    template <class T> class MonitorProxy final : public IMonitorProxy {
    public:
        using Method = int (T::*)(int keyCode, bool pressed);
        MonitorProxy(T* target, Method method) : m_target(target), m_method(method) {}
        int OnKey(uint8_t, uint16_t keyCode, bool pressed) override {
            return (m_target->*m_method)(keyCode, pressed);
        }
        bool Matches(T* target, Method method) const { return m_target == target && m_method == method; }

    private:
        T* m_target;
        Method m_method;
    };

    // While set, every key of the grabbed nodes (repeats included, as evdev codes and values
    // 0 released, 1 pressed, 2 repeated) goes here and nothing reaches other programs.
    class IRecordingSink {
    public:
        virtual ~IRecordingSink() = default;
        virtual void OnRecordedKey(int evdevCode, int value) = 0;
    };

    HidUsbFilter();
    ~HidUsbFilter();
    HidUsbFilter(const HidUsbFilter&) = delete;
    HidUsbFilter& operator=(const HidUsbFilter&) = delete;

    // Registers `method` of `target` unless that pair is registered already; false then.
    template <class T> bool RegisterMonitor(T* target, typename MonitorProxy<T>::Method method) {
        std::lock_guard<std::mutex> guard(m_proxyLock);
        for (const auto& proxy : m_proxies)
            if (auto* same = dynamic_cast<MonitorProxy<T>*>(proxy.get());
                same && same->Matches(target, method))
                return false;
        m_proxies.push_back(std::make_unique<MonitorProxy<T>>(target, method));
        return true;
    }
    void AddProxy(std::unique_ptr<IMonitorProxy> proxy);
    int ProxyCount() const;

    // Replaces the withheld keys as a whole; only the first 256 codes count. Returns how many were taken.
    // `alongside` (the proxies' own mapping change) runs under the same lock as the table change and
    // as each press's decision and report: a press is handled wholly under the old table and mapping or
    // wholly under the new ones, never withheld by one and unknown to the other. It must not call back
    // into the filter.
    int SetKeyTable(const std::vector<uint16_t>& keyCodes, const std::function<void()>& alongside = nullptr);
    bool IsWithheld(int keyCode) const;
    // Routes every key to `sink` (null: back to the key table). Takes effect for the next event.
    void SetRecordingSink(IRecordingSink* sink);

    // Holding both Shift keys and Esc this long lets go of the keyboard, whatever the table says.
    static constexpr std::chrono::milliseconds kPanicHold{1000};
    // Called on the event thread once the panic combination has released everything and given the
    // keyboard back (the playback stops its macros there). Set it before Start.
    void SetPanicHandler(std::function<void()> handler);
    bool Panicked() const { return m_panicked.load(); }

    // Each node gets a number of its own when it is added (never 0, never reused while running).
    // Inside a proxy's OnKey: the number of the node the key came from; 0 elsewhere.
    std::uint64_t ReportingSource() const { return m_reportingSource; }
    // Called on the event thread after a node went away (unplugged, or reading failed) and its keys
    // were released, with the node's number. Set it before Start.
    void SetSourceGoneHandler(std::function<void(std::uint64_t source)> handler);

    // Starts the event thread on `nodes`. Each node is grabbed once it reports no key held. With a
    // `source`, nodes that appear later are taken the same way and those that go are dropped.
    bool Start(std::vector<std::unique_ptr<IKeyboardNode>> nodes,
               std::unique_ptr<IKeyboardNodeSource> source = nullptr);
    // Stops the thread, releases every key it holds down, gives back the grabs and closes the nodes.
    // Never call it from a proxy or the recording sink.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }
    // How many of the nodes are grabbed right now (a grab waits for a moment with no key held).
    int GrabbedCount() const { return m_grabbedCount.load(); }
    // Names (device paths) of the nodes filtered now.
    std::vector<std::string> NodeNames() const;

private:
    struct NodeState {
        std::unique_ptr<IKeyboardNode> node;
        std::uint64_t serial = 0;
        bool grabbed = false;
        bool removed = false;
        KeyBits down;             // what the device holds, whatever route each key took
        KeyBits forwarded;        // pressed through the clone, the pending report included
        KeyBits forwardedWritten; // pressed through the clone by reports already written
        KeyBits withheld;         // reported pressed to the proxies
        KeyBits recorded;         // reported pressed to the recording sink
        InputEventBatch pending;  // pass-through events of the current report
        InputEventBatch feedback; // LED states set on the clone, for the device
    };

    void Run();
    void AddNode(std::unique_ptr<IKeyboardNode> node);
    void FollowSource();
    void PassFeedback(NodeState& state);
    // The time left until the panic combination fires; negative while it is not held.
    std::chrono::milliseconds PanicTimeLeft();
    void Panic();
    void CountGrabs();
    void PublishNames();
    // False once the node is gone.
    bool TryGrab(NodeState& state);
    // False once the node is gone (ENODEV, end of file or another hard error).
    bool ReadEvents(NodeState& state);
    void Remove(NodeState& state);
    // False once the node is gone.
    bool Drain(NodeState& state);
    void HandleEvent(NodeState& state, const input_event& event);
    void HandleKey(NodeState& state, const input_event& event);
    void FlushPending(NodeState& state, const input_event* report);
    void Resync(NodeState& state);
    void ReleaseHeld(NodeState& state);
    // True when a node other than `state` holds the withheld key `code` (evdev): the proxies see one
    // press when the first source presses a key and one release when the last lets go.
    bool HeldElsewhere(const NodeState& state, int code) const;
    void Report(int keyCode, bool pressed);
    bool Record(int evdevCode, int value);

    mutable std::mutex m_proxyLock; // guards the proxy list and the recording sink
    std::vector<std::unique_ptr<IMonitorProxy>> m_proxies;
    IRecordingSink* m_recordingSink = nullptr;

    // Taken before m_proxyLock where both are held.
    mutable std::mutex m_tableLock;
    std::bitset<kMaxKeys> m_table;

    std::vector<NodeState> m_nodes; // owned by the event thread while it runs
    std::unique_ptr<IKeyboardNodeSource> m_source;
    mutable std::mutex m_namesLock;
    std::vector<std::string> m_names; // of the live nodes, for other threads
    std::atomic<int> m_grabbedCount{0};
    std::function<void()> m_panicHandler;
    std::function<void(std::uint64_t)> m_sourceGoneHandler;
    std::uint64_t m_nextSerial = 0;
    std::uint64_t m_reportingSource = 0; // event thread only
    std::atomic<bool> m_panicked{false};
    std::optional<std::chrono::steady_clock::time_point> m_panicSince;
    int m_stopFd = -1;
    std::thread m_thread;
};
