// Faults found by using the framework as a new user would: closing under a modal loop, a timer that never
// sleeps, focus left nowhere, stale pointer state, coordinates from the wrong source, lost keys.
#include "ToolkitTestSupport.h"

#include "TavikUI/KeyTranslation.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MScroll.h"
#include "TavikUI/MenuWnd.h"
#include "TavikUI/SdlBackend.h"

#include <cstdlib>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace toolkit_test {
namespace {

using FrameworkFaults = ToolkitTest;

// A main window whose button opens a modal child from its click handler and touches the button afterwards,
// as an application updates a button after its dialog returns.
class ModalOwner : public ProbeDialog {
public:
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override {
        ProbeDialog::OnMessage(id, code, wparam, lparam);
        if (code != NOTIFY_CLICK || id != 1) return 0;
        ProbeControl* button = static_cast<ProbeControl*>(GetControl(1));
        ProbeDialog child;
        child.Create(GetSafeHwnd(), L"child", WS_POPUP, 0, CRect(0, 0, 100, 80));
        const WindowHandle self = GetSafeHwnd();
        const WindowHandle child_hwnd = child.GetSafeHwnd();
        Manager::PostTask([=, this] {
            for (unsigned request : requests)
                Manager::PostMessage(self, request,
                                     request == WM_SYSCOMMAND ? static_cast<unsigned>(SC_CLOSE) : 0u, 0);
            Manager::PostTask([=, this] {
                pending_while_modal = IsClosePending();
                alive_while_modal = IsWindow();
                Manager::PostMessage(child_hwnd, UM_CLOSE_WINDOW, IDCANCEL, 0);
            });
        });
        child_result = child.ShowModal(SW_SHOW);
        // The window's controls must still exist here, whatever was asked of the window meanwhile.
        button_ups_after = button->ups;
        return 0;
    }
    std::vector<unsigned> requests;
    bool pending_while_modal = false;
    bool alive_while_modal = false;
    unsigned child_result = 0;
    int button_ups_after = -1;
};

// Catches a close request that destroys the window under its own click handler while a modal child runs
// (use after free), and a window-system close that a disabled owner obeys.
TEST_F(FrameworkFaults, CloseWhileModalWaitsForTheHandlerOrIsIgnored) {
    struct Case {
        std::vector<unsigned> requests;
        bool closed_after;
        bool pending;
    };
    const Case cases[] = {
        {{WM_SYSCOMMAND}, false, false}, // the window manager's close on a disabled owner: ignored
        {{WM_CLOSE}, true, true},        // the application's close: after the handler returned
        {{WM_SYSCOMMAND, WM_CLOSE}, true, true},
    };
    for (const Case& c : cases) {
        ModalOwner owner;
        owner.requests = c.requests;
        owner.Create(0, L"owner", WS_POPUP, 0, CRect(100, 100, 500, 400));
        owner.ShowWindow(SW_SHOW);
        owner.AddProbe(1, CRect(10, 10, 60, 60));
        Manager::PumpPending();
        Click(owner, 20, 20);
        EXPECT_EQ(owner.child_result, 2u);
        EXPECT_TRUE(owner.alive_while_modal);
        EXPECT_EQ(owner.pending_while_modal, c.pending);
        EXPECT_EQ(owner.button_ups_after, 1);
        Manager::PumpPending();
        EXPECT_EQ(owner.IsWindow(), !c.closed_after);
    }
    // Enabled again, the window obeys the window manager's close.
    ProbeDialog& dlg = Dialog();
    Manager::PostMessage(dlg.GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Manager::PumpPending();
    EXPECT_FALSE(dlg.IsWindow());
}

// A control that reports a change on its first `busy` ticks only.
class TickingProbe : public ProbeControl {
public:
    using ProbeControl::ProbeControl;
    int OnControlTimer() override { return ++ticks <= busy ? 1 : 0; }
    int busy = 0;
};

// Catches an animation timer that keeps waking for controls that do nothing on a tick (an empty battery
// indicator): it must stop on the first tick that changed nothing.
TEST_F(FrameworkFaults, AnimationTimerStopsWhenATickChangesNothing) {
    for (int busy : {0, 3}) {
        SCOPED_TRACE(busy);
        m_dialog.reset();
        ProbeDialog& dlg = Dialog();
        auto* c = dlg.AddProbe<TickingProbe>(1, CRect());
        c->busy = busy;
        dlg.SetMTimer(1);
        c->AddMTimer();
        c->SetRunTimer(1);
        ASSERT_TRUE(dlg.m_pm.IsAnimationArmed());
        for (int i = 0; i < 100 && dlg.m_pm.IsAnimationArmed(); ++i) {
            MSG msg;
            ASSERT_TRUE(Manager::GetMessage(msg));
            Manager::DispatchMessage(msg);
        }
        EXPECT_FALSE(dlg.m_pm.IsAnimationArmed());
        EXPECT_EQ(c->ticks, busy + 1);
        EXPECT_EQ(Manager::CountActiveTimers(), 0);
        // A control that wants ticks again wakes the timer.
        c->SetRunTimer(1);
        EXPECT_TRUE(dlg.m_pm.IsAnimationArmed());
    }
}

// Catches focus left nowhere after a dialog or menu closes (Escape and Tab then reach no window), and a tip
// window that takes the focus when shown.
TEST_F(FrameworkFaults, FocusReturnsToTheOwnerAndTipsNeverTakeIt) {
    ProbeDialog& owner = Dialog();
    EXPECT_EQ(m_backend->GetFocusedWindow(), owner.GetSafeHwnd());
    {
        ProbeDialog child;
        child.Create(owner.GetSafeHwnd(), L"child", WS_POPUP, 0, CRect(0, 0, 100, 80));
        Manager::PostTask([&] { child.DoCancel(); });
        EXPECT_EQ(child.ShowModal(SW_SHOW), 2u);
    }
    EXPECT_EQ(m_backend->GetFocusedWindow(), owner.GetSafeHwnd());
    auto* menu = new MenuWnd(&owner);
    menu->Create(owner.GetSafeHwnd(), CPoint(120, 120), WM_USER + 1001);
    menu->AddMenu(L"One", 1, L"");
    const WindowHandle menu_hwnd = menu->GetSafeHwnd();
    Manager::PostTask([menu_hwnd] { Manager::PostMessage(menu_hwnd, WM_CLOSE, 0, 0); });
    menu->ShowModal(SW_SHOW);
    EXPECT_EQ(m_backend->GetFocusedWindow(), owner.GetSafeHwnd());

    ProbeDialog tip;
    tip.Create(owner.GetSafeHwnd(), L"tip", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
               CRect(0, 0, 80, 20));
    EXPECT_EQ(m_backend->Find(tip.GetSafeHwnd())->kind, WindowKind::Tooltip);
    tip.ShowWindow(SW_SHOW);
    tip.SetFocus();
    EXPECT_EQ(m_backend->GetFocusedWindow(), owner.GetSafeHwnd());
}

// A backend whose global pointer position lags behind, as X's does while events are queued.
class StaleCursorBackend : public OffscreenBackend {
public:
    bool GetCursorScreenPos(CPoint& pt) const override {
        pt = CPoint(5, 5);
        return true;
    }
};

// Catches wheel hit tests that read the global pointer state instead of the event, after the window system
// moved the window.
TEST_F(FrameworkFaults, WheelTakesItsPointFromTheEvent) {
    Manager::UnInitGdiplus();
    auto backend = std::make_unique<StaleCursorBackend>();
    m_backend = backend.get();
    ASSERT_TRUE(Manager::InitGdiplus(std::move(backend)));
    ProbeDialog& dlg = Dialog();
    ProbeControl* a = dlg.AddProbe(1, CRect(10, 10, 60, 60));
    ASSERT_TRUE(m_backend->DragWindow(dlg.GetSafeHwnd(), CPoint(200, 200), CPoint(330, 290)));
    Manager::PumpPending();
    EXPECT_EQ(dlg.GetWindowRect(), CRect(130, 90, 530, 390));
    // Screen (150, 120) is client (20, 30) of the moved window: inside the probe.
    Manager::PostMessage(dlg.GetSafeHwnd(), WM_MOUSEWHEEL, MakeWParam(0, static_cast<uint16_t>(-120)),
                         MakeLParam(150, 120));
    Manager::PumpPending();
    EXPECT_EQ(a->scrolls, std::vector<unsigned>{1});
}

// Catches a hover cursor that stays after the pointer left its control, a tooltip that outlives the
// window's activation, and a wheel that leaves the control under the pointer stale.
TEST_F(FrameworkFaults, PointerStateIsNotLeftStale) {
    ProbeDialog& dlg = Dialog();
    ProbeControl* hand = dlg.AddProbe(1, CRect(10, 10, 60, 60));
    hand->SetCursorEx(L"hand");
    hand->SetTooltip(L"tip");
    Move(dlg, 20, 20);
    EXPECT_EQ(m_backend->Find(dlg.GetSafeHwnd())->cursor, CursorKind::Hand);
    EXPECT_EQ(dlg.m_pm.GetTooltipText(), L"tip");
    Manager::PostMessage(dlg.GetSafeHwnd(), WM_NCACTIVATE, 0, 0);
    Manager::PumpPending();
    EXPECT_EQ(dlg.m_pm.GetTooltipText(), L"");
    Move(dlg, 20, 20);
    Move(dlg, 200, 200);
    EXPECT_EQ(m_backend->Find(dlg.GetSafeHwnd())->cursor, CursorKind::Arrow);

    auto* panel = static_cast<MPanel*>(dlg.m_pm.AddControl(
        std::make_unique<MPanel>(static_cast<MObject*>(&dlg), 60, CRect(100, 100, 300, 200), 1), 1));
    struct WheellessProbe : ProbeControl {
        using ProbeControl::ProbeControl;
        int OnControlScroll(int, unsigned, CPoint) override { return 0; }
    };
    auto* top = static_cast<ProbeControl*>(
        panel->AddChild(std::make_unique<WheellessProbe>(panel, 61, CRect(110, 110, 290, 150)), 1));
    auto* below = static_cast<ProbeControl*>(
        panel->AddChild(std::make_unique<WheellessProbe>(panel, 62, CRect(110, 210, 290, 250)), 1));
    panel->SetVirtualHeight(200);
    Move(dlg, 120, 120);
    EXPECT_EQ(panel->GetMouseChild(), top);
    const int below_moves = below->moves;
    // Scrolled to the end (offset 100), content row 220 is under the pointer: inside `below`.
    for (int i = 0; i < 12; ++i)
        Manager::PostMessage(dlg.GetSafeHwnd(), WM_MOUSEWHEEL, MakeWParam(0, static_cast<uint16_t>(-120)),
                             MakeLParam(220, 220));
    Manager::PumpPending();
    ASSERT_EQ(panel->GetScrollOffset(), CPoint(0, 100));
    EXPECT_GT(below->moves, below_moves);
    EXPECT_EQ(below->last_move, CPoint(120, 220));
    EXPECT_EQ(panel->GetMouseChild(), below);
}

// Catches scroll notifications of a panel's own bars that never reach the window.
TEST_F(FrameworkFaults, PanelScrollNotificationsPassUp) {
    ProbeDialog& dlg = Dialog();
    auto* panel = static_cast<MPanel*>(dlg.m_pm.AddControl(
        std::make_unique<MPanel>(static_cast<MObject*>(&dlg), 60, CRect(0, 0, 200, 100), 1), 1));
    panel->SetVirtualHeight(300);
    // A press on the vertical bar's track (x 193..200) below the thumb pages down by 300 * 100 / 400.
    Click(dlg, 196, 80);
    const std::vector<Notification> expected = {{1, NOTIFY_SCROLL, 75, 0}};
    EXPECT_EQ(dlg.notes, expected);
}

// Catches keys dropped for lacking a virtual-key code, lost scan codes and extended bits, and layouts whose
// letters are not where QWERTY has them.
TEST_F(FrameworkFaults, KeysCarryScanCodeExtendedBitAndSide) {
    constexpr int kNoChar = 1 << 30;
    struct Case {
        const char* what;
        int sym, scancode;
        unsigned vk, scan;
        bool extended;
        wchar_t character;
    };
    const Case cases[] = {
        {"a", 'a', 4, 'A', 0x1E, false, 0},
        {"AZERTY a on the Q key", 'a', 20, 'A', 0x10, false, 0},
        {"Cyrillic ef on the A key", 0x444, 4, 'A', 0x1E, false, 0},
        {"F13", kNoChar | 104, 104, VK_F13, 0x64, false, 0},
        {"F24", kNoChar | 115, 115, VK_F24, 0x76, false, 0},
        {"right Ctrl", kNoChar | 228, 228, VK_CONTROL, 0x1D, true, 0},
        {"left Ctrl", kNoChar | 224, 224, VK_CONTROL, 0x1D, false, 0},
        {"right Shift", kNoChar | 229, 229, VK_SHIFT, 0x36, false, 0},
        {"right Alt", kNoChar | 230, 230, VK_MENU, 0x38, true, 0},
        {"Delete", 127, 76, VK_DELETE, 0x53, true, 0},
        {"keypad Enter", kNoChar | 88, 88, VK_RETURN, 0x1C, true, 0},
        {"next track", kNoChar | 258, 258, VK_MEDIA_NEXT_TRACK, 0x19, true, 0},
        {"volume up", kNoChar | 128, 128, VK_VOLUME_UP, 0x30, true, 0},
        {"keypad =", kNoChar | 103, 103, 0, 0x59, false, 0},
        {"a key only its character names", 0xE9, 0, 0, 0, false, 0xE9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyStroke k = TranslateKey(c.sym, c.scancode);
        EXPECT_EQ(k.vk, c.vk);
        EXPECT_EQ(k.scan, c.scan);
        EXPECT_EQ(k.extended, c.extended);
        EXPECT_EQ(k.character, c.character);
        // A key message's scan code leads back to the key's position, whatever the layout typed.
        if (k.scan) {
            EXPECT_EQ(UsageOfScanCode(k.scan, k.extended), c.scancode);
        }
    }
    EXPECT_EQ(UsageOfScanCode(0x1C, false), 40) << "Enter";
    EXPECT_EQ(UsageOfScanCode(0x1C, true), 88) << "keypad Enter";
    EXPECT_EQ(UsageOfScanCode(0, false), 0);
    EXPECT_EQ(UsageOfScanCode(0x1FF, false), 0);
    // The key state tells the sides apart and keeps the generic code down while either side is.
    ProbeDialog& dlg = Dialog();
    auto key = [&](unsigned msg, unsigned vk, unsigned scan, bool ext) {
        Manager::PostMessage(dlg.GetSafeHwnd(), msg, vk, MakeKeyLParam(scan, ext, msg == WM_KEYDOWN, false));
        Manager::PumpPending();
    };
    key(WM_KEYDOWN, VK_SHIFT, 0x36, false);
    EXPECT_TRUE(Manager::IsKeyDown(VK_RSHIFT));
    EXPECT_FALSE(Manager::IsKeyDown(VK_LSHIFT));
    key(WM_KEYDOWN, VK_SHIFT, 0x2A, false);
    key(WM_KEYUP, VK_SHIFT, 0x36, false);
    EXPECT_TRUE(Manager::IsKeyDown(VK_SHIFT));
    EXPECT_TRUE(Manager::IsKeyDown(VK_LSHIFT));
    key(WM_KEYUP, VK_SHIFT, 0x2A, false);
    EXPECT_FALSE(Manager::IsKeyDown(VK_SHIFT));
    key(WM_KEYDOWN, VK_CONTROL, 0x1D, true);
    EXPECT_TRUE(Manager::IsKeyDown(VK_RCONTROL));
    EXPECT_TRUE(Manager::IsKeyDown(VK_CONTROL));
    EXPECT_FALSE(Manager::IsKeyDown(VK_LCONTROL));
    // A key without a virtual-key code still reaches the controls, with its scan code.
    ProbeControl* p = dlg.AddProbe(1, CRect(10, 10, 60, 60));
    Move(dlg, 20, 20);
    key(WM_KEYDOWN, 0, 0x59, false);
    ASSERT_FALSE(p->keys.empty());
    EXPECT_EQ(p->keys.back().first, 0u);
}

} // namespace
} // namespace toolkit_test

namespace toolkit_test {
namespace {

// Catches descriptors that the loop does not watch (a monitor or socket would need a thread or a timer),
// callbacks re-entered from a modal loop inside themselves, and callbacks that outlive RemoveFd.
TEST_F(FrameworkFaults, LoopWatchesDescriptorsWithoutPolling) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string got;
    int nested_calls = 0;
    ASSERT_TRUE(Manager::AddFd(p[0], POLLIN, [&](int fd, short revents) {
        EXPECT_TRUE(revents & POLLIN);
        ++nested_calls;
        // A modal loop inside the callback does not call it again for the still readable descriptor.
        Manager::PumpPending();
        char buf[16];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        Manager::PostTask([] {});
    }));
    EXPECT_TRUE(Manager::IsFdWatched(p[0]));
    const int waits_before = m_backend->GetWakeCount();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_EQ(write(p[1], "hi", 2), 2);
    });
    MSG msg;
    ASSERT_TRUE(Manager::GetMessage(msg));
    writer.join();
    EXPECT_EQ(got, "hi");
    EXPECT_EQ(nested_calls, 1);
    // One wait ended by the descriptor, not a wake-up every few milliseconds.
    EXPECT_LE(m_backend->GetWakeCount() - waits_before, 2);
    Manager::RemoveFd(p[0]);
    EXPECT_FALSE(Manager::IsFdWatched(p[0]));
    ASSERT_EQ(write(p[1], "x", 1), 1);
    Manager::PumpPending();
    EXPECT_EQ(got, "hi");
    EXPECT_FALSE(Manager::AddFd(-1, POLLIN, [](int, short) {}));
    close(p[0]);
    close(p[1]);
}

} // namespace
} // namespace toolkit_test

namespace toolkit_test {
namespace {

// Catches layered windows shown with black corners: the window is marked layered for the window system, its
// transparent corners stay transparent in the picture, and the shape used without a compositor cuts them.
TEST_F(FrameworkFaults, LayeredWindowsKeepTheirAlpha) {
    // A 20 x 20 background with a transparent 4-pixel corner square at each corner.
    cairo_surface_t* bk = MRender::CreateARGB32Bitmap(20, 20);
    cairo_t* c = cairo_create(bk);
    MRender::DrawColor(c, CRect(0, 0, 20, 20), 0xFF204060);
    cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
    for (CPoint at : {CPoint(0, 0), CPoint(16, 0), CPoint(0, 16), CPoint(16, 16)}) {
        cairo_rectangle(c, at.x, at.y, 4, 4);
        cairo_fill(c);
    }
    cairo_destroy(c);
    cairo_surface_write_to_png(bk, (m_dir / "skins" / "theme1" / "round_bk.png").c_str());
    cairo_surface_destroy(bk);

    ProbeDialog dlg;
    dlg.SetLayeredWindow(1);
    dlg.Create(0, L"layered", WS_POPUP, 0, CRect(0, 0, 100, 60));
    ASSERT_EQ(dlg.LoadBKImage(L"round_bk.png"), 1);
    dlg.SetBackMode(BackModeNineGrid, 4);
    dlg.ShowWindow(SW_SHOW);
    Manager::PumpPending();
    EXPECT_TRUE(m_backend->Find(dlg.GetSafeHwnd())->layered);
    EXPECT_EQ(Pixel(dlg.m_pm, 0, 0), 0u);
    EXPECT_EQ(Pixel(dlg.m_pm, 99, 59), 0u);
    EXPECT_EQ(Pixel(dlg.m_pm, 50, 30), 0xFF204060u);

    cairo_surface_t* s = dlg.m_pm.GetSurface();
    cairo_surface_flush(s);
    std::vector<CRect> shape =
        MRender::OpaqueShape(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s),
                             cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    const std::vector<CRect> expected = {CRect(4, 0, 96, 4), CRect(0, 4, 100, 56), CRect(4, 56, 96, 60)};
    EXPECT_EQ(shape, expected);
    // Menus are layered: their rounded corners show what lies under them.
    auto* menu = new MenuWnd(&dlg);
    menu->Create(dlg.GetSafeHwnd(), CPoint(10, 10), WM_USER + 1001);
    EXPECT_TRUE(m_backend->Find(menu->GetSafeHwnd())->layered);
    menu->DestroyWindow();
}

// Catches a display server that refuses the connection leaving SDL on its offscreen driver: the program
// then ran on with a window nobody could see instead of saying that there is no display.
TEST(SdlBackendStart, RefusedDisplayGivesNoBackend) {
    TempFolder runtime("tavik-runtime");
    ASSERT_TRUE(runtime.Made());
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names)
        saved.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    setenv("DISPLAY", ":4242", 1); // no server listens there
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtime.Root().c_str(), 1); // no compositor's socket either
    unsetenv("SDL_VIDEODRIVER");
    const bool started = CreateSdlBackend() != nullptr;
    for (size_t i = 0; i < saved.size(); ++i)
        saved[i] ? setenv(names[i], saved[i]->c_str(), 1) : unsetenv(names[i]);
    EXPECT_FALSE(started);
}

} // namespace
} // namespace toolkit_test
