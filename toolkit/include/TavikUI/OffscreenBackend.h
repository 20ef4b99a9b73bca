// A backend without a display: windows are records, presented pixels are kept, input is posted by the caller.
#pragma once

#include "TavikUI/Backend.h"

#include <atomic>
#include <map>
#include <vector>

namespace TavikUI {

class OffscreenBackend : public Backend {
public:
    OffscreenBackend();
    ~OffscreenBackend() override;
    struct Window {
        WindowKind kind = WindowKind::Normal;
        std::wstring title;
        CRect rect;
        WindowHandle owner = 0;
        bool visible = false;
        bool minimized = false;
        bool captured = false;
        CursorKind cursor = CursorKind::Arrow;
        int presents = 0;
        CRect last_present;
        int present_width = 0; // device pixels of the last presented picture
        int present_height = 0;
        bool topmost = false;
        bool layered = false;
        int icon_width = 0;
        int icon_height = 0;
        std::function<bool(CPoint)> draggable;
    };

    WindowHandle CreateWindow(WindowKind kind, const std::wstring& title, const CRect& screen_rect,
                              WindowHandle owner) override;
    void DestroyWindow(WindowHandle hwnd) override;
    void ShowWindow(WindowHandle hwnd, bool show) override;
    void MinimizeWindow(WindowHandle hwnd) override;
    void MoveWindow(WindowHandle hwnd, const CRect& screen_rect) override;
    void RaiseWindow(WindowHandle) override {}
    void FocusWindow(WindowHandle hwnd) override;
    void SetTitle(WindowHandle hwnd, const std::wstring& title) override;
    void SetIcon(WindowHandle hwnd, const uint32_t* argb, int width, int height) override;
    void SetTopmost(WindowHandle hwnd, bool topmost) override;
    void SetOwner(WindowHandle hwnd, WindowHandle owner) override;
    void SetLayered(WindowHandle hwnd, bool layered) override;
    int GetDesktopScale() const override { return m_scale; }
    void SetCursor(WindowHandle hwnd, CursorKind cursor) override;
    void SetCapture(WindowHandle hwnd, bool capture) override;
    void SetHitTest(WindowHandle hwnd, std::function<bool(CPoint)> draggable) override;
    void Present(WindowHandle hwnd, const uint8_t* pixels, int stride, int width, int height,
                 const CRect& rect) override;
    bool GetCursorScreenPos(CPoint&) const override { return false; }
    CRect GetWorkArea(const CRect&) const override { return m_workArea; }
    void WaitEvents(int timeout_ms, const MessageSink& sink, std::vector<pollfd>& fds) override;
    void Wake() override;
    bool SetClipboardText(const std::wstring& text) override;
    std::wstring GetClipboardText() override { return m_clipboard; }
    void StartTextInput(WindowHandle hwnd, const CRect& caret) override {
        m_textInputWindow = hwnd;
        m_textInputRect = caret;
    }
    void StopTextInput(WindowHandle) override { m_textInputWindow = 0; }
    std::wstring GetCompositionText() const override { return m_composition; }

    // The window's record, or null when it does not exist (any more).
    const Window* Find(WindowHandle hwnd) const;
    int GetWakeCount() const { return m_waits; }
    // The window that has the keyboard focus; 0 for none.
    WindowHandle GetFocusedWindow() const { return m_focused; }
    void SetWorkArea(const CRect& rect) { m_workArea = rect; }
    // The scale windows created from now on paint at.
    void SetDesktopScale(int scale) { m_scale = scale < 1 ? 1 : scale; }
    // What an input method would be composing; tests post WM_IME_COMPOSITION after setting it.
    void SetCompositionText(const std::wstring& text) { m_composition = text; }
    // The window text input runs for (0: stopped) and where its caret was given.
    WindowHandle GetTextInputWindow() const { return m_textInputWindow; }
    CRect GetTextInputRect() const { return m_textInputRect; }
    // Whether a left press at `client` would drag the window, as the window's hit test answers.
    bool IsDraggable(WindowHandle hwnd, CPoint client) const;
    // What the window system does with a left press at `client` dragged to `screen_to`: when the point is
    // draggable, the window moves so the grabbed point lies under `screen_to` and WM_MOVE follows; false
    // (nothing moves) otherwise.
    bool DragWindow(WindowHandle hwnd, CPoint client, CPoint screen_to);

private:
    std::map<WindowHandle, Window> m_windows;
    WindowHandle m_next = 1;
    std::wstring m_clipboard;
    std::wstring m_composition;
    WindowHandle m_textInputWindow = 0;
    CRect m_textInputRect;
    CRect m_workArea{0, 0, 1920, 1080};
    int m_wakeFd = -1; // an eventfd: Wake() from any thread ends the poll of WaitEvents
    std::atomic<int> m_waits{0};
    int m_scale = 1;
    WindowHandle m_focused = 0;
    std::vector<MSG> m_events; // what the window system reports at the next wait
};

} // namespace TavikUI
