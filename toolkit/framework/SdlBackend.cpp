// SDL2 windows and events translated into window messages; the wait blocks in SDL until an event or a wake.
#include "TavikUI/SdlBackend.h"

#include "TavikUI/KeyTranslation.h"
#include "TavikUI/MRender.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace TavikUI {

namespace {

unsigned MouseFlags(Uint32 buttons) {
    unsigned flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT) flags |= MK_SHIFT;
    if (mods & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

// A whole-number scale from an environment variable; 0 when unset or unusable.
int ScaleFromEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return 0;
    double d = std::atof(v);
    return d >= 0.5 && d <= 8 ? std::max(1, static_cast<int>(std::lround(d))) : 0;
}

// Xft.dpi of the X resource database (what desktop settings write), as a whole-number scale; 0 without.
int ScaleFromXftDpi() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return 0;
    int scale = 0;
    if (const char* db = XResourceManagerString(dpy)) {
        if (const char* at = std::strstr(db, "Xft.dpi:")) {
            double dpi = std::atof(at + std::strlen("Xft.dpi:"));
            if (dpi > 0) scale = std::clamp(static_cast<int>(std::lround(dpi / 96.0)), 1, 8);
        }
    }
    XCloseDisplay(dpy);
    return scale;
}

class SdlBackend : public Backend {
public:
    bool Start() {
        // Without a GPU the accelerated framebuffer loads a software GL with a handful of threads and costs
        // several times the CPU per repaint; a plain surface is what this toolkit presents into.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // SIGINT and SIGTERM keep their default meaning: SDL would turn them into events nobody asked for.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The paint manager captures the pointer itself while a control holds a button.
        SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // Refused by the display server (a stale DISPLAY, a virtual server between two clients), SDL falls
        // back to its offscreen or dummy driver and the program would run on with a window nobody sees.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
            !(asked && std::strstr(asked, driver)))
            return false;
        SDL_StopTextInput();
        // TAVIK_SCALE overrides the desktop; then GDK_SCALE, then Xft.dpi; X reports no output scale.
        m_scale = ScaleFromEnv("TAVIK_SCALE");
        if (!m_scale) m_scale = ScaleFromEnv("GDK_SCALE");
        if (!m_scale && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) m_scale = ScaleFromXftDpi();
        if (!m_scale) m_scale = 1;
        m_wakeEvent = SDL_RegisterEvents(1);
        return m_wakeEvent != static_cast<Uint32>(-1);
    }

    ~SdlBackend() override {
        for (auto& [hwnd, win] : m_windows)
            if (win.sdl) SDL_DestroyWindow(win.sdl);
        for (auto& [kind, cursor] : m_cursors)
            SDL_FreeCursor(cursor);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        if (m_wakeFd >= 0) close(m_wakeFd);
    }

    WindowHandle CreateWindow(WindowKind kind, const std::wstring& title, const CRect& rect,
                              WindowHandle owner) override {
        WindowHandle hwnd = m_next++;
        Pending p;
        p.kind = kind;
        p.title = MRender::ToUtf8(title);
        p.rect = rect;
        p.owner = owner;
        m_windows[hwnd] = p;
        return hwnd;
    }

    void DestroyWindow(WindowHandle hwnd) override {
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end()) return;
        if (SDL_Window* win = it->second.sdl) {
            m_bySdlId.erase(SDL_GetWindowID(win));
            SDL_DestroyWindow(win);
        }
        m_windows.erase(it);
    }

    void ShowWindow(WindowHandle hwnd, bool show) override {
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end()) return;
        if (!show) {
            if (it->second.sdl) SDL_HideWindow(it->second.sdl);
            return;
        }
        // The native window is made at its first showing: without a window manager X keeps a window
        // where it was mapped and ignores moves made while it was unmapped.
        if (!it->second.sdl && !Realise(hwnd, it->second)) return;
        // A tooltip must not take the focus away from the window under the pointer.
        const bool passive = it->second.kind == WindowKind::Tooltip;
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, passive ? "1" : "0");
        SDL_Window* focused = passive ? SDL_GetKeyboardFocus() : nullptr;
        SDL_ShowWindow(it->second.sdl);
        if (focused && focused != it->second.sdl) HandFocusBack(it->second.sdl, focused);
        if (!passive) {
            SDL_RestoreWindow(it->second.sdl);
            // Take the focus now; otherwise it arrives with the first pointer entry and swallows that click.
            SDL_RaiseWindow(it->second.sdl);
            SDL_SetWindowInputFocus(it->second.sdl);
        }
    }

    void MinimizeWindow(WindowHandle hwnd) override {
        if (SDL_Window* win = Find(hwnd)) SDL_MinimizeWindow(win);
    }

    void MoveWindow(WindowHandle hwnd, const CRect& rect) override {
        if (auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.rect = rect;
        if (SDL_Window* win = Find(hwnd)) {
            SDL_SetWindowPosition(win, rect.left * m_scale, rect.top * m_scale);
            SDL_SetWindowSize(win, std::max(rect.Width(), 1) * m_scale, std::max(rect.Height(), 1) * m_scale);
        }
    }

    void RaiseWindow(WindowHandle hwnd) override {
        if (SDL_Window* win = Find(hwnd)) SDL_RaiseWindow(win);
    }

    void FocusWindow(WindowHandle hwnd) override {
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end() || !it->second.sdl || it->second.kind == WindowKind::Tooltip) return;
        // Without a window manager nobody hands the focus back when a child window goes away.
        SDL_RaiseWindow(it->second.sdl);
        SDL_SetWindowInputFocus(it->second.sdl);
    }

    void SetTitle(WindowHandle hwnd, const std::wstring& title) override {
        if (auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.title = MRender::ToUtf8(title);
        if (SDL_Window* win = Find(hwnd)) SDL_SetWindowTitle(win, MRender::ToUtf8(title).c_str());
    }

    void SetIcon(WindowHandle hwnd, const uint32_t* argb, int width, int height) override {
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end() || !argb || width <= 0 || height <= 0) return;
        it->second.icon.assign(argb, argb + static_cast<size_t>(width) * height);
        it->second.iconWidth = width;
        it->second.iconHeight = height;
        ApplyIcon(it->second);
    }

    void SetTopmost(WindowHandle hwnd, bool topmost) override {
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end()) return;
        it->second.topmost = topmost;
        if (it->second.sdl) SDL_SetWindowAlwaysOnTop(it->second.sdl, topmost ? SDL_TRUE : SDL_FALSE);
    }

    void SetOwner(WindowHandle hwnd, WindowHandle owner) override {
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end()) return;
        it->second.owner = owner;
        ApplyOwner(it->second);
    }

    void SetLayered(WindowHandle hwnd, bool layered) override {
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end()) return;
        it->second.layered = layered;
        if (!layered && it->second.shaped) {
            it->second.shape.clear();
            it->second.shaped = false;
            if (X11Handles x = X11Of(it->second.sdl); x.display)
                XShapeCombineMask(x.display, x.window, ShapeBounding, 0, 0, None, ShapeSet);
        }
    }

    int GetDesktopScale() const override { return m_scale; }

    void SetCursor(WindowHandle, CursorKind kind) override {
        auto it = m_cursors.find(kind);
        if (it == m_cursors.end()) {
            SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
            switch (kind) {
            case CursorKind::Wait:
                id = SDL_SYSTEM_CURSOR_WAIT;
                break;
            case CursorKind::Cross:
                id = SDL_SYSTEM_CURSOR_CROSSHAIR;
                break;
            case CursorKind::SizeWE:
                id = SDL_SYSTEM_CURSOR_SIZEWE;
                break;
            case CursorKind::SizeNS:
                id = SDL_SYSTEM_CURSOR_SIZENS;
                break;
            case CursorKind::Hand:
                id = SDL_SYSTEM_CURSOR_HAND;
                break;
            default:
                break;
            }
            it = m_cursors.emplace(kind, SDL_CreateSystemCursor(id)).first;
        }
        if (it->second) SDL_SetCursor(it->second);
    }

    void SetCapture(WindowHandle, bool capture) override { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }

    void SetHitTest(WindowHandle hwnd, std::function<bool(CPoint)> draggable) override {
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end()) return;
        it->second.draggable = std::move(draggable);
        ApplyHitTest(it->second);
    }

    void Present(WindowHandle hwnd, const uint8_t* pixels, int stride, int width, int height,
                 const CRect& rect) override {
        SDL_Window* win = Find(hwnd);
        if (!win) return;
        SDL_Surface* target = SDL_GetWindowSurface(win);
        if (!target) return;
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), width, height, 32,
                                                              stride, SDL_PIXELFORMAT_ARGB8888);
        if (!src) return;
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        if (auto it = m_windows.find(hwnd);
            it != m_windows.end() && it->second.layered && !it->second.argbVisual)
            ApplyShape(it->second, pixels, stride, width, height);
        SDL_Rect r{rect.left * m_scale, rect.top * m_scale, rect.Width() * m_scale, rect.Height() * m_scale};
        SDL_Rect d = r;
        SDL_BlitSurface(src, &r, target, &d);
        SDL_FreeSurface(src);
        SDL_UpdateWindowSurfaceRects(win, &r, 1);
    }

    bool GetCursorScreenPos(CPoint& pt) const override {
        SDL_GetGlobalMouseState(&pt.x, &pt.y);
        pt.x = Logical(pt.x);
        pt.y = Logical(pt.y);
        return true;
    }

    CRect GetWorkArea(const CRect& near_rect) const override {
        SDL_Point p{(near_rect.left + near_rect.Width() / 2) * m_scale,
                    (near_rect.top + near_rect.Height() / 2) * m_scale};
        int display = SDL_GetPointDisplayIndex(&p);
        SDL_Rect r{0, 0, 1920, 1080};
        if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &r) != 0) SDL_GetDisplayBounds(0, &r);
        return CRect(Logical(r.x), Logical(r.y), Logical(r.x + r.w), Logical(r.y + r.h));
    }

    void WaitEvents(int timeout_ms, const MessageSink& sink, std::vector<pollfd>& fds) override {
        for (auto& f : fds)
            f.revents = 0;
        // What SDL already holds goes first; then one poll over the display connection, the wake descriptor
        // and the watched descriptors, so a watched socket wakes the loop without a thread or a timer.
        if (Drain(sink) || timeout_ms == 0) {
            if (!fds.empty()) poll(fds.data(), fds.size(), 0);
            return;
        }
        const int xfd = DisplayFd();
        if (xfd < 0 && HasShownWindow()) {
            // A display connection that is not X11's: SDL waits alone; watched descriptors are looked at
            // after each wake.
            SDL_Event e;
            if (fds.empty() ? SDL_WaitEventTimeout(&e, timeout_ms < 0 ? -1 : timeout_ms)
                            : SDL_WaitEventTimeout(&e, timeout_ms < 0 ? 50 : std::min(timeout_ms, 50))) {
                Translate(e, sink);
                Drain(sink);
            }
            if (!fds.empty()) poll(fds.data(), fds.size(), 0);
            return;
        }
        // Before any window is shown SDL's own wait would poll every millisecond, yet nothing but our wake
        // event can arrive: the wake descriptor stands in for the display connection.
        std::vector<pollfd> all;
        all.reserve(fds.size() + 2);
        all.push_back({m_wakeFd, POLLIN, 0});
        if (xfd >= 0) all.push_back({xfd, POLLIN, 0});
        const size_t first = all.size();
        all.insert(all.end(), fds.begin(), fds.end());
        int n = poll(all.data(), all.size(), timeout_ms);
        if (n > 0 && (all[0].revents & POLLIN)) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t r = read(m_wakeFd, &count, sizeof count);
        }
        for (size_t i = 0; i < fds.size(); ++i)
            fds[i].revents = n > 0 ? all[first + i].revents : 0;
        Drain(sink);
    }

    void Wake() override {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t r = write(m_wakeFd, &one, sizeof one);
        // While no window exists SDL waits by itself and only its own events end that wait.
        if (m_wakePending.exchange(true)) return;
        SDL_Event e{};
        e.type = m_wakeEvent;
        SDL_PushEvent(&e);
    }

    bool SetClipboardText(const std::wstring& text) override {
        return SDL_SetClipboardText(MRender::ToUtf8(text).c_str()) == 0;
    }

    std::wstring GetClipboardText() override {
        char* text = SDL_GetClipboardText();
        std::wstring out = text ? MRender::FromUtf8(text) : std::wstring();
        SDL_free(text);
        return out;
    }

    void StartTextInput(WindowHandle, const CRect& caret) override {
        SDL_Rect r{caret.left * m_scale, caret.top * m_scale, caret.Width() * m_scale,
                   caret.Height() * m_scale};
        SDL_SetTextInputRect(&r);
        SDL_StartTextInput();
    }

    void StopTextInput(WindowHandle) override {
        SDL_StopTextInput();
        m_composition.clear();
    }

    std::wstring GetCompositionText() const override { return m_composition; }

private:
    struct Pending {
        WindowKind kind = WindowKind::Normal;
        std::string title;
        CRect rect;
        SDL_Window* sdl = nullptr;
        WindowHandle owner = 0;
        bool topmost = false;
        bool layered = false;
        bool argbVisual = false; // the compositor blends the window's own alpha
        bool shaped = false;
        std::vector<CRect> shape;
        std::vector<uint32_t> icon;
        int iconWidth = 0;
        int iconHeight = 0;
        std::function<bool(CPoint)> draggable;
    };

    struct X11Handles {
        Display* display = nullptr;
        ::Window window = 0;
    };

    static X11Handles X11Of(SDL_Window* win) {
        SDL_SysWMinfo info{};
        SDL_VERSION(&info.version);
        if (!win || !SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return {};
        return {info.info.x11.display, info.info.x11.window};
    }

    // Without a compositor a layered window is cut to the pixels it paints; only a changed outline is sent.
    void ApplyShape(Pending& w, const uint8_t* pixels, int stride, int width, int height) {
        X11Handles x = X11Of(w.sdl);
        if (!x.display) return;
        std::vector<CRect> shape = MRender::OpaqueShape(pixels, stride, width, height);
        if (w.shaped && shape == w.shape) return;
        std::vector<XRectangle> rects;
        rects.reserve(shape.size());
        for (const CRect& r : shape)
            rects.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                             static_cast<unsigned short>(r.Width()),
                             static_cast<unsigned short>(r.Height())});
        XShapeCombineRectangles(x.display, x.window, ShapeBounding, 0, 0, rects.data(),
                                static_cast<int>(rects.size()), ShapeSet, YXBanded);
        XFlush(x.display);
        w.shape = std::move(shape);
        w.shaped = true;
    }

    // A 32-bit visual when a compositor runs (it then blends the window's alpha); 0 otherwise.
    static unsigned long CompositedArgbVisual() {
        Display* dpy = XOpenDisplay(nullptr);
        if (!dpy) return 0;
        unsigned long id = 0;
        const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy));
        if (XGetSelectionOwner(dpy, XInternAtom(dpy, selection.c_str(), False)) != None) {
            XVisualInfo want{};
            want.screen = DefaultScreen(dpy);
            want.depth = 32;
            want.c_class = TrueColor;
            int n = 0;
            if (XVisualInfo* found =
                    XGetVisualInfo(dpy, VisualScreenMask | VisualDepthMask | VisualClassMask, &want, &n)) {
                if (n > 0) id = found[0].visualid;
                XFree(found);
            }
        }
        XCloseDisplay(dpy);
        return id;
    }

    // Hands every event SDL holds to `sink`; true when there was one.
    bool Drain(const MessageSink& sink) {
        SDL_Event e;
        bool any = false;
        while (SDL_PollEvent(&e)) {
            Translate(e, sink);
            any = true;
        }
        return any;
    }

    // The X connection of the shown windows; -1 before the first window exists or on another system.
    bool HasShownWindow() const {
        for (auto& [hwnd, w] : m_windows)
            if (w.sdl) return true;
        return false;
    }

    int DisplayFd() {
        if (m_displayFd >= 0) return m_displayFd;
        for (auto& [hwnd, w] : m_windows) {
            if (!w.sdl) continue;
            SDL_SysWMinfo info{};
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(w.sdl, &info) && info.subsystem == SDL_SYSWM_X11)
                m_displayFd = ConnectionNumber(info.info.x11.display);
            break;
        }
        return m_displayFd;
    }

    // Device pixels to logical ones, rounding towards minus infinity so -1 stays outside.
    int Logical(int device) const {
        return device >= 0 ? device / m_scale : -((-device + m_scale - 1) / m_scale);
    }

    void ApplyIcon(Pending& w) {
        if (!w.sdl || w.icon.empty()) return;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(w.icon.data(), w.iconWidth, w.iconHeight, 32,
                                                            w.iconWidth * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        SDL_SetWindowIcon(w.sdl, s);
        SDL_FreeSurface(s);
    }

    // SDL asks on a left press (and on pointer moves) what lies under the pointer; a draggable spot makes the
    // window system move the window, as a title bar would.
    static SDL_HitTestResult HitTest(SDL_Window* win, const SDL_Point* area, void* data) {
        const auto* self = static_cast<const SdlBackend*>(data);
        auto it = self->m_windows.find(self->FromSdl(SDL_GetWindowID(win)));
        if (it == self->m_windows.end() || !it->second.draggable || !area) return SDL_HITTEST_NORMAL;
        const CPoint pt(self->Logical(area->x), self->Logical(area->y));
        return it->second.draggable(pt) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
    }

    void ApplyHitTest(Pending& w) {
        if (w.sdl) SDL_SetWindowHitTest(w.sdl, w.draggable ? &SdlBackend::HitTest : nullptr, this);
    }

    // The window manager keeps a window with an owner above that owner (dialogs, menus, tips).
    void ApplyOwner(Pending& w) {
        if (!w.sdl) return;
        SDL_Window* owner = Find(w.owner);
        SDL_SysWMinfo child{}, parent{};
        SDL_VERSION(&child.version);
        SDL_VERSION(&parent.version);
        if (!SDL_GetWindowWMInfo(w.sdl, &child) || child.subsystem != SDL_SYSWM_X11) {
            if (owner) SDL_SetWindowModalFor(w.sdl, owner);
            return;
        }
        if (!owner || !SDL_GetWindowWMInfo(owner, &parent)) {
            XDeleteProperty(child.info.x11.display, child.info.x11.window,
                            XInternAtom(child.info.x11.display, "WM_TRANSIENT_FOR", False));
            return;
        }
        XSetTransientForHint(child.info.x11.display, child.info.x11.window, parent.info.x11.window);
        XFlush(child.info.x11.display);
    }

    bool Realise(WindowHandle hwnd, Pending& w) {
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
        if (w.kind == WindowKind::Popup)
            flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
        else if (w.kind == WindowKind::Tooltip)
            flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR;
        if (w.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        w.sdl = SDL_CreateWindow(w.title.c_str(), w.rect.left * m_scale, w.rect.top * m_scale,
                                 std::max(w.rect.Width(), 1) * m_scale,
                                 std::max(w.rect.Height(), 1) * m_scale, flags);
        if (!w.sdl) return false;
        m_bySdlId[SDL_GetWindowID(w.sdl)] = hwnd;
        ApplyIcon(w);
        ApplyOwner(w);
        ApplyHitTest(w);
        return true;
    }

    SDL_Window* Find(WindowHandle hwnd) const {
        auto it = m_windows.find(hwnd);
        return it == m_windows.end() ? nullptr : it->second.sdl;
    }

    // Without a window manager SDL gives every window it maps the input focus, a tip too. The tip hands it
    // back, and the round trip must not look like a deactivation to the window under the pointer (it would
    // drop its hover, and with it the tip).
    void HandFocusBack(SDL_Window* tip, SDL_Window* owner) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(tip, &info) || info.subsystem != SDL_SYSWM_X11) return;
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(info.info.x11.display, &focus, &revert);
        if (focus != info.info.x11.window) return;
        SDL_SetWindowInputFocus(owner);
        m_focusLent.insert(FromSdl(SDL_GetWindowID(owner)));
    }

    WindowHandle FromSdl(Uint32 id) const {
        auto it = m_bySdlId.find(id);
        return it == m_bySdlId.end() ? 0 : it->second;
    }

    // SDL names the window that has its mouse focus, which can still be none right after the focus arrived;
    // the window the pointer was last seen in is the one meant then.
    WindowHandle MouseWindow(Uint32 id) {
        if (WindowHandle hwnd = FromSdl(id)) {
            m_lastMouseWindow = hwnd;
            return hwnd;
        }
        return m_windows.count(m_lastMouseWindow) ? m_lastMouseWindow : 0;
    }

    static void Emit(const MessageSink& sink, WindowHandle hwnd, unsigned msg, unsigned wparam, long lparam) {
        if (!hwnd) return;
        MSG m;
        m.hwnd = hwnd;
        m.message = msg;
        m.wParam = wparam;
        m.lParam = lparam;
        sink(m);
    }

    void Translate(const SDL_Event& e, const MessageSink& sink) {
        if (e.type == m_wakeEvent) {
            m_wakePending = false;
            return;
        }
        switch (e.type) {
        case SDL_MOUSEMOTION:
            Emit(sink, MouseWindow(e.motion.windowID), WM_MOUSEMOVE, MouseFlags(e.motion.state),
                 MakeLParam(Logical(e.motion.x), Logical(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            TranslateButton(e.button, sink);
            break;
        case SDL_MOUSEWHEEL: {
            // The wheel message carries screen coordinates: the event's point plus the window's origin (the
            // global pointer state lags behind on X).
            WindowHandle hwnd = MouseWindow(e.wheel.windowID);
            auto it = m_windows.find(hwnd);
            if (it == m_windows.end()) break;
            int x = it->second.rect.left + Logical(e.wheel.mouseX);
            int y = it->second.rect.top + Logical(e.wheel.mouseY);
            int delta = e.wheel.y * 120 * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
            Emit(sink, hwnd, WM_MOUSEWHEEL,
                 MakeWParam(MouseFlags(SDL_GetMouseState(nullptr, nullptr)), static_cast<uint16_t>(delta)),
                 MakeLParam(x, y));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Every key arrives, with its scan code and extended bit; one without a virtual-key code still
            // arrives (code 0), followed by the character it types.
            const KeyStroke k = TranslateKey(e.key.keysym.sym, e.key.keysym.scancode);
            if (!k.vk && !k.scan && !k.character) break;
            const bool down = e.type == SDL_KEYDOWN;
            bool sys = (e.key.keysym.mod & KMOD_ALT) || k.vk == VK_MENU;
            unsigned msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            const WindowHandle hwnd = FromSdl(e.key.windowID);
            Emit(sink, hwnd, msg, k.vk, MakeKeyLParam(k.scan, k.extended, down, e.key.repeat != 0));
            // With text input on, the character comes as text input; otherwise it is sent here.
            if (down && k.character && !SDL_IsTextInputActive())
                Emit(sink, hwnd, WM_CHAR, static_cast<unsigned>(k.character),
                     MakeKeyLParam(k.scan, k.extended, true, e.key.repeat != 0));
            break;
        }
        case SDL_TEXTINPUT: {
            std::wstring text = MRender::FromUtf8(e.text.text);
            for (wchar_t c : text)
                Emit(sink, FromSdl(e.text.windowID), WM_CHAR, static_cast<unsigned>(c), 1);
            break;
        }
        case SDL_TEXTEDITING: {
            m_composition = MRender::FromUtf8(e.edit.text);
            Emit(sink, FromSdl(e.edit.windowID), WM_IME_COMPOSITION,
                 static_cast<unsigned>(std::max(0, e.edit.start)), 0);
            break;
        }
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(e.window, sink);
            break;
        default:
            break;
        }
    }

    void TranslateButton(const SDL_MouseButtonEvent& b, const MessageSink& sink) {
        const bool down = b.type == SDL_MOUSEBUTTONDOWN;
        unsigned msg = 0;
        // The second press of a double click arrives as the double-click message, as Win32 sends it.
        const bool dbl = down && b.clicks >= 2 && b.clicks % 2 == 0;
        switch (b.button) {
        case SDL_BUTTON_LEFT:
            msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT:
            msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
            break;
        case SDL_BUTTON_MIDDLE:
            msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        default:
            return;
        }
        Emit(sink, MouseWindow(b.windowID), msg, MouseFlags(SDL_GetMouseState(nullptr, nullptr)),
             MakeLParam(Logical(b.x), Logical(b.y)));
    }

    void TranslateWindowEvent(const SDL_WindowEvent& w, const MessageSink& sink) {
        WindowHandle hwnd = FromSdl(w.windowID);
        switch (w.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
            Emit(sink, hwnd, UM_EXPOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (auto it = m_windows.find(hwnd); it != m_windows.end())
                it->second.rect =
                    CRect(Logical(w.data1), Logical(w.data2), Logical(w.data1) + it->second.rect.Width(),
                          Logical(w.data2) + it->second.rect.Height());
            Emit(sink, hwnd, WM_MOVE, 0, MakeLParam(Logical(w.data1), Logical(w.data2)));
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Emit(sink, hwnd, UM_EXPOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_LEAVE:
            Emit(sink, hwnd, WM_MOUSELEAVE, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_focusLent.erase(hwnd);
            Emit(sink, hwnd, WM_NCACTIVATE, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (m_focusLent.count(hwnd)) break; // lent to a tip for a moment, see HandFocusBack
            Emit(sink, hwnd, WM_NCACTIVATE, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // A request, not an order: the window decides (a disabled owner of a modal dialog ignores it).
            Emit(sink, hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        default:
            break;
        }
    }

    std::map<WindowHandle, Pending> m_windows;
    std::map<Uint32, WindowHandle> m_bySdlId;
    std::set<WindowHandle> m_focusLent; // windows whose focus a tip took and gave back
    std::map<CursorKind, SDL_Cursor*> m_cursors;
    WindowHandle m_next = 1;
    WindowHandle m_lastMouseWindow = 0;
    int m_scale = 1;
    std::wstring m_composition;
    Uint32 m_wakeEvent = 0;
    std::atomic<bool> m_wakePending{false};
    int m_displayFd = -1;
    int m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

} // namespace

std::unique_ptr<Backend> CreateSdlBackend() {
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->Start()) return nullptr;
    return backend;
}

} // namespace TavikUI
