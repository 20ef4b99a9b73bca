// Windows without a display, for tests: state is recorded, the wait is a condition variable.
#include "TavikUI/OffscreenBackend.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace TavikUI {

// Implements a windowing backend without a display. Each window is a record in m_windows keyed by
// a handle taken from the counter m_next, and every call only updates that record so tests can
// read it back. Calls on an unknown handle change nothing. DragWindow queues a WM_MOVE in
// m_events. WaitEvents hands queued events to the sink, then polls an eventfd that Wake makes
// readable, together with any descriptors the caller passes.
OffscreenBackend::OffscreenBackend() : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

OffscreenBackend::~OffscreenBackend() {
    if (m_wakeFd >= 0) close(m_wakeFd);
}

WindowHandle OffscreenBackend::CreateWindow(WindowKind kind, const std::wstring& title,
                                            const CRect& screen_rect, WindowHandle owner) {
    // Handles are not reused: each creation takes the next value of the counter.
    WindowHandle hwnd = m_next++;
    Window w;
    w.kind = kind;
    w.title = title;
    w.rect = screen_rect;
    w.owner = owner;
    m_windows[hwnd] = w;
    return hwnd;
}

void OffscreenBackend::DestroyWindow(WindowHandle hwnd) {
    m_windows.erase(hwnd);
    // Destroying the focused window leaves no window focused.
    if (m_focused == hwnd) m_focused = 0;
}

void OffscreenBackend::ShowWindow(WindowHandle hwnd, bool show) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) {
        it->second.visible = show;
        it->second.minimized = false;
        // As the SDL backend does: a shown window takes the focus, unless it is a tip.
        if (show && it->second.kind != WindowKind::Tooltip) m_focused = hwnd;
        // Hiding the focused window leaves nothing focused; the focus does not pass to another
        // window.
        if (!show && m_focused == hwnd) m_focused = 0;
    }
}

void OffscreenBackend::FocusWindow(WindowHandle hwnd) {
    // Tooltips never take focus, the same rule ShowWindow follows.
    if (auto it = m_windows.find(hwnd); it != m_windows.end() && it->second.kind != WindowKind::Tooltip)
        m_focused = hwnd;
}

void OffscreenBackend::MinimizeWindow(WindowHandle hwnd) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.minimized = true;
}

void OffscreenBackend::MoveWindow(WindowHandle hwnd, const CRect& screen_rect) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.rect = screen_rect;
}

void OffscreenBackend::SetTitle(WindowHandle hwnd, const std::wstring& title) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.title = title;
}

void OffscreenBackend::SetIcon(WindowHandle hwnd, const uint32_t*, int width, int height) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) {
        // Only the icon's size is recorded; its pixels are not kept.
        it->second.icon_width = width;
        it->second.icon_height = height;
    }
}

void OffscreenBackend::SetTopmost(WindowHandle hwnd, bool topmost) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.topmost = topmost;
}

void OffscreenBackend::SetOwner(WindowHandle hwnd, WindowHandle owner) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.owner = owner;
}

void OffscreenBackend::SetLayered(WindowHandle hwnd, bool layered) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.layered = layered;
}

void OffscreenBackend::SetCursor(WindowHandle hwnd, CursorKind cursor) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.cursor = cursor;
}

void OffscreenBackend::SetCapture(WindowHandle hwnd, bool capture) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.captured = capture;
}

void OffscreenBackend::SetHitTest(WindowHandle hwnd, std::function<bool(CPoint)> draggable) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.draggable = std::move(draggable);
}

bool OffscreenBackend::IsDraggable(WindowHandle hwnd, CPoint client) const {
    const Window* w = Find(hwnd);
    // An unknown window, or one without a hit-test callback, is never draggable.
    return w && w->draggable && w->draggable(client);
}

bool OffscreenBackend::DragWindow(WindowHandle hwnd, CPoint client, CPoint screen_to) {
    if (!IsDraggable(hwnd, client)) return false;
    // IsDraggable has already found this window, so operator[] inserts nothing here.
    Window& w = m_windows[hwnd];
    // The window is placed so the grabbed client point lands on screen_to. Grabbing (10,5) and
    // moving to (300,200) puts the top-left at (290,195), and the size stays the same.
    const CPoint at(screen_to.x - client.x, screen_to.y - client.y);
    w.rect = CRect(at.x, at.y, at.x + w.rect.Width(), at.y + w.rect.Height());
    MSG moved{};
    moved.hwnd = hwnd;
    moved.message = WM_MOVE;
    moved.lParam = MakeLParam(at.x, at.y);
    // The move is reported later, through WaitEvents.
    m_events.push_back(moved);
    return true;
}

void OffscreenBackend::Present(WindowHandle hwnd, const uint8_t*, int, int width, int height,
                               const CRect& rect) {
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) {
        // The present count, last rect and size let tests check what was painted; the pixels
        // themselves are ignored.
        ++it->second.presents;
        it->second.last_present = rect;
        it->second.present_width = width;
        it->second.present_height = height;
    }
}

void OffscreenBackend::WaitEvents(int timeout_ms, const MessageSink& sink, std::vector<pollfd>& fds) {
    // Queued events are delivered first, and the poll after them only checks the descriptors
    // without waiting, so a pending event is never delayed by the timeout.
    if (!m_events.empty()) {
        std::vector<MSG> events;
        // Swapping the queue out first means events a sink queues are delivered on the next wait,
        // not in this loop.
        events.swap(m_events);
        for (const MSG& m : events)
            sink(m);
        timeout_ms = 0;
    }
    // m_waits counts only the calls that could block, including an infinite timeout of -1.
    if (timeout_ms != 0) ++m_waits;
    std::vector<pollfd> all;
    all.reserve(fds.size() + 1);
    // The wake descriptor takes slot 0, so the caller's slot i is all[i+1].
    all.push_back({m_wakeFd, POLLIN, 0});
    all.insert(all.end(), fds.begin(), fds.end());
    int n = poll(all.data(), all.size(), timeout_ms);
    for (size_t i = 0; i < fds.size(); ++i)
        fds[i].revents = n > 0 ? all[i + 1].revents : 0;
    if (n > 0 && (all[0].revents & POLLIN)) {
        uint64_t count = 0;
        // Reading drains the eventfd counter so it is not readable on the next poll. EFD_NONBLOCK
        // keeps this read from blocking.
        [[maybe_unused]] ssize_t r = read(m_wakeFd, &count, sizeof count);
    }
}

void OffscreenBackend::Wake() {
    uint64_t one = 1;
    // Adding 1 to the eventfd counter makes the poll in WaitEvents return at once.
    [[maybe_unused]] ssize_t r = write(m_wakeFd, &one, sizeof one);
}

bool OffscreenBackend::SetClipboardText(const std::wstring& text) {
    // Always succeeds; the text is only kept in memory.
    m_clipboard = text;
    return true;
}

const OffscreenBackend::Window* OffscreenBackend::Find(WindowHandle hwnd) const {
    auto it = m_windows.find(hwnd);
    return it == m_windows.end() ? nullptr : &it->second;
}

} // namespace TavikUI
