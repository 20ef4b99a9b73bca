// molvanectl's keyboard commands: "devices", "upload", "reset" and "remap".
#include "ctl/Ctl.h"

#include "focus/FocusSources.h"
#include "keys/FocusProfileSwitcher.h"
#include "keys/IMacroSource.h"
#include "keys/InputNodeFinder.h"
#include "keys/KeyboardNodeFinder.h"
#include "keys/ProfileService.h"
#include "keys/SoftwarePlayback.h"
#include "keys/VHidev.h"
#include "link/PacingClock.h"
#include "link/ProtocolReports.h"
#include "platform/Folders.h"
#include "platform/SingleInstance.h"
#include "store/ProfileDatabase.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace molvanectl {
namespace {

const char* ModeName(ConnectionModeCode mode) {
    switch (mode) {
    case ConnectionModeCode::Cable:
        return "cable";
    case ConnectionModeCode::Receiver:
        return "receiver";
    case ConnectionModeCode::Bluetooth:
        return "Bluetooth";
    default:
        return "unknown";
    }
}

InputNodeFinder::Ids CatalogueIds(Ctl& ctl) {
    InputNodeFinder::Ids ids;
    for (const DeviceDescriptor& mode : ctl.controller.Catalogue().m_modes)
        ids.emplace_back(mode.m_vendorId, mode.m_productId);
    return ids;
}

std::vector<std::unique_ptr<IKeyboardNode>> OpenKeyboardNodes(Ctl& ctl, const InputNodeFinder::Ids& ids) {
    std::vector<std::string> errors;
    std::vector<std::unique_ptr<IKeyboardNode>> nodes = KeyboardNodeFinder().OpenPresent(ids, errors);
    for (const std::string& error : errors)
        ctl.err << "molvanectl remap: " << error << "\n";
    return nodes;
}

} // namespace

int CmdDevices(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "devices", "takes no arguments");
    const bool usable = ConnectKeyboard(ctl);
    struct Row {
        std::string name;
        int deviceType = 0;
        bool connected = false;
        std::string mode, firmware;
    };
    std::vector<Row> rows;
    for (const DeviceDescriptor& keyboard : ctl.controller.Catalogue().m_keyboards) {
        Row row{keyboard.m_name,
                keyboard.m_deviceType,
                ctl.controller.KeyboardConnected(keyboard.m_deviceType),
                {},
                {}};
        if (row.connected && usable) {
            row.mode = ModeName(ctl.controller.ConnectionMode());
            ctl.controller.RunJobAndWait(JOB_CHECK_FIRMWARE, kJobTimeout);
            if (std::optional<int> version = ctl.controller.FirmwareVersion()) {
                char text[16];
                std::snprintf(text, sizeof(text), "%d.%02X", *version >> 8, *version & 0xFF);
                row.firmware = text;
            }
        }
        rows.push_back(row);
    }
    if (ctl.json) {
        PrintJsonArray(ctl.out, rows, [&](const Row& row) {
            ctl.out << "\"name\": " << Json(row.name) << ", \"deviceType\": " << row.deviceType
                    << ", \"connected\": " << (row.connected ? "true" : "false")
                    << ", \"mode\": " << (row.mode.empty() ? "null" : Json(row.mode))
                    << ", \"firmware\": " << (row.firmware.empty() ? "null" : Json(row.firmware));
        });
    } else {
        for (const Row& row : rows) {
            ctl.out << row.name << " (device type " << row.deviceType
                    << "): " << (row.connected ? "connected" : "not connected");
            if (!row.mode.empty()) ctl.out << ", " << row.mode;
            if (!row.firmware.empty()) ctl.out << ", firmware " << row.firmware;
            ctl.out << "\n";
        }
    }
    return usable ? CTL_OK : CTL_NO_KEYBOARD;
}

int CmdUpload(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "upload", "takes no arguments");
    const int code = RunDeviceJob(ctl, JOB_WRITE_PROFILE, "upload");
    if (const int left = ctl.controller.KeysNotFitted(); code == CTL_OK && left > 0)
        ctl.err << "molvanectl: upload: " << left << (left == 1 ? " assignment" : " assignments")
                << " did not fit into the keyboard's slots (" << kMacroSlotCount
                << " for macros and shortcuts, " << kRemapSlotCount << " for other keys); "
                << (left == 1 ? "that key still works" : "those keys still work") << " while the "
                << GetProductName() << " window or 'molvanectl remap' runs (software remapping)\n";
    return code;
}

int CmdReset(Ctl& ctl, const Args& args) {
    if (args.size() != 1 || args[0] != "--yes")
        return Usage(ctl, "reset", "erases every profile and macro; confirm with --yes");
    const bool keyboard = ConnectKeyboard(ctl);
    ctl.controller.ForgetJobResult(JOB_RESET_DEVICE);
    const int code = Report(ctl, ctl.controller.FullReset(), "reset");
    if (code != CTL_OK) return code;
    ctl.controller.WaitUntilIdle(kJobTimeout);
    if (!keyboard) {
        ctl.out << "reset: the settings, every profile and macro are back to their first state; no keyboard "
                   "is connected, so its factory reset was skipped\n";
        return CTL_OK;
    }
    if (ctl.controller.JobResult(JOB_RESET_DEVICE) != JobOutcome::Done)
        return Fail(ctl, CTL_NO_KEYBOARD, "reset", "the settings and the database were reset",
                    "the keyboard went away before its factory reset");
    ctl.out
        << "reset: the settings, every profile and macro, and the keyboard are back to their first state\n";
    return CTL_OK;
}

int CmdRemap(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "remap", "takes no arguments");
    // Two processes grabbing the same keyboard nodes would each see half the keys.
    if (SingleInstance::IsHeldElsewhere()) {
        ctl.err << "molvanectl remap: the " << GetProductName()
                << " window is running and already carries out assignments and macros in software\n";
        return CTL_REFUSED;
    }
    DatabaseMacroSource source;
    SoftwarePlayback playback(VHidev::Instance(), source, SteadyPacingClock::Shared());
    // Without /dev/uinput the user is told once which script installs the rules: a missing
    // permission is a refusal, not a missing keyboard.
    VHidev::Instance().SetDriverFolder(GetModuleFolder() + "driver");
    VHidev::Instance().SetUnavailableReporter(
        [&ctl](const std::string& message) { ctl.err << "molvanectl remap: " << message << "\n"; });
    const bool deviceOpen = playback.InitSoftwarePlayback();
    VHidev::Instance().SetUnavailableReporter(nullptr);
    if (!deviceOpen) return CTL_REFUSED;
    // Listening before the present nodes are opened, so a replug in between is not missed.
    const InputNodeFinder::Ids ids = CatalogueIds(ctl);
    std::unique_ptr<IKeyboardNodeSource> nodeSource = KeyboardNodeFinder().Listen(ids);
    if (!nodeSource)
        ctl.err << "molvanectl remap: udev is unavailable: remapping ends when the keyboard is unplugged\n";
    std::vector<std::unique_ptr<IKeyboardNode>> nodes = OpenKeyboardNodes(ctl, ids);
    if (nodes.empty()) return NoKeyboard(ctl, "remap");
    // Interrupts are taken by sigwait below, so every thread started from here on must block them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ctl.controller.SetPlayback(&playback);
    // No clipboard here: characters the keyboard layout lacks are skipped with a warning.
    ctl.controller.SetTextTyper(
        [&playback](const std::string& text) { (void)playback.TypeByLayout(text, nullptr); });
    ctl.controller.ArmSoftwarePlayback();
    if (!ctl.workerStarted) {
        ctl.controller.Start();
        ctl.workerStarted = true;
    }
    // The panic combination has given the keyboard back: remapping ends as after Ctrl+C.
    playback.SetPanicHandler([] { ::kill(::getpid(), SIGTERM); });
    playback.AttachKeyboard(std::move(nodes), std::move(nodeSource));
    FocusProfileSwitcher focus(GetProfileDatabase(),
                               [&ctl](int profileId) { ctl.controller.FollowFocusProfile(profileId); });
    std::string whyNot;
    const bool following = focus.Start(OpenFocusSource, whyNot);
    ctl.out << "remapping with profile " << ctl.controller.Profiles().CurrentProfile() << "; Ctrl+C ends\n";
    if (following)
        ctl.out << "profiles follow the focused program (" << focus.SourceName() << ")\n";
    else if (AnyProfileNamesPrograms(GetProfileDatabase()))
        ctl.err << "molvanectl remap: profiles do not follow the focused program: " << whyNot << "\n";
    ctl.out << std::flush;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Ending cancels any macro at once; should something still hold the end up, a second
    // interrupt ends the process (the kernel drops the grabs and the devices with it).
    std::thread([stopSignals] {
        int again = 0;
        sigwait(&stopSignals, &again);
        VHidev::Instance().ReleaseAllFromSignal();
        std::_Exit(128 + again);
    }).detach();
    focus.Stop();
    if (playback.Filter().Panicked())
        ctl.out << "both Shift keys and Esc were held: every key is released and the keyboard given back\n";
    playback.DisarmFilter();
    ctl.controller.Stop();
    ctl.controller.SetPlayback(nullptr);
    ctl.controller.SetTextTyper(nullptr);
    playback.SetPanicHandler(nullptr);
    pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
    return CTL_OK;
}

} // namespace molvanectl
