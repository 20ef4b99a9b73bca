// The macro page of the main window with a macro of 10 000 events: one wheel notch over the event
// list with its repaint (a scrolled frame), a click that selects a row, and opening the macro.
#include "app/KeyboardController.h"
#include "link/DeviceLink.h"
#include "link/PacingClock.h"
#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "sim/KeyboardEmulator.h"
#include "store/ProfileDatabase.h"
#include "ui/KeyboardDlg.h"
#include "ui/pages/MacroPage.h"

#include "TavikUI/CRecordList.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/DListBox.h"
#include "TavikUI/MScroll.h"
#include "TavikUI/Manager.h"
#include "TavikUI/Messages.h"
#include "TavikUI/OffscreenBackend.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace TavikUI;

namespace {

constexpr int kEvents = 10000;

class BenchHost final : public IWindowHost {
public:
    bool TrayAvailable() override { return false; }
    void Quit(int) override {}
    void OpenAddress(const std::string&) override {}
};

// The window over a controller and a database in a folder of its own, the macro page shown with one
// macro of kEvents events and a second, empty one.
class MacroWindow {
public:
    explicit MacroWindow(int scale) {
        std::string pattern = (std::filesystem::temp_directory_path() / "molvane-bench-XXXXXX").string();
        m_root = mkdtemp(pattern.data());
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", m_root.c_str(), 1);
        SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
        SetCurrentLanguage(1033);
        auto backend = std::make_unique<OffscreenBackend>();
        backend->SetDesktopScale(scale);
        if (!Manager::InitGdiplus(std::move(backend))) std::abort();
        Manager::SetModuleFolder(L"" MOLVANE_BINARY_DIR "/bin/");
        if (!MakeDirectoryPath(GetDatabaseFolder())) std::abort();
        m_window = std::make_unique<KeyboardDlg>(m_host);
        m_controller = std::make_unique<KeyboardController>(m_db, m_link, *m_window, &m_clock);
        m_controller->SetRecordingNodes({"/nonexistent/event99"});
        m_window->Attach(m_controller.get());
        std::string error;
        if (!m_controller->LoadCatalogueAndLayout(error)) std::abort();
        const int id = m_db.CreateMacro("Long");
        std::vector<MacroEventRecord> events;
        for (int i = 0; i < kEvents; ++i) {
            MacroEventRecord e;
            e.m_macroId = id;
            e.m_type = i % 2 ? 3 : 2;
            e.m_recordIndex = i;
            e.m_value = 'A' + (i / 2) % 26;
            e.m_delayTime = 10 + i % 500;
            e.m_description = std::string(1, static_cast<char>('A' + (i / 2) % 26));
            events.push_back(e);
        }
        if (!m_db.SaveMacroEvents(events)) std::abort();
        (void)m_db.CreateMacro("Short");
        m_controller->LoadPages(LOAD_ALL);
        if (!m_window->CreateMainWindow(false)) std::abort();
        m_window->OpenPage(PageTab::Macros);
        m_window->LoadPages(LOAD_MACROS);
        Manager::PumpPending();
        m_window->UpdateWindow();
    }
    ~MacroWindow() {
        m_controller->Stop();
        m_window->Attach(nullptr);
        m_controller.reset();
        m_window.reset();
        m_db.Close();
        Manager::UnInitGdiplus();
        Manager::SetModuleFolder(L"");
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    CRecordList& Events() { return *m_window->Macros()->EventList(); }
    KeyboardDlg& Window() { return *m_window; }
    CPoint EventPoint(int visibleRow) {
        const CRect r = Events().GetRect();
        return CPoint(r.left + 60, r.top + visibleRow * Events().GetItemHeight() + 10);
    }

private:
    std::string m_root;
    VirtualPacingClock m_clock;
    KeyboardEmulator m_emulator{KeyboardEmulator::DefaultModes(), &m_clock};
    DeviceLink m_link{m_emulator.CreateBackend(), &m_clock};
    ProfileDatabase m_db;
    BenchHost m_host;
    std::unique_ptr<KeyboardDlg> m_window;
    std::unique_ptr<KeyboardController> m_controller;
};

// One wheel notch over the event list in the middle of the macro, and the frame it repaints.
void BM_MacroPageScrollFrame(benchmark::State& state) {
    MacroWindow w(static_cast<int>(state.range(0)));
    w.Events().GetScrollVertical()->SetPos(w.Events().GetScrollVertical()->GetRange() / 2);
    w.Window().UpdateWindow();
    const WindowHandle hwnd = w.Window().GetSafeHwnd();
    const CPoint at = w.EventPoint(3);
    Manager::SendMessage(hwnd, WM_MOUSEMOVE, 0, MakeLParam(at.x, at.y));
    const CPoint screen = w.Window().ClientToScreen(at); // the wheel, as in Win32, in screen coordinates
    bool down = false;
    for (auto _ : state) {
        down = !down;
        const unsigned delta = static_cast<uint16_t>(down ? -120 : 120);
        Manager::SendMessage(hwnd, WM_MOUSEWHEEL, delta << 16, MakeLParam(screen.x, screen.y));
        w.Window().UpdateWindow();
    }
    const CRect painted = w.Window().m_pm.GetLastPaintRect();
    state.counters["last_paint_px"] = painted.Width() * painted.Height();
    state.counters["first_row"] = w.Events().GetFirstVisible();
    state.counters["rows"] = w.Events().GetItemCount();
}
BENCHMARK(BM_MacroPageScrollFrame)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A click on another row of the event list, the selection handed to the editor and repainted.
void BM_MacroPageSelectEvent(benchmark::State& state) {
    MacroWindow w(1);
    w.Events().GetScrollVertical()->SetPos(w.Events().GetScrollVertical()->GetRange() / 2);
    w.Window().UpdateWindow();
    const WindowHandle hwnd = w.Window().GetSafeHwnd();
    int row = 0;
    for (auto _ : state) {
        row = (row + 3) % 9;
        const CPoint at = w.EventPoint(row);
        Manager::SendMessage(hwnd, WM_MOUSEMOVE, 0, MakeLParam(at.x, at.y));
        Manager::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(at.x, at.y));
        Manager::SendMessage(hwnd, WM_LBUTTONUP, 0, MakeLParam(at.x, at.y));
        w.Window().UpdateWindow();
    }
    state.counters["selected"] = w.Events().GetCurSel();
}
BENCHMARK(BM_MacroPageSelectEvent)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Switching between the long and the short macro: the 10 000 events read and shown, then dropped.
void BM_MacroPageOpenLongMacro(benchmark::State& state) {
    MacroWindow w(1);
    DListBox& list = *w.Window().Macros()->MacroList();
    int index = 0;
    for (auto _ : state) {
        index = 1 - index;
        list.SetCurSel(index);
        w.Window().OnMessage(ID_MACRO_LIST, NOTIFY_CLICK, static_cast<unsigned>(index), 0);
        w.Window().UpdateWindow();
    }
}
BENCHMARK(BM_MacroPageOpenLongMacro)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
