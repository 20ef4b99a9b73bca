// The program a user starts: start-up, the controller, the main window and its modal loop.
#include "ui/MolvaneWindow.h"

#include "ui/KeyboardDlg.h"
#include "ui/ScreenCapture.h"
#include "ui/StatusNotifierTray.h"
#include "ui/WindowClipboard.h"
#include "ui/WindowIds.h"
#include "ui/dialogs/FilePathDlg.h"
#include "ui/pages/MacroPage.h"

#include "app/CommandLine.h"
#include "app/SoftwareRemapping.h"
#include "app/Startup.h"
#include "ctl/Doctor.h"
#include "link/DeviceLink.h"
#include "link/PacingClock.h"
#include "link/UdevDeviceMonitor.h"
#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "platform/SingleInstance.h"
#include "platform/Spawn.h"
#include "platform/TextIds.h"
#include "sim/KeyboardEmulator.h"
#include "sim/SimulatedKeyboard.h"
#include "store/ProfileDatabase.h"
#include "update/UpdateJobs.h"

#include "TavikUI/MControlFont.h"
#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <poll.h>
#include <vector>

using namespace TavikUI;

namespace {

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void SayNoDisplay(std::ostream& err) {
    err << "molvane: no display to open the window on; use molvanectl to configure the keyboard without a "
           "desktop\n";
}

class WindowHost final : public IWindowHost {
public:
    explicit WindowHost(StatusNotifierTray& tray) : m_tray(tray) {}
    bool TrayAvailable() override { return m_tray.Available(); }
    void Quit(int code) override {
        m_code = code;
        if (m_window) m_window->DoOK();
    }
    void OpenAddress(const std::string& address) override {
        if (address.empty()) return;
        // Without a scheme the opener would look for a file of that name.
        const bool schemeless = address.find("://") == std::string::npos;
        (void)SpawnDetached({"xdg-open", schemeless ? "http://" + address : address});
    }
    void ChooseFile(const FileRequest& request, FileChosen done) override {
        m_files.Choose(request, std::move(done));
    }
    void SetWindow(KeyboardDlg* window) {
        m_window = window;
        // A chooser still open answers nobody once the window is gone.
        if (!window) m_files.Abandon();
    }
    void SetOwner(WindowHandle owner) { m_files.SetOwner(owner); }
    int Code() const { return m_code; }

private:
    StatusNotifierTray& m_tray;
    FileChooser m_files;
    KeyboardDlg* m_window = nullptr;
    int m_code = 0;
};

void StartTray(StatusNotifierTray& tray, KeyboardDlg& window) {
    StatusNotifierTray::Actions actions;
    actions.activate = [&window] { window.Post([&window] { window.Activate(); }); };
    actions.closeBehaviour = [&window] {
        window.Post([&window] {
            window.RunCloseBehaviourDialog();
            window.RefreshCloseTooltip();
        });
    };
    actions.quit = [&window] { window.Post([&window] { window.QuitSequence(); }); };
    const std::string icon = MRender::ToUtf8(Manager::GetSkinFolder()) + "app_icon.png";
    (void)tray.Start(GetProductName(), icon, std::move(actions), [] {
        return std::vector<std::string>{LoadText(TXT_TRAY_CLOSE_BEHAVIOR), LoadText(TXT_TRAY_QUIT)};
    });
}

// What an end-to-end script checks in the emulated keyboard after its clicks: the last lighting report
// (six bytes), how many colour-table reports arrived and the colour of every lit position; then a line per
// filled macro slot (key code, play count, each event's usage and timing byte) and per filled remap slot.
void WriteEmulatorReport(const std::string& path) {
    const KeyboardEmulator* emulator = SimulatedKeyboard();
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    if (emulator) {
        const EmulatorState state = emulator->State();
        std::fprintf(f, "effect=");
        if (state.featureEffect)
            for (uint8_t b : *state.featureEffect)
                std::fprintf(f, "%02x", b);
        int reports = 0;
        for (const EmulatedReport& report : state.log)
            reports += report.bytes.size() > 1 && report.bytes[1] == 0x8B;
        std::fprintf(f, " colourreports=%d painted=", reports);
        for (size_t i = 0; i + 3 < state.colours.size(); i += 4)
            if (state.colours[i + 3] && (state.colours[i] | state.colours[i + 1] | state.colours[i + 2]))
                std::fprintf(f, "%zu:%02x%02x%02x,", i / 4, state.colours[i], state.colours[i + 1],
                             state.colours[i + 2]);
        std::fprintf(f, "\n");
        for (size_t slot = 0; slot < state.macroSlots.size(); ++slot) {
            const EmulatedMacroSlot& macro = state.macroSlots[slot];
            if (!macro.keyCode && macro.events.empty()) continue;
            std::fprintf(f, "macroslot=%zu key=%d times=%d events=", slot + 1, macro.keyCode,
                         macro.repeatCount);
            for (const auto& [usage, timing] : macro.events)
                std::fprintf(f, "%02x:%02x,", usage, timing);
            std::fprintf(f, "\n");
        }
        for (size_t slot = 0; slot < state.remapSlots.size(); ++slot)
            if (state.remapSlots[slot].keyCode)
                std::fprintf(f, "remapslot=%zu key=%d value=%d\n", slot + 1, state.remapSlots[slot].keyCode,
                             state.remapSlots[slot].value);
    } else {
        std::fprintf(f, "\n");
    }
    std::fclose(f);
}

// Commands only a test or the screenshot script sends; honoured when MOLVANE_AUTOMATION=1.
void RunAutomation(KeyboardDlg& window, const std::string& command) {
    const auto space = command.find(' ');
    const std::string verb = command.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : command.substr(space + 1);
    if (verb == "screenshot") {
        (void)WriteScreenCapture(window, arg);
    } else if (verb == "page") {
        window.OpenPage(static_cast<PageTab>(std::atoi(arg.c_str())));
    } else if (verb == "language") {
        window.OnLanguageChosen(std::atoi(arg.c_str()));
    } else if (verb == "dialog") {
        if (arg == "close") window.RunCloseBehaviourDialog();
        // The factory reset question, asked as the settings page asks it: "no" focused.
        if (arg == "message") window.AskMessageBox(168, 167, MessageBoxStyle::YesNoDefaultNo);
        if (arg == "wait") window.RunWaitDialog();
        if (arg == "customkey")
            (void)window.RunCustomKeyDialog(0x3B, KeyFunction::Shortcut); // F2's function dialog
        if (arg == "programs" && window.Controller())
            (void)window.RunProgramListDialog(window.Controller()->Profiles().CurrentProfile());
        if (arg == "file")
            (void)RunFilePathDialog(ExchangeFileRequest(ExchangeFileKind::ExportProfile),
                                    FileChooser::LastFolder() + "Profile 1", window.GetSafeHwnd());
    } else if (verb == "state") {
        // What an end-to-end script checks after its clicks: the page, the tab strip, the window.
        if (FILE* f = std::fopen(arg.c_str(), "w")) {
            std::fprintf(f, "page=%d tabs=%d visible=%d\n", static_cast<int>(window.CurrentPage()),
                         window.TabStripVisible() ? 1 : 0, window.IsWindowVisible());
            std::fclose(f);
        }
    } else if (verb == "keyboard") {
        // What a script waits for before it clicks the keyboard, or takes a picture after an upload.
        if (FILE* f = std::fopen(arg.c_str(), "w")) {
            std::fprintf(f, "scanned=%d usable=%d waiting=%d\n", window.ScanShown() ? 1 : 0,
                         window.KeyboardUsable() ? 1 : 0, window.WaitDialogOpen() ? 1 : 0);
            std::fclose(f);
        }
    } else if (verb == "emulator") {
        WriteEmulatorReport(arg);
    } else if (verb == "light") {
        window.SelectLightEffect(std::atoi(arg.c_str())); // by the effect's mode number
    } else if (verb == "hide") {
        window.ShowWindow(SW_HIDE); // as hiding to the tray does
    } else if (verb == "close-popups") {
        window.ClosePopupsNow();
    } else if (verb == "macro" && window.Macros()) {
        window.Macros()->OnAutomation(arg);
    }
}

UpdateContext UpdateContextFor(KeyboardController& controller, KeyboardDlg& window,
                               std::atomic<UpdateTarget>& downloading) {
    UpdateContext context;
    context.softwareBaseAddress = controller.Catalogue().m_software.m_upgradeUrl;
    context.installedSoftwareVersion = controller.Catalogue().m_software.m_version;
    context.firmwareBaseAddress = controller.Layout().m_firmwareAddress;
    context.userDataFolder = GetUserDataFolder();
    context.readFirmwareVersion = [&controller] { return controller.FirmwareVersion().value_or(-1); };
    context.markUpdateAvailable = [&window](UpdateTarget target) {
        window.Post([&window, target] { window.OnUpdateAvailable(target, {}); });
    };
    // A newer version only marks its button; the button asks before anything is downloaded.
    context.offerUpdate = [&window](UpdateTarget target, const std::string& version) {
        window.Post([&window, target, version] { window.OnUpdateAvailable(target, version); });
    };
    context.progress = [&window, &downloading](int percent) {
        const UpdateTarget target = downloading;
        window.Post([&window, target, percent] { window.ShowDownloadProgress(target, percent); });
    };
    return context;
}

// The update jobs run on the worker; their reports go to the window's thread.
void HandUpdateJobs(KeyboardController& controller, KeyboardDlg& window, UpdateJobs& updates,
                    std::atomic<UpdateTarget>& downloading) {
    controller.SetJobHandler(JOB_CHECK_SOFTWARE, [&updates] {
        (void)updates.CheckSoftware();
        return true;
    });
    controller.SetJobHandler(JOB_CHECK_FIRMWARE, [&updates] {
        (void)updates.CheckFirmware();
        return true;
    });
    for (const auto& [code, target] : {std::pair{JOB_UPDATE_SOFTWARE, UpdateTarget::Software},
                                       std::pair{JOB_UPDATE_FIRMWARE, UpdateTarget::Firmware}}) {
        controller.SetJobHandler(code, [&updates, &window, &downloading, target] {
            downloading = target;
            const UpdateOutcome outcome =
                target == UpdateTarget::Software ? updates.UpdateSoftware() : updates.UpdateFirmware();
            window.Post([&window, outcome] { window.OnUpdateFinished(outcome); });
            return outcome == UpdateOutcome::InstallerStarted;
        });
    }
}

// Says on the home page, once at start, what this system lacks for the keyboard and the command that
// fixes it, instead of leaving the keyboard silently unusable. The bus and grab probes are skipped:
// they only warn, and a grab probe would race the window's own key filter.
void ShowSetupProblem(KeyboardDlg& window, const CommandLine& line) {
    DoctorEnvironment env = DoctorEnvironment::OfThisProcess(
        line.m_simulate ? std::optional<int>(line.m_simulateMode) : std::nullopt);
    env.m_busNames = [] { return std::optional<std::vector<std::string>>(std::vector<std::string>{}); };
    env.m_grabbedElsewhere = [](const std::string&) { return false; };
    if (std::optional<DoctorCheck> problem = FirstEssentialFailure(RunDoctorChecks(env)))
        window.ShowSetupNotice(MRender::FromUtf8(DoctorNoticeLine(*problem)));
}

} // namespace

void ShowRemappingPauses(SoftwareRemapping& remapping, KeyboardDlg& window) {
    // The line is the one a setup problem takes at start; that problem comes back on resuming.
    auto kept = std::make_shared<std::wstring>();
    remapping.SetPauseListener([&window, kept](bool paused) {
        window.Post([&window, kept, paused] {
            MControl* home = window.GetControl(ID_PAGE_HOME);
            auto* notice = home ? dynamic_cast<MControlFont*>(home->GetControl(ID_SETUP_NOTICE)) : nullptr;
            if (!paused) {
                window.ShowSetupNotice(*kept);
                return;
            }
            if (notice) *kept = notice->GetTitle();
            window.ShowSetupNotice(MRender::FromUtf8(LoadText(TXT_STATUS_REMAPPING_PAUSED)));
        });
    });
}

int RunMolvaneWindow(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    const auto started = std::chrono::steady_clock::now();
    const CommandLine line = ParseCommandLine(argc, argv);
    if (!line.m_valid || line.m_version) return RunMolvane(argc, argv, out, err);
    // A running window is brought forward even from a start that could not open one itself.
    SingleInstance instance;
    if (const StartupOutcome outcome = RunStartup(instance); outcome != StartupOutcome::Run)
        return ReportStartupOutcome(outcome, out, err);
    // An installed tree keeps the skins in the data folder, apart from the executable.
    if (std::filesystem::is_directory(GetSkinFolder()))
        Manager::SetModuleFolder(MRender::FromUtf8(GetModuleFolder()));
    if (!HasDisplay() || !Manager::InitGdiplus()) {
        SayNoDisplay(err);
        return 1;
    }
    DeviceLink& link = DeviceLink::Instance();
    static VirtualPacingClock simulationClock;
    if (line.m_simulate) {
        link.SetPacingClock(&simulationClock);
        StartSimulatedKeyboard(static_cast<ConnectionModeCode>(line.m_simulateMode));
    }
    StatusNotifierTray tray;
    WindowHost host(tray);
    int code = 0;
    {
        KeyboardDlg window(host);
        host.SetWindow(&window);
        WindowClipboard clipboard; // before the controller: the worker types through it until it stops
        KeyboardController controller(GetProfileDatabase(), link, window,
                                      line.m_simulate ? &simulationClock : nullptr);
        window.Attach(&controller);
        if (const ServiceOutcome loaded = controller.LoadCatalogueAndLayout(); !loaded.Ok())
            err << "molvane: " << loaded.m_reason << "\n";
        // Assignments and macros carried out in software; armed by every LoadPages from here on.
        SoftwareRemapping remapping(controller);
        // What the keyboard layout cannot type is pasted; the user's copied text comes back afterwards.
        remapping.SetClipboard(&clipboard);
        ShowRemappingPauses(remapping, window);
        if (!line.m_simulate && remapping.Init()) {
            if (const ServiceOutcome attached = remapping.AttachKeyboard(); !attached.Ok())
                err << "molvane: software remapping: " << attached.m_reason << "\n";
        }
        controller.LoadPages(LOAD_ALL);
        StartTray(tray, window);
        if (!window.CreateMainWindow(line.m_background)) {
            err << "molvane: cannot create the window\n";
            window.Attach(nullptr);
            controller.Stop();
            Manager::UnInitGdiplus();
            return 1;
        }
        host.SetOwner(window.GetSafeHwnd());
        ShowSetupProblem(window, line);
        if (std::getenv("MOLVANE_TIMING")) {
            window.UpdateWindow();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            err << "molvane: first frame after " << ms.count() << " ms\n";
        }
        const bool automation =
            std::getenv("MOLVANE_AUTOMATION") && std::string(std::getenv("MOLVANE_AUTOMATION")) == "1";
        // The loop watches the command socket, the bus and the device monitor itself: no thread, no polling.
        std::vector<int> watched;
        auto watch = [&watched](int fd, std::function<void()> onReadable) {
            if (fd >= 0 && Manager::AddFd(fd, POLLIN,
                                          [onReadable = std::move(onReadable)](int, short) { onReadable(); }))
                watched.push_back(fd);
        };
        watch(instance.GetListenFd(), [&instance, &window, automation] {
            // Posted, so a command that opens a dialog does not stop the socket from being read.
            while (auto command = instance.AcceptCommand()) {
                window.Post([&window, command = *command, automation] {
                    if (automation) RunAutomation(window, command);
                    window.OnInstanceCommand(command);
                });
            }
        });
        watch(tray.Fd(), [&tray] { tray.Process(); });
        UdevDeviceMonitor udev;
        DeviceEventSource* devices = line.m_simulate ? SimulatedDeviceEvents() : nullptr;
        if (!devices && udev.Start()) devices = &udev;
        if (devices)
            watch(devices->Fd(), [&controller, devices] { controller.Monitor().Dispatch(*devices); });
        std::atomic<UpdateTarget> downloading{UpdateTarget::Software};
        UpdateJobs updates(UpdateContextFor(controller, window, downloading));
        HandUpdateJobs(controller, window, updates, downloading);
        controller.Start();
        // After the first scan, so a slow network never holds up the keyboard.
        controller.QueueJob(JOB_CHECK_SOFTWARE);
        // A start at login waits in the tray; where there is none, minimised on the task bar.
        window.ShowModal(!line.m_background ? SW_SHOW : tray.Available() ? SW_HIDE : SW_MINIMIZE);
        for (int fd : watched)
            Manager::RemoveFd(fd);
        clipboard.Close(); // the loop is over: a text typed now would wait for it in vain
        tray.Stop();
        updates.GetDownloader().Stop(); // a transfer in progress must not hold up the end
        remapping.Stop();               // macros end and every key is released before the worker stops
        controller.Stop();
        window.Attach(nullptr);
        host.SetWindow(nullptr);
        code = host.Code();
    }
    Manager::UnInitGdiplus();
    return code;
}
