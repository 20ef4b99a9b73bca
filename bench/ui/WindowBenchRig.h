// The main window over a real controller, database and emulated keyboard, in a folder of its own,
// on the offscreen backend: what the page benchmarks start from.
#pragma once

#include "app/KeyboardController.h"
#include "link/DeviceLink.h"
#include "link/PacingClock.h"
#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "sim/KeyboardEmulator.h"
#include "store/ProfileDatabase.h"
#include "tests/TempFolder.h"
#include "ui/KeyboardDlg.h"

#include "TavikUI/Manager.h"
#include "TavikUI/Messages.h"
#include "TavikUI/OffscreenBackend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Each page benchmark runs at 1x and 2x, five times, and reports the aggregates in milliseconds.
inline void AtBothScales(benchmark::internal::Benchmark* b) {
    b->ArgName("scale")
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

class WindowBenchRig {
public:
    class Host final : public IWindowHost {
    public:
        bool TrayAvailable() override { return false; }
        void Quit(int) override {}
        void OpenAddress(const std::string&) override {}
    };
    // No worker runs here to close the wait dialog an upload opens: it would wait for ever.
    class QuietWindow final : public KeyboardDlg {
    public:
        using KeyboardDlg::KeyboardDlg;
        void RunWaitDialog() override {}
    };

    // `fill` may store what the benchmark needs once the catalogue is loaded, before the pages read it.
    WindowBenchRig(int scale, PageTab page, const std::function<void(ProfileDatabase&)>& fill = {}) {
        if (!m_folder.Made()) std::abort();
        setenv("XDG_CONFIG_HOME", m_folder.Path("config").c_str(), 1);
        setenv("XDG_DATA_HOME", m_folder.Path("data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", m_folder.Root().c_str(), 1);
        SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
        SetCurrentLanguage(1033);
        auto backend = std::make_unique<TavikUI::OffscreenBackend>();
        backend->SetDesktopScale(scale);
        if (!TavikUI::Manager::InitGdiplus(std::move(backend))) std::abort();
        TavikUI::Manager::SetModuleFolder(L"" MOLVANE_BINARY_DIR "/bin/");
        if (!MakeDirectoryPath(GetDatabaseFolder())) std::abort();
        m_window = std::make_unique<QuietWindow>(m_host);
        m_controller = std::make_unique<KeyboardController>(m_db, m_link, *m_window, &m_clock);
        // Recording, if a benchmark starts it, must not wait on this machine's real keyboards.
        m_controller->SetRecordingNodes({"/nonexistent/event99"});
        m_window->Attach(m_controller.get());
        if (!m_controller->LoadCatalogueAndLayout().Ok()) std::abort();
        if (fill) fill(m_db);
        m_controller->LoadPages(LOAD_ALL);
        if (!m_window->CreateMainWindow(false)) std::abort();
        m_window->OpenPage(page);
        TavikUI::Manager::PumpPending();
        m_window->UpdateWindow();
    }
    ~WindowBenchRig() {
        m_controller->Stop();
        m_window->Attach(nullptr);
        m_controller.reset();
        m_window.reset();
        m_db.Close();
        TavikUI::Manager::UnInitGdiplus();
        TavikUI::Manager::SetModuleFolder(L"");
    }
    WindowBenchRig(const WindowBenchRig&) = delete;
    WindowBenchRig& operator=(const WindowBenchRig&) = delete;

    KeyboardDlg& Window() { return *m_window; }
    KeyboardController& Controller() { return *m_controller; }
    ProfileDatabase& Database() { return m_db; }

    // Logical pixels the window painted since it was made: read before and after a benchmark's rounds,
    // it says how much of the window each round repainted (a round that repaints all of it costs
    // 921 600 at 1280x720).
    long long PaintedArea() const { return m_window->m_pm.GetPaintedArea(); }
    long long WindowArea() const {
        const TavikUI::CRect client = m_window->GetClientRect();
        return static_cast<long long>(client.Width()) * client.Height();
    }
    // The counters every page benchmark reports: painted pixels per round, and the window's pixels.
    void CountPainted(benchmark::State& state, long long paintedBefore) const {
        const auto rounds = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["paint_px"] = static_cast<double>(PaintedArea() - paintedBefore) / rounds;
        state.counters["window_px"] = static_cast<double>(WindowArea());
    }

    // Left button down and up at `at`, as the pointer would press there.
    void Click(TavikUI::CPoint at) {
        using namespace TavikUI;
        const WindowHandle hwnd = m_window->GetSafeHwnd();
        MoveTo(at);
        Manager::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(at.x, at.y));
        Manager::SendMessage(hwnd, WM_LBUTTONUP, 0, MakeLParam(at.x, at.y));
    }

    // The pointer moved to `at` with no button held.
    void MoveTo(TavikUI::CPoint at) {
        using namespace TavikUI;
        Manager::SendMessage(m_window->GetSafeHwnd(), WM_MOUSEMOVE, 0, MakeLParam(at.x, at.y));
    }

    // Each round clicks the next of `points` by turns (so that every round changes something) and paints
    // the frame that shows it; the counters get the pixels a round painted. The turns start at `first`.
    void ClickByTurns(benchmark::State& state, const std::vector<TavikUI::CPoint>& points, size_t first = 0) {
        ByTurns(state, points, first, [this](TavikUI::CPoint at) { Click(at); });
    }
    // The same with the pointer moved onto each point, no button held.
    void MoveByTurns(benchmark::State& state, const std::vector<TavikUI::CPoint>& points) {
        ByTurns(state, points, 0, [this](TavikUI::CPoint at) { MoveTo(at); });
    }

private:
    void ByTurns(benchmark::State& state, const std::vector<TavikUI::CPoint>& points, size_t round,
                 const std::function<void(TavikUI::CPoint)>& pointer) {
        const long long before = PaintedArea();
        for (auto _ : state) {
            pointer(points[round++ % points.size()]);
            m_window->UpdateWindow();
        }
        CountPainted(state, before);
    }

    TempFolder m_folder{"molvane-bench"}; // first: removed after everything that writes into it
    VirtualPacingClock m_clock;
    KeyboardEmulator m_emulator{KeyboardEmulator::DefaultModes(), &m_clock};
    DeviceLink m_link{m_emulator.CreateBackend(), &m_clock};
    ProfileDatabase m_db;
    Host m_host;
    std::unique_ptr<KeyboardDlg> m_window;
    std::unique_ptr<KeyboardController> m_controller;
};
