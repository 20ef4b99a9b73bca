// The three dialogs driven through their windows: message box results, the close-behaviour choice,
// and the wait dialog ended by the worker or by a device change.
#include "tests/ui/WindowTestSupport.h"

#include "ui/dialogs/CUIMessageBox.h"
#include "ui/dialogs/CloseWindowTipDlg.h"
#include "ui/dialogs/WaitDlg.h"

#include "TavikUI/MRender.h"

using namespace TavikUI;
using namespace std::chrono_literals;

namespace {

void Click(MWindow& w, int x, int y) {
    Manager::PostMessage(w.GetSafeHwnd(), WM_MOUSEMOVE, 0, MakeLParam(x, y));
    Manager::PostMessage(w.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y));
    Manager::PostMessage(w.GetSafeHwnd(), WM_LBUTTONUP, 0, MakeLParam(x, y));
}

// Ends any modal loop left running after `ms`, so a fault fails the test instead of hanging it.
class Guard {
public:
    Guard(MWindow& w, unsigned ms) {
        const WindowHandle hwnd = w.GetSafeHwnd();
        m_id = Manager::SetCallbackTimer(ms, [hwnd] { Manager::PostMessage(hwnd, WM_CLOSE, 99, 0); });
    }
    ~Guard() { Manager::KillCallbackTimer(m_id); }

private:
    unsigned m_id;
};

} // namespace

// Catches a message box answering "yes" for anything but its first button, or Return agreeing to a
// question whose default is no.
TEST_F(WindowTest, MessageBoxResults) {
    const struct {
        const char* what;
        MessageBoxStyle style;
        std::function<void(MWindow&)> act;
        unsigned result;
    } cases[] = {
        {"OK", MessageBoxStyle::Ok, [](MWindow& w) { Click(w, 190, 175); }, MESSAGE_BOX_FIRST},
        {"yes", MessageBoxStyle::YesNo, [](MWindow& w) { Click(w, 120, 175); }, MESSAGE_BOX_FIRST},
        {"no", MessageBoxStyle::YesNo, [](MWindow& w) { Click(w, 260, 175); }, MESSAGE_BOX_SECOND},
        {"Escape", MessageBoxStyle::YesNo,
         [](MWindow& w) { Manager::PostMessage(w.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 1); },
         MESSAGE_BOX_SECOND},
        {"closed", MessageBoxStyle::YesNo,
         [](MWindow& w) { Manager::PostMessage(w.GetSafeHwnd(), WM_CLOSE, 0, 0); }, MESSAGE_BOX_SECOND},
        {"Return on the focused yes", MessageBoxStyle::YesNo,
         [](MWindow& w) { Manager::PostMessage(w.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 1); },
         MESSAGE_BOX_FIRST},
        {"Return on a question whose default is no", MessageBoxStyle::YesNoDefaultNo,
         [](MWindow& w) { Manager::PostMessage(w.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 1); },
         MESSAGE_BOX_SECOND},
        {"yes on a question whose default is no", MessageBoxStyle::YesNoDefaultNo,
         [](MWindow& w) { Click(w, 120, 175); }, MESSAGE_BOX_FIRST},
    };
    for (const auto& c : cases) {
        CUIMessageBox box(L"Title", L"Question?", c.style);
        ASSERT_TRUE(box.Create(m_window->GetSafeHwnd(), CUIMessageBox::kCaption, 0x96020000u,
                               WS_EX_TOOLWINDOW, CRect(0, 0, 380, 200)));
        c.act(box);
        Guard guard(box, 3000);
        EXPECT_EQ(CUIMessageBox::ResultOf(box.ShowModal(SW_SHOW)), c.result) << c.what;
    }
}

// Catches the close-behaviour dialog storing a choice when it is dismissed, or storing the wrong one.
TEST_F(WindowTest, CloseBehaviourDialogStoresOnlyAnAppliedChoice) {
    const struct {
        const char* what;
        const char* stored;
        std::function<void(MWindow&)> act;
        int after;
    } cases[] = {
        {"apply the preselected tray choice", "0", [](MWindow& w) { Click(w, 290, 165); }, 1},
        {"choose quit, apply", "1", [](MWindow& w) { Click(w, 40, 110), Click(w, 290, 165); }, 2},
        {"choose tray, apply", "2", [](MWindow& w) { Click(w, 40, 75), Click(w, 290, 165); }, 1},
        {"choose quit, then Escape", "0",
         [](MWindow& w) {
             Click(w, 40, 110);
             Manager::PostMessage(w.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 1);
         },
         0},
        {"closed by the window manager", "1",
         [](MWindow& w) { Manager::PostMessage(w.GetSafeHwnd(), WM_CLOSE, 0, 0); }, 1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteSettingString("exit_mode", c.stored));
        CloseWindowTipDlg dialog;
        ASSERT_TRUE(dialog.Create(m_window->GetSafeHwnd(), CloseWindowTipDlg::kCaption, 0x96020000u, 0,
                                  CRect(0, 0, 360, 200)));
        c.act(dialog);
        Guard guard(dialog, 3000);
        dialog.ShowModal(SW_SHOW);
        EXPECT_EQ(ReadSettingInt("exit_mode"), c.after) << c.what;
    }
}

// Catches a wait dialog that the worker's end of a write job does not close.
TEST_F(WindowTest, WorkerClosesTheWaitDialog) {
    PlugKeyboard();
    bool shown = false;
    Manager::PostTask([&] {
        for (MWindow* w : Manager::GetWindows())
            if (w->GetWindowTextW() == WaitDlg::kCaption) shown = true;
    });
    m_controller->QueueLightingUpload();
    m_controller->ShowWaitDialog();
    Guard guard(*m_window, 5000);
    const auto started = std::chrono::steady_clock::now();
    while (!shown && std::chrono::steady_clock::now() - started < 5s)
        Pump();
    Pump(); // the modal loop ran inside the pump and has returned
    ASSERT_TRUE(m_controller->WaitUntilIdle(10s));
    Pump();
    for (MWindow* w : Manager::GetWindows())
        EXPECT_NE(w->GetWindowTextW(), WaitDlg::kCaption) << "still open";
    EXPECT_TRUE(m_window->IsWindowVisible()) << "the guard did not have to close the main window";
}

// Catches a wait dialog that no job ends staying open through a device change.
TEST_F(WindowTest, DeviceChangeClosesTheWaitDialog) {
    m_controller->Start();
    ASSERT_TRUE(m_controller->WaitUntilIdle(10s));
    Pump(); // the first scan's reports
    m_controller->ShowWaitDialog();
    bool sawOpen = false;
    Manager::SetCallbackTimer(100, [&] {
        for (MWindow* w : Manager::GetWindows())
            if (w->GetWindowTextW() == WaitDlg::kCaption && !sawOpen) {
                sawOpen = true;
                ASSERT_TRUE(m_emulator.Plug(ConnectionModeCode::Cable));
                m_controller->QueueJob(JOB_RESCAN);
            }
    });
    Guard guard(*m_window, 8000);
    const auto started = std::chrono::steady_clock::now();
    while (!sawOpen && std::chrono::steady_clock::now() - started < 8s)
        Pump();
    EXPECT_TRUE(sawOpen);
    Pump();
    for (MWindow* w : Manager::GetWindows())
        EXPECT_NE(w->GetWindowTextW(), WaitDlg::kCaption) << "still open";
    EXPECT_TRUE(m_window->IsWindowVisible()) << "the guard did not have to close the main window";
}
