// Process-wide settings, the message queue, the loop's timers and the window set.
#include "TavikUI/Manager.h"

#include "TavikUI/MWindow.h"
#include "TavikUI/PrivateFonts.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <unistd.h>

namespace TavikUI {

// Used when InitGdiplus is given no backend.
std::unique_ptr<Backend> CreateSdlBackend();

void* Manager::s_instance = nullptr;
std::wstring Manager::s_deviceName = L"Gaming Keyboard";
std::wstring Manager::s_fontName = L"Arial";
int Manager::s_fontWidth = 14;
uint32_t Manager::s_selectColor = 0xFF285055;
unsigned Manager::s_controlID = 0;
std::wstring Manager::s_moduleFolder;
Backend* Manager::s_backend = nullptr;
MWindow* Manager::s_activePopup = nullptr;

namespace {

using Clock = std::chrono::steady_clock;

// A timer with fn set is a callback timer, queued as UM_RUN_TASK with no window; otherwise it
// posts WM_TIMER with its id to hwnd. Lookups test fn, so the two kinds never match each other's
// ids.
struct LoopTimer {
    WindowHandle hwnd = 0;
    unsigned id = 0;
    unsigned period = 0;
    Clock::time_point due;
    std::function<void()> fn;
};

// The callback is shared so it stays alive while running, even if the watch is replaced or
// removed; running keeps the descriptor out of the poll set meanwhile, so a loop nested inside the
// callback does not enter it again.
struct FdWatch {
    int fd = -1;
    short events = 0;
    std::shared_ptr<std::function<void(int, short)>> callback;
    bool running = false;
};

// The queue is shared with other threads; timers, key state, windows and watches belong to the UI thread.
struct LoopState {
    std::vector<FdWatch> watches;
    std::mutex mutex;
    std::deque<MSG> queue;
    std::vector<LoopTimer> timers;
    // Callback timer ids are taken above this value.
    unsigned nextCallbackId = 0x10000;
    std::set<MWindow*> windows;
    // Down state per virtual key, indexed by the key's low byte.
    bool keys[256] = {};
};

LoopState& State() {
    // Constructed on first use.
    static LoopState state;
    return state;
}

void Push(MSG msg) {
    // Every queue access takes the lock because other threads post messages.
    std::lock_guard<std::mutex> lock(State().mutex);
    State().queue.push_back(std::move(msg));
}

bool Pop(MSG& msg) {
    std::lock_guard<std::mutex> lock(State().mutex);
    if (State().queue.empty()) return false;
    msg = std::move(State().queue.front());
    State().queue.pop_front();
    return true;
}

// Queues the messages of every due timer; returns how many.
int FireDueTimers(Clock::time_point now) {
    int fired = 0;
    for (auto& t : State().timers) {
        if (t.due > now) continue;
        // The next due time counts from now, not from the missed one, so a late loop gets one tick
        // per timer instead of a burst; a period of 0 is due on every call.
        t.due = now + std::chrono::milliseconds(t.period);
        MSG msg;
        if (t.fn) {
            msg.message = UM_RUN_TASK;
            msg.task = t.fn;
        } else {
            msg.hwnd = t.hwnd;
            msg.message = WM_TIMER;
            msg.wParam = t.id;
        }
        Push(std::move(msg));
        ++fired;
    }
    return fired;
}

// The generic modifier codes stay down while either side is; the side comes from the scan code (right
// Shift) or the extended bit (right Ctrl and Alt), as Win32 tells them apart.
void TrackKey(unsigned vk, long lparam, bool down) {
    bool* keys = State().keys;
    unsigned left = 0, right = 0;
    bool is_right = false;
    switch (vk) {
    case VK_SHIFT:
        left = VK_LSHIFT, right = VK_RSHIFT, is_right = GetKeyScanCode(lparam) == 0x36;
        break;
    case VK_CONTROL:
        left = VK_LCONTROL, right = VK_RCONTROL, is_right = IsExtendedKey(lparam);
        break;
    case VK_MENU:
        left = VK_LMENU, right = VK_RMENU, is_right = IsExtendedKey(lparam);
        break;
    default:
        // Virtual key 0 is ignored.
        if (vk) keys[vk & 0xFF] = down;
        return;
    }
    // Left Shift down, right Shift down, then left Shift up leaves VK_SHIFT down, because the
    // right side still is.
    keys[is_right ? right : left] = down;
    keys[vk] = keys[left] || keys[right];
}

// The descriptors to wait on: every watch whose callback is not running.
std::vector<pollfd> WatchedFds() {
    std::vector<pollfd> fds;
    for (const auto& w : State().watches)
        if (!w.running) fds.push_back({w.fd, w.events, 0});
    return fds;
}

// Runs the callbacks of the ready descriptors; true when one ran.
bool RunReadyWatches(const std::vector<pollfd>& fds) {
    bool ran = false;
    for (const pollfd& p : fds) {
        if (!p.revents) continue;
        auto& watches = State().watches;
        // The watch is found again by descriptor because an earlier callback may have changed the
        // vector.
        auto it =
            std::find_if(watches.begin(), watches.end(), [&](const FdWatch& w) { return w.fd == p.fd; });
        if (it == watches.end() || it->running) continue;
        auto callback = it->callback; // survives a RemoveFd from inside the callback
        it->running = true;
        (*callback)(p.fd, p.revents);
        ran = true;
        auto again =
            std::find_if(watches.begin(), watches.end(), [&](const FdWatch& w) { return w.fd == p.fd; });
        // The watch is looked up again after the call because the callback may have removed or
        // replaced it; AddFd already reset a replacement, so only the same callback is marked
        // idle.
        if (again != watches.end() && again->callback == callback) again->running = false;
    }
    return ran;
}

bool IsInputMessage(unsigned msg) {
    // Relies on the Win32 numbering, where the mouse messages and the key messages each form a
    // contiguous range.
    return (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL) || (msg >= WM_KEYDOWN && msg <= WM_SYSKEYUP) ||
           msg == WM_CHAR;
}

bool IsButtonDown(unsigned msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
           msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
}

} // namespace

void Manager::SetFont(const std::wstring& name, int size) {
    s_fontName = name;
    // A size of zero or less keeps the current one.
    if (size > 0) s_fontWidth = size;
}

std::wstring Manager::GetModuleFolder() {
    // A folder set explicitly wins; otherwise the result is the executable's folder, read from
    // /proc/self/exe, with a trailing slash, or ./ when that fails.
    if (!s_moduleFolder.empty()) return s_moduleFolder;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return L"./";
    return exe.parent_path().wstring() + L"/";
}

std::wstring Manager::GetSkinFolder() {
    return GetModuleFolder() + L"skins/" + GetTheme();
}

bool Manager::InitGdiplus(std::unique_ptr<Backend> backend) {
    // Before any text is shaped, so that no layout is ever made from the machine's own font set.
    PrivateFonts::Install();
    // Without a given backend the SDL one is made; the previous backend is deleted only once a new
    // one exists.
    if (!backend) backend = CreateSdlBackend();
    if (!backend) return false;
    delete s_backend;
    s_backend = backend.release();
    return true;
}

void Manager::UnInitGdiplus() {
    {
        // Other threads may still post, so the queue is cleared under the lock.
        std::lock_guard<std::mutex> lock(State().mutex);
        State().queue.clear();
    }
    State().timers.clear();
    State().watches.clear();
    ResetKeyState();
    s_activePopup = nullptr;
    delete s_backend;
    s_backend = nullptr;
}

void Manager::PostMessage(WindowHandle hwnd, unsigned msg, unsigned wparam, long lparam) {
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wparam;
    m.lParam = lparam;
    Push(std::move(m));
    // Waking the backend ends a wait in progress, so the loop sees the message at once.
    if (s_backend) s_backend->Wake();
}

void Manager::PostTask(std::function<void()> task) {
    MSG m;
    m.message = UM_RUN_TASK;
    m.task = std::move(task);
    Push(std::move(m));
    if (s_backend) s_backend->Wake();
}

void Manager::PostQuitMessage(int code) {
    // Posted to window 0 with the exit code in wParam; GetMessage returns false on it.
    PostMessage(0, WM_QUIT, static_cast<unsigned>(code), 0);
}

bool Manager::GetMessage(MSG& msg) {
    const MessageSink sink = [](const MSG& m) { Push(m); };
    for (;;) {
        // Work is taken in this order: queued messages, then due timers (their messages are popped
        // on the next pass), then paints. Only when none is ready does it wait, until the earliest
        // timer or paint time, or with no deadline at all. WM_QUIT ends it with false, its code
        // left in msg.wParam.
        if (Pop(msg)) return msg.message != WM_QUIT;
        auto now = Clock::now();
        if (FireDueTimers(now) > 0) continue;
        auto deadline = Clock::time_point::max();
        for (auto& t : State().timers)
            deadline = std::min(deadline, t.due);
        for (MWindow* w : State().windows) {
            if (!w->HasUpdateRegion()) continue;
            // WM_PAINT is made here, not queued, so it is never duplicated and its paint interval
            // holds; HandleMessage clears the region afterwards.
            if (w->GetNextPaintTime() <= now) {
                msg = MSG{};
                msg.hwnd = w->GetSafeHwnd();
                msg.message = WM_PAINT;
                return true;
            }
            deadline = std::min(deadline, w->GetNextPaintTime());
        }
        int timeout = -1;
        if (deadline != Clock::time_point::max()) {
            // Rounding up keeps the wait from ending just before the deadline: 2.3 ms waits 3.
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            timeout = static_cast<int>(std::max<long long>(0, ms));
        }
        // Without a backend there is nothing to wait on, and the call returns false as if
        // quitting.
        if (!s_backend) return false;
        std::vector<pollfd> fds = WatchedFds();
        // Backend events arrive through the sink into the queue; descriptor readiness is read from
        // fds afterwards.
        s_backend->WaitEvents(timeout, sink, fds);
        RunReadyWatches(fds);
    }
}

long Manager::DispatchMessage(const MSG& msg) {
    if (msg.message == UM_RUN_TASK) {
        if (msg.task) msg.task();
        return 0;
    }
    // Key state is updated before the handler runs, so IsKeyDown in the handler already reflects
    // this key.
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
        TrackKey(msg.wParam, msg.lParam, true);
    else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP)
        TrackKey(msg.wParam, msg.lParam, false);
    // A press anywhere but in the open popup deactivates the popup, as a click outside a menu does.
    if (s_activePopup && IsButtonDown(msg.message) && msg.hwnd != s_activePopup->GetSafeHwnd()) {
        MWindow* popup = s_activePopup;
        // The popup is cleared before its handler runs, so a press made while that handler runs
        // does not deactivate it again.
        s_activePopup = nullptr;
        popup->HandleMessage(WM_NCACTIVATE, 0, 0);
    }
    MWindow* wnd = FindWnd(msg.hwnd);
    if (!wnd) return 0;
    // A disabled window gets no input but still receives other messages.
    if (IsInputMessage(msg.message) && !wnd->IsWindowEnabled()) return 0;
    return wnd->HandleMessage(msg.message, msg.wParam, msg.lParam);
}

long Manager::SendMessage(WindowHandle hwnd, unsigned msg, unsigned wparam, long lparam) {
    MWindow* wnd = FindWnd(hwnd);
    return wnd ? wnd->HandleMessage(msg, wparam, lparam) : 0;
}

int Manager::PreTranslateMessage(MSG* msg) {
    (void)msg;
    // While Alt and F4 are both held, every message is consumed instead of dispatched.
    return IsKeyDown(VK_MENU) && IsKeyDown(VK_F4) ? 1 : 0;
}

int Manager::MessageLoop() {
    MSG msg;
    while (GetMessage(msg)) {
        if (PreTranslateMessage(&msg)) continue;
        DispatchMessage(msg);
    }
    // The WM_QUIT that ended the loop supplies the return code.
    return static_cast<int>(msg.wParam);
}

void Manager::PumpPending() {
    const MessageSink sink = [](const MSG& m) { Push(m); };
    // Drains pending work without blocking, for at most 64 rounds; it stops early once a round
    // finds no events, messages or dirty windows.
    for (int round = 0; round < 64; ++round) {
        bool any = false;
        if (s_backend) {
            std::vector<pollfd> fds = WatchedFds();
            s_backend->WaitEvents(0, sink, fds);
            any = RunReadyWatches(fds);
        }
        FireDueTimers(Clock::now());
        MSG msg;
        while (Pop(msg)) {
            any = true;
            if (msg.message == WM_QUIT) {
                Push(msg); // leave it for a loop that can end on it
                return;
            }
            MWindow* target = FindWnd(msg.hwnd);
            if (!target || !target->PreTranslateMessage(&msg)) DispatchMessage(msg);
        }
        // The dirty windows are copied first because painting may create or destroy windows, and
        // each one is checked again before it paints.
        std::vector<MWindow*> dirty;
        for (MWindow* w : State().windows)
            if (w->HasUpdateRegion()) dirty.push_back(w);
        for (MWindow* w : dirty)
            if (State().windows.count(w)) w->UpdateWindow();
        if (!any && dirty.empty()) return;
    }
}

bool Manager::SetTimer(WindowHandle hwnd, unsigned id, unsigned ms) {
    // Only a registered window can own a timer; setting an existing id restarts it with the new
    // period.
    if (!hwnd || !FindWnd(hwnd)) return false;
    auto due = Clock::now() + std::chrono::milliseconds(ms);
    for (auto& t : State().timers) {
        if (!t.fn && t.hwnd == hwnd && t.id == id) {
            t.period = ms;
            t.due = due;
            return true;
        }
    }
    State().timers.push_back({hwnd, id, ms, due, nullptr});
    return true;
}

bool Manager::KillTimer(WindowHandle hwnd, unsigned id) {
    auto& timers = State().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const LoopTimer& t) { return !t.fn && t.hwnd == hwnd && t.id == id; });
    if (it == timers.end()) return false;
    timers.erase(it);
    return true;
}

bool Manager::IsTimerRunning(WindowHandle hwnd, unsigned id) {
    return GetTimerPeriod(hwnd, id) != 0;
}

unsigned Manager::GetTimerPeriod(WindowHandle hwnd, unsigned id) {
    for (auto& t : State().timers)
        if (!t.fn && t.hwnd == hwnd && t.id == id) return std::max(1u, t.period);
    return 0;
}

unsigned Manager::SetCallbackTimer(unsigned ms, std::function<void()> fn) {
    // The id is pre-incremented, so the first one is 0x10001.
    unsigned id = ++State().nextCallbackId;
    State().timers.push_back({0, id, ms, Clock::now() + std::chrono::milliseconds(ms), std::move(fn)});
    return id;
}

void Manager::KillCallbackTimer(unsigned id) {
    auto& timers = State().timers;
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [&](const LoopTimer& t) { return t.fn && t.id == id; }),
        timers.end());
}

int Manager::CountActiveTimers() {
    // Both kinds of timer are counted.
    return static_cast<int>(State().timers.size());
}

void Manager::KillWindowTimers(WindowHandle hwnd) {
    auto& timers = State().timers;
    // Callback timers are kept; only this window's timers are removed.
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const LoopTimer& t) { return !t.fn && t.hwnd == hwnd; }),
                 timers.end());
}

bool Manager::AddFd(int fd, short events, std::function<void(int fd, short revents)> callback) {
    // A negative descriptor, an empty callback or zero events are refused.
    if (fd < 0 || !callback || !events) return false;
    auto shared = std::make_shared<std::function<void(int, short)>>(std::move(callback));
    for (auto& w : State().watches) {
        if (w.fd != fd) continue;
        w.events = events;
        w.callback = shared;
        // Replacing a watch, even from inside its own running callback, makes it pollable again at
        // once.
        w.running = false;
        return true;
    }
    State().watches.push_back({fd, events, shared, false});
    if (s_backend) s_backend->Wake(); // a wait in progress starts watching it
    return true;
}

void Manager::RemoveFd(int fd) {
    auto& watches = State().watches;
    // Removal from inside the callback is possible, because RunReadyWatches holds its own copy of
    // the callback.
    watches.erase(
        std::remove_if(watches.begin(), watches.end(), [&](const FdWatch& w) { return w.fd == fd; }),
        watches.end());
}

bool Manager::IsFdWatched(int fd) {
    const auto& watches = State().watches;
    return std::any_of(watches.begin(), watches.end(), [&](const FdWatch& w) { return w.fd == fd; });
}

bool Manager::IsKeyDown(unsigned vk) {
    // Any code is masked into the table's 256 entries.
    return State().keys[vk & 0xFF];
}

void Manager::ResetKeyState() {
    std::fill(std::begin(State().keys), std::end(State().keys), false);
}

void Manager::AddWnd(MWindow* wnd) {
    State().windows.insert(wnd);
}

void Manager::DeleteWnd(MWindow* wnd) {
    State().windows.erase(wnd);
    // A destroyed popup must not stay active, or DispatchMessage would call into it on the next
    // press.
    if (s_activePopup == wnd) s_activePopup = nullptr;
}

MWindow* Manager::FindWnd(WindowHandle hwnd) {
    // Handle 0 never matches; the search is linear over the window set.
    if (!hwnd) return nullptr;
    for (MWindow* w : State().windows)
        if (w->GetSafeHwnd() == hwnd) return w;
    return nullptr;
}

const std::set<MWindow*>& Manager::GetWindows() {
    return State().windows;
}

} // namespace TavikUI
