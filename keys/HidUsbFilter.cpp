// The event thread sleeps in poll() on the nodes and an eventfd; nothing wakes it but input
// or Stop. A key's release always goes where its press went, whatever the table says by then,
// so re-arming or recording never leaves a key pressed on one side and released on the other.
#include "keys/HidUsbFilter.h"

#include "keys/KeyCodeTranslation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

input_event MakeKeyEvent(int code, int value) {
    input_event event;
    std::memset(&event, 0, sizeof event);
    event.type = EV_KEY;
    event.code = static_cast<unsigned short>(code);
    event.value = value;
    return event;
}

} // namespace

HidUsbFilter::HidUsbFilter() = default;

HidUsbFilter::~HidUsbFilter() {
    Stop();
}

void HidUsbFilter::AddProxy(std::unique_ptr<IMonitorProxy> proxy) {
    std::lock_guard<std::mutex> guard(m_proxyLock);
    m_proxies.push_back(std::move(proxy));
}

int HidUsbFilter::ProxyCount() const {
    std::lock_guard<std::mutex> guard(m_proxyLock);
    return static_cast<int>(m_proxies.size());
}

int HidUsbFilter::SetKeyTable(const std::vector<uint16_t>& keyCodes, const std::function<void()>& alongside) {
    std::bitset<kMaxKeys> table;
    int taken = 0;
    for (uint16_t code : keyCodes) {
        if (taken == kMaxKeys) break;
        ++taken;
        if (code < kMaxKeys) table.set(code);
    }
    std::lock_guard<std::mutex> guard(m_tableLock);
    m_table = table;
    if (alongside) alongside();
    return taken;
}

bool HidUsbFilter::IsWithheld(int keyCode) const {
    if (keyCode <= 0 || keyCode >= kMaxKeys) return false;
    std::lock_guard<std::mutex> guard(m_tableLock);
    return m_table.test(static_cast<std::size_t>(keyCode));
}

void HidUsbFilter::SetRecordingSink(IRecordingSink* sink) {
    std::lock_guard<std::mutex> guard(m_proxyLock);
    m_recordingSink = sink;
}

void HidUsbFilter::SetPanicHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> guard(m_proxyLock);
    m_panicHandler = std::move(handler);
}

void HidUsbFilter::SetSourceGoneHandler(std::function<void(std::uint64_t)> handler) {
    std::lock_guard<std::mutex> guard(m_proxyLock);
    m_sourceGoneHandler = std::move(handler);
}

bool HidUsbFilter::Start(std::vector<std::unique_ptr<IKeyboardNode>> nodes,
                         std::unique_ptr<IKeyboardNodeSource> source) {
    Stop();
    m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopFd < 0) return false;
    m_nodes.clear();
    m_source = std::move(source);
    m_panicked = false;
    m_panicSince.reset();
    for (auto& node : nodes)
        AddNode(std::move(node));
    m_thread = std::thread([this] { Run(); });
    return true;
}

void HidUsbFilter::Stop() {
    if (m_thread.joinable()) {
        uint64_t one = 1;
        ssize_t ignored = ::write(m_stopFd, &one, sizeof one);
        (void)ignored;
        m_thread.join();
    }
    for (NodeState& state : m_nodes) {
        if (state.removed) continue;
        ReleaseHeld(state);
        if (state.grabbed) (void)state.node->SetGrab(false);
    }
    m_nodes.clear();
    m_source.reset();
    PublishNames();
    m_grabbedCount = 0;
    if (m_stopFd >= 0) ::close(m_stopFd);
    m_stopFd = -1;
}

std::vector<std::string> HidUsbFilter::NodeNames() const {
    std::lock_guard<std::mutex> guard(m_namesLock);
    return m_names;
}

void HidUsbFilter::PublishNames() {
    std::vector<std::string> names;
    for (const NodeState& state : m_nodes)
        if (!state.removed) names.push_back(state.node->Name());
    std::lock_guard<std::mutex> guard(m_namesLock);
    m_names = std::move(names);
}

void HidUsbFilter::AddNode(std::unique_ptr<IKeyboardNode> node) {
    if (!node) return;
    for (const NodeState& state : m_nodes)
        if (!state.removed && state.node->Name() == node->Name()) return; // already filtered
    NodeState state;
    state.node = std::move(node);
    state.serial = ++m_nextSerial;
    m_nodes.push_back(std::move(state));
}

void HidUsbFilter::CountGrabs() {
    int count = 0;
    for (const NodeState& state : m_nodes)
        count += state.grabbed && !state.removed ? 1 : 0;
    m_grabbedCount = count;
}

void HidUsbFilter::Run() {
    for (NodeState& state : m_nodes)
        if (!TryGrab(state)) Remove(state);
    std::vector<pollfd> fds;
    // The poll set and what other threads read change only when a node comes, goes or is grabbed;
    // rebuilding them on every key would only add to each key's way through.
    bool changed = true;
    for (;;) {
        if (changed) {
            // Removed nodes leave at once: their clones would linger as phantom keyboards.
            std::erase_if(m_nodes, [](const NodeState& state) { return state.removed; });
            PublishNames();
            CountGrabs();
            fds.assign({pollfd{m_stopFd, POLLIN, 0}, pollfd{m_source ? m_source->Fd() : -1, POLLIN, 0}});
            for (NodeState& state : m_nodes) {
                fds.push_back(pollfd{state.node->EventFd(), POLLIN, 0});
                fds.push_back(pollfd{state.grabbed ? state.node->FeedbackFd() : -1, POLLIN, 0});
            }
            changed = false;
        }
        const std::chrono::milliseconds left = PanicTimeLeft();
        int ready = ::poll(fds.data(), fds.size(), left.count() < 0 ? -1 : static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (fds[0].revents & POLLIN)) return;
        const std::size_t before = m_nodes.size();
        for (std::size_t i = 0; i < before; ++i) {
            NodeState& state = m_nodes[i];
            const short revents = fds[2 + 2 * i].revents;
            if (fds[3 + 2 * i].revents & POLLIN) PassFeedback(state);
            if (revents == 0) continue;
            const bool wasGrabbed = state.grabbed;
            bool alive = state.grabbed ? ReadEvents(state) : TryGrab(state);
            // A removed evdev node keeps reporting input and hang-up while read says ENODEV:
            // it must leave the poll set at once or the thread spins on it.
            if (!alive || (revents & (POLLHUP | POLLERR | POLLNVAL))) Remove(state);
            changed = changed || state.removed || state.grabbed != wasGrabbed;
        }
        if (fds[1].revents != 0) {
            FollowSource();
            changed = true;
        }
        if (PanicTimeLeft().count() == 0) {
            Panic();
            return;
        }
    }
}

void HidUsbFilter::FollowSource() {
    IKeyboardNodeSource::Changes changes = m_source->ReadChanges();
    for (const std::string& name : changes.removed)
        for (NodeState& state : m_nodes)
            if (!state.removed && state.node->Name() == name) Remove(state);
    for (auto& node : changes.added) {
        const std::size_t count = m_nodes.size();
        AddNode(std::move(node));
        // A new node is taken with the same rule: grabbed once nothing is held on it.
        if (m_nodes.size() > count && !TryGrab(m_nodes.back())) Remove(m_nodes.back());
    }
}

// The clone is the keyboard the desktop sees, so the desktop sets Caps Lock and the other lights
// there; the device itself only learns them from here. The kernel hands a uinput reader the LED
// events without a SYN_REPORT, so one read is written as one report.
void HidUsbFilter::PassFeedback(NodeState& state) {
    input_event events[64];
    const ssize_t got = ::read(state.node->FeedbackFd(), events, sizeof events);
    if (got <= 0) return;
    const std::size_t count = static_cast<std::size_t>(got) / sizeof(input_event);
    for (std::size_t i = 0; i < count; ++i)
        if (events[i].type == EV_LED || events[i].type == EV_SND)
            state.feedback.Add(events[i].type, events[i].code, events[i].value);
    if (state.feedback.Empty()) return;
    state.feedback.Add(EV_SYN, SYN_REPORT, 0);
    (void)state.node->WriteToDevice(state.feedback.Events().data(), state.feedback.Events().size());
    state.feedback.Clear();
}

std::chrono::milliseconds HidUsbFilter::PanicTimeLeft() {
    KeyBits down;
    for (const NodeState& state : m_nodes)
        if (!state.removed) down |= state.down;
    if (!down.test(KEY_LEFTSHIFT) || !down.test(KEY_RIGHTSHIFT) || !down.test(KEY_ESC)) {
        m_panicSince.reset();
        return std::chrono::milliseconds(-1);
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_panicSince) m_panicSince = now;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_panicSince + kPanicHold - now);
    return std::max(left, std::chrono::milliseconds(0));
}

// The way out that works whatever the assignments do: every key the filter holds is released, the
// keyboard goes back to the system, and the thread ends until the filter is started again.
void HidUsbFilter::Panic() {
    for (NodeState& state : m_nodes) {
        if (state.removed) continue;
        ReleaseHeld(state);
        if (state.grabbed) (void)state.node->SetGrab(false);
        state.grabbed = false;
    }
    m_nodes.clear();
    m_source.reset();
    PublishNames();
    m_grabbedCount = 0;
    m_panicked = true;
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> guard(m_proxyLock);
        handler = m_panicHandler;
    }
    if (handler) handler();
}

// A key held while grabbing would stay down for every other program, so the grab waits for
// a moment with nothing held. What queued before it belongs to the system and is dropped; a
// key pressed between that check and the grab is caught by a second check, which gives the
// grab back until the key is released.
bool HidUsbFilter::TryGrab(NodeState& state) {
    if (!Drain(state)) return false;
    KeyBits held;
    if (state.node->QueryHeldKeys(held) && held.any()) return true;
    if (!state.node->SetGrab(true)) return true;
    if (state.node->QueryHeldKeys(held) && held.any()) {
        (void)state.node->SetGrab(false);
        return true;
    }
    state.grabbed = true;
    return true;
}

bool HidUsbFilter::Drain(NodeState& state) {
    input_event events[64];
    ssize_t got;
    while ((got = state.node->ReadEvents(events, sizeof events)) > 0 || (got < 0 && errno == EINTR)) {
    }
    return got != 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

void HidUsbFilter::Remove(NodeState& state) {
    // Whatever the keyboard held is released on the clone and at the proxies, which release
    // what they hold on the virtual device in turn; then the node and its clone are closed.
    ReleaseHeld(state);
    state.down.reset();
    state.removed = true;
    state.grabbed = false;
    // What the keyboard started may still run on (a macro); its owner decides what to stop.
    std::function<void(std::uint64_t)> handler;
    {
        std::lock_guard<std::mutex> guard(m_proxyLock);
        handler = m_sourceGoneHandler;
    }
    if (handler) handler(state.serial);
}

bool HidUsbFilter::ReadEvents(NodeState& state) {
    input_event events[64];
    for (;;) {
        ssize_t got = state.node->ReadEvents(events, sizeof events);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        if (got == 0) return false;
        std::size_t count = static_cast<std::size_t>(got) / sizeof(input_event);
        for (std::size_t i = 0; i < count; ++i) {
            if (events[i].type == EV_SYN && events[i].code == SYN_DROPPED) {
                // The kernel lost events. The key state it reports already holds everything queued
                // behind the loss, so that is thrown away and the state is read once: replaying it
                // would trigger a macro twice.
                state.pending.Clear();
                state.forwarded = state.forwardedWritten;
                if (!Drain(state)) return false;
                Resync(state);
                return true;
            }
            HandleEvent(state, events[i]);
        }
        if (count < 64) return true;
    }
}

void HidUsbFilter::HandleEvent(NodeState& state, const input_event& event) {
    if (event.type == EV_SYN && event.code == SYN_REPORT)
        FlushPending(state, &event);
    else if (event.type == EV_KEY)
        HandleKey(state, event);
    else
        state.pending.AddRaw(event);
}

void HidUsbFilter::HandleKey(NodeState& state, const input_event& event) {
    int code = event.code;
    if (code >= static_cast<int>(state.forwarded.size())) return;
    if (event.value == 0) state.down.reset(code);
    if (event.value == 1) state.down.set(code);
    int usage = EvdevToHidUsage(code);
    if (event.value == 1) {
        // A press of a key already down (a resynchronisation counted it) is no new press.
        if (state.withheld.test(code) || state.recorded.test(code)) return;
        if (state.forwarded.test(code)) {
            state.pending.AddRaw(event);
            return;
        }
        if (Record(code, 1)) {
            state.recorded.set(code);
            return;
        }
        {
            // Held from the table's word to the proxies' answer: a switch lands before or after it.
            std::lock_guard<std::mutex> guard(m_tableLock);
            if (usage > 0 && usage < kMaxKeys && m_table.test(static_cast<std::size_t>(usage))) {
                // The same key held on a second keyboard (or node) is no second press for the proxies.
                m_reportingSource = state.serial;
                if (!HeldElsewhere(state, code)) Report(usage, true);
                m_reportingSource = 0;
                state.withheld.set(code);
                return;
            }
        }
        state.forwarded.set(code);
        state.pending.AddRaw(event);
        return;
    }
    if (state.recorded.test(code)) {
        if (event.value == 0) state.recorded.reset(code);
        (void)Record(code, event.value);
    } else if (state.withheld.test(code)) {
        if (event.value == 0) {
            state.withheld.reset(code);
            if (!HeldElsewhere(state, code)) Report(usage, false);
        }
    } else {
        if (event.value == 0) state.forwarded.reset(code);
        state.pending.AddRaw(event);
    }
}

// Writes the report's pass-through events with its own SYN_REPORT. A report left with nothing
// but scan codes belonged to a withheld key and is dropped whole.
void HidUsbFilter::FlushPending(NodeState& state, const input_event* report) {
    bool meaningful = false;
    for (const input_event& event : state.pending.Events())
        meaningful = meaningful || event.type != EV_MSC;
    state.forwardedWritten = state.forwarded;
    if (!meaningful) {
        state.pending.Clear();
        return;
    }
    if (report != nullptr) {
        state.pending.AddRaw(*report);
        (void)state.pending.Write(state.node->OutputFd());
    } else {
        (void)state.pending.Flush(state.node->OutputFd());
    }
}

void HidUsbFilter::Resync(NodeState& state) {
    KeyBits now;
    KeyBits known = state.forwarded | state.withheld | state.recorded;
    if (!state.node->QueryHeldKeys(now)) now = known;
    state.down = now;
    for (std::size_t code = 0; code < now.size(); ++code)
        if (now.test(code) != known.test(code))
            HandleKey(state, MakeKeyEvent(static_cast<int>(code), now.test(code) ? 1 : 0));
    FlushPending(state, nullptr);
}

void HidUsbFilter::ReleaseHeld(NodeState& state) {
    state.pending.Clear();
    for (std::size_t code = 0; code < state.forwarded.size(); ++code)
        if (state.forwarded.test(code)) state.pending.Add(EV_KEY, static_cast<unsigned short>(code), 0);
    state.forwarded.reset();
    state.forwardedWritten.reset();
    (void)state.pending.Flush(state.node->OutputFd());
    for (std::size_t code = 0; code < state.withheld.size(); ++code) {
        if (!state.withheld.test(code)) continue;
        state.withheld.reset(code);
        if (!HeldElsewhere(state, static_cast<int>(code)))
            Report(EvdevToHidUsage(static_cast<int>(code)), false);
    }
    for (std::size_t code = 0; code < state.recorded.size(); ++code)
        if (state.recorded.test(code)) (void)Record(static_cast<int>(code), 0);
    state.recorded.reset();
}

bool HidUsbFilter::HeldElsewhere(const NodeState& state, int code) const {
    for (const NodeState& other : m_nodes)
        if (&other != &state && !other.removed && other.withheld.test(static_cast<std::size_t>(code)))
            return true;
    return false;
}

void HidUsbFilter::Report(int keyCode, bool pressed) {
    std::lock_guard<std::mutex> guard(m_proxyLock);
    for (const auto& proxy : m_proxies)
        if (proxy->OnKey(0, static_cast<uint16_t>(keyCode), pressed) != 0) break;
}

// Called under the lock, so once SetRecordingSink(nullptr) returns the old sink is never called again.
bool HidUsbFilter::Record(int evdevCode, int value) {
    std::lock_guard<std::mutex> guard(m_proxyLock);
    if (m_recordingSink == nullptr) return false;
    m_recordingSink->OnRecordedKey(evdevCode, value);
    return true;
}
