// The controller molvanectl runs its commands on.
#include "app/KeyboardCtlController.h"

#include "app/KeyboardController.h"
#include "link/DeviceLink.h"
#include "link/PacingClock.h"
#include "platform/LanguageText.h"
#include "sim/SimulatedKeyboard.h"
#include "store/ProfileDatabase.h"

#include <map>
#include <mutex>

namespace {

// Runs the controller's jobs on its worker; device-state reports are kept for the command.
class CtlFrontEnd final : public IControllerFrontEnd {
public:
    // The controller is set after construction because the front end is built first, and it is
    // cleared again in the destructor; while it is null, ReloadPages does nothing.
    void SetController(KeyboardController* controller) { m_controller = controller; }
    // The command's thread waits while the worker runs, so the pages can be reloaded here.
    void ReloadPages(int mask) override {
        if (m_controller) m_controller->LoadPages(mask);
    }
    // Runs on the worker's thread while the command's thread may read through Outcome, hence the
    // mutex. A later outcome for the same job code replaces the earlier one.
    void JobFinished(int code, JobOutcome outcome) override {
        std::lock_guard lock(m_mutex);
        m_outcomes[code] = outcome;
    }
    // Returns a copy of the outcome, or nullopt if no outcome has been recorded for `code` since
    // the last Forget.
    std::optional<JobOutcome> Outcome(int code) const {
        std::lock_guard lock(m_mutex);
        auto found = m_outcomes.find(code);
        return found == m_outcomes.end() ? std::nullopt : std::optional<JobOutcome>(found->second);
    }
    // After erasing, Outcome gives nullopt until JobFinished reports this code again, so a result
    // from an earlier run is not read as the next one's.
    void Forget(int code) {
        std::lock_guard lock(m_mutex);
        m_outcomes.erase(code);
    }

private:
    KeyboardController* m_controller = nullptr;
    mutable std::mutex m_mutex;
    std::map<int, JobOutcome> m_outcomes;
};

// Virtual pacing for the emulated keyboard: it needs no pauses, and scripts should not wait for them.
VirtualPacingClock& SimulationClock() {
    // A function-local static, built on first use. The link (OpenKeyboardCtlController) and the
    // controller (constructor) get this same instance when simulating.
    static VirtualPacingClock clock;
    return clock;
}

class KeyboardCtlController final : public ICtlController {
public:
    // Members are built in declaration order, so m_frontEnd exists before the controller takes a
    // reference to it. Real hardware passes nullptr as the clock.
    explicit KeyboardCtlController(bool simulated)
        : m_controller(GetProfileDatabase(), DeviceLink::Instance(), m_frontEnd,
                       simulated ? &SimulationClock() : nullptr) {
        m_frontEnd.SetController(&m_controller);
    }
    // Stop comes first so the worker no longer calls the front end. m_controller is then destroyed
    // before m_frontEnd.
    ~KeyboardCtlController() override {
        m_controller.Stop();
        m_frontEnd.SetController(nullptr);
    }
    // Fails only when the layout is missing. If the layout loaded but something else failed, the
    // reason is kept in m_openProblem and the pages still load.
    bool Open(std::string& error) {
        if (ServiceOutcome loaded = m_controller.LoadCatalogueAndLayout(); !loaded.Ok()) {
            if (!m_controller.LayoutLoaded()) {
                error = std::move(loaded.m_reason);
                return false;
            }
            // Only the database failed: the reset can still set it aside, every other command refuses.
            m_openProblem = std::move(loaded.m_reason);
        }
        m_controller.LoadPages(LOAD_PROFILES | LOAD_MACROS);
        return true;
    }
    // A problem found at open takes precedence. Otherwise the database's own problem is reported
    // with its path in front, and an empty string means there is no problem.
    std::string DatabaseProblem() const override {
        if (!m_openProblem.empty()) return m_openProblem;
        const ProfileDatabase& db = GetProfileDatabase();
        return db.Problem().empty() ? std::string()
                                    : "the profile database " + db.GetPath() + ": " + db.Problem();
    }

    ProfileService& Profiles() override { return m_controller.Profiles(); }
    KeyAssignmentService& Keys() override { return m_controller.Keys(); }
    MacroEditor& Macros() override { return m_controller.Macros(); }
    LightingService& Lighting() override { return m_controller.Lighting(); }
    void LoadLightingPage() override { m_controller.LoadLightingPage(); }
    const DeviceCatalogue& Catalogue() const override { return m_controller.Catalogue(); }
    const std::vector<LayoutKey>& LayoutKeys() const override { return m_controller.LayoutKeys(); }
    bool KeyboardConnected(int deviceType) const override {
        return m_controller.KeyboardConnected(deviceType);
    }
    ConnectionModeCode ConnectionMode() override { return m_controller.Monitor().State().connectionMode; }
    std::optional<int> FirmwareVersion() const override { return m_controller.FirmwareVersion(); }
    int KeysNotFitted() const override { return m_controller.LastKeyUpload().notFitted; }
    ServiceOutcome FullReset() override { return m_controller.FullReset(); }
    void Start() override { m_controller.Start(); }
    void Stop() override { m_controller.Stop(); }
    bool WaitUntilIdle(std::chrono::milliseconds timeout) override {
        return m_controller.WaitUntilIdle(timeout);
    }
    bool RunJobAndWait(int code, std::chrono::milliseconds timeout) override {
        return m_controller.RunJobAndWait(code, timeout);
    }
    std::optional<JobOutcome> JobResult(int code) const override { return m_frontEnd.Outcome(code); }
    void ForgetJobResult(int code) override { m_frontEnd.Forget(code); }
    bool DeviceJobsAllowed() override { return m_controller.DeviceJobsAllowed(); }
    void SetPlayback(SoftwarePlayback* playback) override { m_controller.SetPlayback(playback); }
    void ArmSoftwarePlayback() override { m_controller.ArmSoftwarePlayback(); }
    void FollowFocusProfile(int profileId) override { m_controller.FollowFocusProfile(profileId); }
    void SetTextTyper(std::function<void(const std::string&)> type) override {
        m_controller.SetKeyActionFunctions(nullptr, std::move(type));
    }

private:
    CtlFrontEnd m_frontEnd; // before the controller, which reports to it until it stops
    KeyboardController m_controller;
    // Empty unless Open met a failure after the layout had loaded.
    std::string m_openProblem;
};

} // namespace

// In simulation, the link gets the virtual clock and the emulator starts before the controller is
// built, so the controller's first link traffic already goes to the emulator. Returns null with
// `error` set only when Open fails.
std::unique_ptr<ICtlController> OpenKeyboardCtlController(std::optional<ConnectionModeCode> simulate,
                                                          std::string& error) {
    ChooseStartLanguage();
    if (simulate) {
        DeviceLink::Instance().SetPacingClock(&SimulationClock());
        StartSimulatedKeyboard(*simulate);
    }
    auto controller = std::make_unique<KeyboardCtlController>(simulate.has_value());
    if (!controller->Open(error)) return nullptr;
    return controller;
}
