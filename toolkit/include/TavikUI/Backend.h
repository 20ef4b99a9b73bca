// The only seam between the toolkit and the windowing system: windows, presenting pixels, waking the loop.
//
// Every rectangle and point crossing this seam is in logical pixels. The backend knows the desktop's scale
// (GetDesktopScale) and multiplies when it talks to the system; Present receives a picture that is already
// scale times larger than the window's logical size.
#pragma once

#include "TavikUI/Geometry.h"
#include "TavikUI/Messages.h"

#include <cstdint>
#include <functional>
#include <poll.h>
#include <string>
#include <vector>

namespace TavikUI {

enum class WindowKind { Normal, Popup, Tooltip };
enum class CursorKind { Arrow, Wait, Cross, SizeWE, SizeNS, Hand, Help };

// Native events arrive translated into window messages (client coordinates in lparam, as Win32 sends them).
using MessageSink = std::function<void(const MSG&)>;

class Backend {
public:
    virtual ~Backend() = default;

    // A new hidden window at `screen_rect`; 0 when the system refuses.
    virtual WindowHandle CreateWindow(WindowKind kind, const std::wstring& title, const CRect& screen_rect,
                                      WindowHandle owner) = 0;
    virtual void DestroyWindow(WindowHandle hwnd) = 0;
    virtual void ShowWindow(WindowHandle hwnd, bool show) = 0;
    virtual void MinimizeWindow(WindowHandle hwnd) = 0;
    // Moves and resizes; the size of a borderless window is its client size.
    virtual void MoveWindow(WindowHandle hwnd, const CRect& screen_rect) = 0;
    virtual void RaiseWindow(WindowHandle hwnd) = 0;
    // Raises the window and gives it the keyboard focus (never for a tooltip window).
    virtual void FocusWindow(WindowHandle hwnd) = 0;
    virtual void SetTitle(WindowHandle hwnd, const std::wstring& title) = 0;
    // Window icon from straight (not premultiplied) 0xAARRGGBB pixels, row by row.
    virtual void SetIcon(WindowHandle hwnd, const uint32_t* argb, int width, int height) = 0;
    // Keeps the window above all normal windows.
    virtual void SetTopmost(WindowHandle hwnd, bool topmost) = 0;
    // The window the system keeps this one above (transient-for); 0 for none.
    virtual void SetOwner(WindowHandle hwnd, WindowHandle owner) = 0;
    // A layered window shows the alpha of what is presented: per pixel where a compositor runs, otherwise
    // as a shape (pixels of alpha below one half are cut away), so rounded corners never show black.
    virtual void SetLayered(WindowHandle hwnd, bool layered) = 0;
    // Device pixels per logical pixel of the desktop: a whole number, at least 1.
    virtual int GetDesktopScale() const = 0;
    virtual void SetCursor(WindowHandle hwnd, CursorKind cursor) = 0;
    virtual void SetCapture(WindowHandle hwnd, bool capture) = 0;
    // Where a left press moves the window: the window system itself drags it from every client point
    // (logical) for which `draggable` holds, which works on X11 and Wayland alike. The press never reaches
    // the window then. An empty function drags from nowhere.
    virtual void SetHitTest(WindowHandle hwnd, std::function<bool(CPoint)> draggable) = 0;
    // Copies `rect` (logical) of a premultiplied ARGB32 image of the whole client area to the screen; `width`
    // and `height` are the image's device pixels (client size times the desktop scale).
    virtual void Present(WindowHandle hwnd, const uint8_t* pixels, int stride, int width, int height,
                         const CRect& rect) = 0;
    // Pointer position in screen pixels; false when the backend cannot tell.
    virtual bool GetCursorScreenPos(CPoint& pt) const = 0;
    // Usable desktop area of the monitor nearest to `near_rect`.
    virtual CRect GetWorkArea(const CRect& near_rect) const = 0;

    // Waits up to `timeout_ms` (-1: without limit) for native events, Wake() or one of `fds` becoming ready,
    // handing each event to `sink` and setting the revents of the ready descriptors.
    virtual void WaitEvents(int timeout_ms, const MessageSink& sink, std::vector<pollfd>& fds) = 0;
    // Ends a WaitEvents in progress or the next one; callable from any thread.
    virtual void Wake() = 0;

    virtual bool SetClipboardText(const std::wstring& text) = 0;
    virtual std::wstring GetClipboardText() = 0;
    virtual void StartTextInput(WindowHandle hwnd, const CRect& caret) = 0;
    virtual void StopTextInput(WindowHandle hwnd) = 0;
    // The input method's unfinished text as of the last WM_IME_COMPOSITION; empty when none.
    virtual std::wstring GetCompositionText() const { return {}; }
};

} // namespace TavikUI
