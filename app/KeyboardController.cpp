// The controller's jobs, catalogue and layout loading, and the hooks the pages call.
#include "app/KeyboardController.h"

#include "device/KeyboardLayoutView.h"
#include "keys/KeyRecorder.h"
#include "keys/KeyRecordingSession.h"
#include "keys/SoftwarePlayback.h"
#include "lighting/LightEffectBits.h"
#include "link/DeviceLink.h"
#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "platform/NumberText.h"
#include "platform/Settings.h"
#include "platform/Spawn.h"
#include "platform/TextIds.h"
#include "platform/WebAddress.h"
#include "store/ProfileDatabase.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set while a lighting choice stored with no keyboard connected has not reached the keyboard; kept
// in the settings file, so the next process that sees the keyboard arrive sends it.
constexpr char kLightingUnsent[] = "light_unsent";

// Starts `target` apart from the program: an address key's URL and anything else that is not an
// executable file (a document) go to the desktop's opener, an executable file runs.
void OpenWithDesktop(const std::string& target) {
    if (target.empty()) return;
    // A URL is never looked up as a file: "http://x" names a path below the working folder too.
    if (const std::optional<std::string> url = AddressKeyUrl(target); url && *url == target) {
        (void)OpenWebAddress(target);
        return;
    }
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    const bool program = exists && S_ISREG(info.st_mode) && access(target.c_str(), X_OK) == 0;
    // "www.example.org" is no file: without a scheme the opener would report it missing.
    const bool schemeless = !exists && target.find(':') == std::string::npos;
    if (program)
        (void)SpawnDetached({target.find('/') == std::string::npos ? "./" + target : target});
    else
        (void)SpawnDetached({"xdg-open", schemeless ? "http://" + target : target});
}

// Hands the catalogue's modes to the device link.
class LinkRegistrar final : public CatalogueSink {
public:
    explicit LinkRegistrar(DeviceLink& link) : m_link(link) {}
    void RegisterHidDevice(int vendorId, int productId, const std::string& productName, int deviceType,
                           ConnectionModeCode modeValue, const std::string& interfacePattern) override {
        m_link.AddCatalogueEntry(vendorId, productId, productName, deviceType, modeValue, interfacePattern);
    }

private:
    DeviceLink& m_link;
};

} // namespace

// Keeps the key picture's keys of a layout load.
class KeyboardController::LayoutCollector final : public KeyboardLayoutView {
public:
    LayoutCollector(std::vector<LayoutKey>& keys, KeyPictureInfo& picture)
        : m_keys(keys), m_picture(picture) {}
    void SetLightSliderMaxima(int brightnessMax, int speedMax) override {
        m_brightnessMax = brightnessMax;
        m_speedMax = speedMax;
    }
    void ClearKeyItems(KeyboardPicture picture) override {
        if (picture == KeyboardPicture::KeyAssignment) {
            m_keys.clear();
            m_picture.m_keyRects.clear();
        }
        if (picture == KeyboardPicture::Lighting) m_lightKeys.clear();
    }
    void AddKeyItem(KeyboardPicture picture, const LayoutKeyItem& item) override {
        if (picture == KeyboardPicture::KeyAssignment) {
            m_keys.push_back({item.m_code, item.m_name, item.m_description});
            m_picture.m_keyRects[item.m_code] = item.m_rect;
        }
        if (picture == KeyboardPicture::Lighting)
            m_lightKeys.push_back({item.m_code, item.m_name, item.m_rect});
    }
    void SetKeyboardPicture(KeyboardPicture picture, const LayoutRect&, const std::string& image, int width,
                            int height) override {
        if (picture == KeyboardPicture::Lighting) m_lightPicture = {image, width, height};
        if (picture == KeyboardPicture::KeyAssignment) {
            m_picture.m_image = image;
            m_picture.m_width = width;
            m_picture.m_height = height;
        }
    }
    LightingLayout Lighting(const KeyboardDef& def) const {
        LightingLayout layout = LightingLayout::From(def, m_brightnessMax, m_speedMax, m_lightKeys);
        layout.m_picture = m_lightPicture;
        return layout;
    }

private:
    std::vector<LayoutKey>& m_keys;
    KeyPictureInfo& m_picture;
    std::vector<LightKeyItem> m_lightKeys;
    LightPicture m_lightPicture;
    int m_brightnessMax = 0;
    int m_speedMax = 0;
};

KeyboardController::KeyboardController(ProfileDatabase& database, DeviceLink& link,
                                       IControllerFrontEnd& frontEnd, PacingClock* clock)
    : m_db(database), m_link(link), m_frontEnd(frontEnd), m_monitor(link, *this), m_keys(database, *this),
      m_macros(database, *this), m_profiles(database, m_keys, *this, *this), m_lighting(database, *this),
      m_worker(m_queue, *this, frontEnd, clock) {
    m_macros.SetKeyPage(&m_keys);
    // While a macro records, every keyboard is grabbed and its keys go to the recorder instead.
    m_macros.SetRecorderHook([this](KeyRecorder* recorder) { return RouteRecording(recorder); });
    // Music levels go straight to the link from the capture thread: the level report needs no database.
    m_lighting.Music().SetSender([this](int level, double sensitivity, int effect, int colour) {
        // The page's music effect is the hand-chosen profile's: while the focused program's profile
        // is in force, the keyboard shows that one's lighting instead of the levels.
        if (m_musicHeldBack.load()) return -1;
        KeyboardProtocol protocol(m_link, m_db);
        return protocol.SendMusicLevel(level, sensitivity, effect, colour);
    });
}

void KeyboardController::SetPlayback(SoftwarePlayback* playback) {
    if (m_playback) {
        m_playback->SetMacroQueue(nullptr);
        m_playback->SetActionQueue(nullptr);
    }
    m_playback = playback;
    if (!m_playback) return;
    m_playback->SetMacroQueue([this](int macroId) { m_queue.PushMacro(macroId); },
                              [this] { m_queue.ClearMacros(); });
    // The filter's thread only queues: the actions read the database, start programs and may
    // switch the profile, which re-arms the very filter that called.
    m_playback->SetActionQueue([this](KeyFunction type, int extraId) {
        m_queue.PushKeyAction(QueuedKeyAction{type, extraId});
    });
}

void KeyboardController::SetKeyActionFunctions(std::function<void(const std::string&)> open,
                                               std::function<void(const std::string&)> type) {
    std::lock_guard lock(m_keyActionLock);
    m_openTarget = std::move(open);
    m_typeText = std::move(type);
}

void KeyboardController::CarryOutKeyAction(QueuedKeyAction action) {
    std::function<void(const std::string&)> open, type;
    {
        std::lock_guard lock(m_keyActionLock);
        open = m_openTarget;
        type = m_typeText;
    }
    if (!open) open = OpenWithDesktop;
    if (!type) type = [](const std::string&) {};
    if (action.m_type == KeyFunction::ProfileSwitch) {
        m_frontEnd.RunOnPageThread(
            [this, extraId = action.m_extraId, open, type] { (void)RunKeyAction(extraId, open, type); });
        return;
    }
    (void)RunKeyAction(action.m_extraId, open, type);
}

KeyboardController::~KeyboardController() {
    Stop();
    m_macros.SetRecorderHook(nullptr);
    m_recording.reset();
}

bool KeyboardController::RouteRecording(KeyRecorder* recorder) {
    m_recording.reset();
    if (!recorder) return false;
    HidUsbFilter* filter = m_playback ? &m_playback->Filter() : nullptr;
    if (!filter) {
        if (!m_idleFilter) m_idleFilter = std::make_unique<HidUsbFilter>();
        filter = m_idleFilter.get();
    }
    m_recording = std::make_unique<KeyRecordingSession>(*filter, *recorder);
    if (m_recording->Start(m_recordingNodes)) return true;
    m_recording.reset();
    return false;
}

ServiceOutcome KeyboardController::LoadCatalogueAndLayout() {
    LinkRegistrar registrar(m_link);
    m_link.ClearCatalogue();
    if (!LoadDeviceCatalogue(GetCataloguePath(), m_catalogue, &registrar) || m_catalogue.m_keyboards.empty())
        return ServiceOutcome::Failed("no keyboard catalogue at " + GetCataloguePath());
    if (!MakeDirectoryPath(GetDatabaseFolder()))
        return ServiceOutcome::Failed("cannot create the database folder " + GetDatabaseFolder());
    LayoutCollector collector(m_layoutKeys, m_keyPicture);
    LayoutEnvironment environment;
    environment.m_keyboards = &m_catalogue.m_keyboards;
    environment.m_moduleFolder = GetModuleFolder();
    environment.m_switchDatabase = [this](const std::string& name) {
        // A database that does not open leaves the pages empty; the open result says why.
        (void)m_db.SwitchModel(GetUserDataFolder(), name);
    };
    environment.m_view = &collector;
    const int deviceType = m_catalogue.m_keyboards.front().m_deviceType;
    if (!LoadKeyboardLayout(m_def, deviceType, environment))
        return ServiceOutcome::Failed("the keyboard layout of device type " + std::to_string(deviceType) +
                                      " could not be read");
    m_lighting.SetLayout(collector.Lighting(m_def));
    if (!m_db.IsOpen())
        return ServiceOutcome::Failed("the profile database " + m_db.GetPath() +
                                      " cannot be used: " + m_db.Problem());
    return ServiceOutcome::Done();
}

void KeyboardController::LoadPages(int mask) {
    if (mask & LOAD_MACROS) m_macros.LoadMacroList();
    if (mask & LOAD_PROFILES) {
        m_profiles.LoadProfileList();
        ArmSoftwarePlayback();
    }
    if (mask & LOAD_LIGHTING) LoadLightingPage();
}

void KeyboardController::LoadLightingPage() {
    m_lighting.SetProfile(m_db.GetSelectedProfile());
    const ConnectionModeCode mode = m_monitor.State().connectionMode;
    m_lighting.SetConnectionMode(mode == ConnectionModeCode::None ? ConnectionModeCode::Cable : mode);
    (void)m_lighting.LoadLightPage();
}

void KeyboardController::Start() {
    m_worker.StartWorker();
    QueueJob(JOB_FIRST_SCAN);
}

void KeyboardController::Stop() {
    // The worker finishes its pass before it stops: a long macro would hold it for minutes.
    if (m_playback) m_playback->CancelMacros();
    m_worker.Stop();
    // Following the focus ends here: the keyboard goes back to the lighting of the profile chosen
    // by hand, the one its slots hold. The worker has ended, so this thread may talk to it.
    m_musicHeldBack = false;
    if (m_focusProfile.exchange(0) != 0 && m_db.IsOpen() && DeviceJobsAllowed()) {
        KeyboardProtocol protocol(m_link, m_db);
        (void)FollowLighting(protocol);
    }
}

bool KeyboardController::RunJobAndWait(int code, std::chrono::milliseconds timeout) {
    QueueJob(code);
    return m_queue.WaitUntilIdle(timeout);
}

std::optional<int> KeyboardController::FirmwareVersion() const {
    const int version = m_firmwareVersion;
    return version < 0 ? std::nullopt : std::optional<int>(version);
}

bool KeyboardController::KeyboardConnected(int deviceType) const {
    const ConnectionState state = m_monitor.State();
    const std::vector<LinkModeEntry> entries = m_link.Catalogue();
    for (size_t i = 0; i < entries.size() && i < state.entryConnected.size(); ++i)
        if (state.entryConnected[i] && entries[i].deviceType == deviceType) return true;
    return false;
}

ServiceOutcome KeyboardController::FullReset() {
    if (!m_def.m_keyboardName.empty()) {
        const std::string folder = GetUserDataFolder();
        m_db.Close();
        // No file to delete is no failure: the open below creates a fresh one either way. A file
        // another process has open stays, and so does everything else: the reset is refused.
        const bool deleted = m_db.DeleteDatabaseFile(folder, m_def.m_keyboardName);
        if (!deleted && m_db.DeleteRefusedInUse()) {
            (void)m_db.Open(folder, m_def.m_keyboardName);
            return ServiceOutcome::Refused(TXT_FACTORY_RESET_TITLE, TXT_DATABASE_IN_USE);
        }
        if (!m_db.Open(folder, m_def.m_keyboardName)) return ServiceOutcome::Failed();
        LoadPages(LOAD_ALL);
    }
    WriteSettingString("exit_mode", "0");
    ArmSoftwarePlayback();
    QueueJob(JOB_RESET_DEVICE);
    ShowWaitDialog();
    // The user's unreadable file was not deleted: say where it is, so it can be recovered or removed.
    if (!m_db.KeptUnreadableFile().empty()) {
        ServiceOutcome kept = ServiceOutcome::Warned(TXT_FACTORY_RESET_TITLE, TXT_DAMAGED_DATABASE_KEPT);
        kept.m_reason = m_db.KeptUnreadableFile();
        return kept;
    }
    return ServiceOutcome::Done();
}

ServiceOutcome KeyboardController::RequestProgramUpdate(bool updateAvailable) {
    if (!updateAvailable) return ServiceOutcome::Refused(TXT_PROGRAM_UPDATE, TXT_PROGRAM_UP_TO_DATE);
    QueueJob(JOB_UPDATE_SOFTWARE);
    return ServiceOutcome::Done();
}

int KeyboardController::FirmwareUpdateQuestion(bool updateAvailable) {
    return updateAvailable ? TXT_FIRMWARE_UPDATE_CONFIRM : TXT_FIRMWARE_REINSTALL_CONFIRM;
}

ServiceOutcome KeyboardController::RunKeyAction(int extraId,
                                                const std::function<void(const std::string&)>& open,
                                                const std::function<void(const std::string&)>& type) {
    std::string description, parameter;
    int kind = 0;
    if (!m_db.LoadKeyExtra(extraId, description, parameter, kind)) return ServiceOutcome::Ignored();
    switch (static_cast<KeyFunction>(kind)) {
    case KeyFunction::Program:
        open(parameter);
        return ServiceOutcome::Done();
    case KeyFunction::WebAddress: {
        // Only a web or mail address is opened: an imported profile's "address" could name a program.
        if (description.empty()) return ServiceOutcome::Ignored();
        const std::optional<std::string> url = AddressKeyUrl(description);
        if (!url) return ServiceOutcome::Refused("not a web or mail address: " + description);
        open(*url);
        return ServiceOutcome::Done();
    }
    case KeyFunction::Text:
        if (!description.empty()) type(description);
        return ServiceOutcome::Done();
    case KeyFunction::ProfileSwitch:
        return m_profiles.SwitchToProfile(ParseDecimalInt(parameter));
    default:
        return ServiceOutcome::Ignored();
    }
}

int KeyboardController::ProfileInForce() {
    std::string name;
    const int focus = m_focusProfile.load();
    // A followed profile deleted since falls back to the selected one.
    return focus > 0 && m_db.GetProfileName(focus, name) ? focus : m_db.GetSelectedProfile();
}

void KeyboardController::HoldBackMusicWhileFollowing() {
    m_musicHeldBack = m_focusProfile.load() != 0 && ProfileInForce() != m_db.GetSelectedProfile();
}

void KeyboardController::ArmSoftwarePlayback() {
    ++m_armCount;
    // A profile chosen by hand may be the one the focus calls for.
    HoldBackMusicWhileFollowing();
    if (!m_playback) return;
    std::vector<KeyAssignmentRecord> rows;
    m_db.LoadKeyAssignments(ProfileInForce(), 0, rows);
    m_playback->ArmSoftwarePlayback(rows);
}

void KeyboardController::FollowFocusProfile(int profileId) {
    m_focusProfile = profileId;
    m_followingFocus = true;
    if (m_playback) {
        std::vector<KeyAssignmentRecord> rows;
        m_db.LoadKeyAssignments(ProfileInForce(), 0, rows);
        m_playback->SwitchSoftwarePlayback(rows);
    }
    // After the keys, which come first.
    HoldBackMusicWhileFollowing();
    // One waiting job reads the profile in force when it starts, so a burst of focus changes
    // sends one effect, the last one's. A job already started has read it: then another waits.
    if (!m_queue.HasWaitingJob(JOB_FOLLOW_LIGHTING)) m_queue.PushJob(JOB_FOLLOW_LIGHTING);
}

bool KeyboardController::FollowLighting(KeyboardProtocol& protocol) {
    protocol.SetProfile(ProfileInForce(), 0);
    LightModeRecord effect;
    // A profile whose lighting page never opened has no effect of its own: the keyboard keeps its own.
    if (!protocol.SelectedLightEffect(effect)) return true;
    // The music and screen effects need the PC to feed them; the lighting page does not send them
    // either, so the keyboard keeps what it shows.
    if (!(effect.m_configFunc & kLightCustomKeys) && (effect.m_configFunc & (kLightMusic | kLightScreen)))
        return true;
    // The per-key colours are one set shared by every profile and are on the keyboard since they
    // were applied: the custom effect needs only its own report, not the table's eight.
    const LightEffectReport report = protocol.LightEffectFor(effect, m_lighting.CustomSlotIndex());
    if (m_shownEffect == report) return true;
    return SendLightEffect(protocol, report);
}

bool KeyboardController::SendLightEffect(KeyboardProtocol& protocol, const LightEffectReport& report) {
    if (protocol.SendLightEffect(report)) {
        m_shownEffect = report;
        return true;
    }
    m_shownEffect.reset();
    return false;
}

void KeyboardController::QueueJob(int code) {
    m_queue.PushJob(code);
}

void KeyboardController::ShowWaitDialog() {
    m_frontEnd.OpenWaitDialog();
}

void KeyboardController::QueueLightingUpload() {
    // Without a keyboard the worker drops the job: remember that the stored choice is still to send.
    // Read first: a slider dragged with no keyboard would otherwise rewrite the file at every step.
    if (!DeviceJobsAllowed() && ReadSettingString(kLightingUnsent) != "1")
        (void)WriteSettingString(kLightingUnsent, "1");
    QueueJob(JOB_WRITE_LIGHTING);
}

void KeyboardController::QueueKeyColourUpload() {
    QueueJob(JOB_WRITE_KEY_COLOURS);
}

bool KeyboardController::LightingUploadWaiting() {
    return m_queue.HasWaitingJob(JOB_WRITE_LIGHTING);
}

bool KeyboardController::DeviceJobsAllowed() {
    return m_monitor.State().AllowsDeviceJobs();
}

bool KeyboardController::RunJob(int code) {
    KeyboardProtocol protocol(m_link, m_db);
    // The worker reads the current profile from the database: the page state belongs to the UI thread.
    protocol.SetProfile(m_db.GetSelectedProfile(), 0);
    switch (code) {
    case JOB_FIRST_SCAN:
        if (m_firstScanDone.exchange(true)) return true;
        m_shownEffect.reset();
        m_monitor.Refresh();
        m_frontEnd.StartAudio();
        return true;
    case JOB_RESCAN:
    case JOB_RESCAN_REMOVAL:
        // Another keyboard, or the same one back: what it shows is not known.
        m_shownEffect.reset();
        m_monitor.Refresh();
        return true;
    case JOB_SELECT_DEVICE:
        return true;
    case JOB_READ_DEVICE:
        m_frontEnd.ReloadPages(m_loadMask);
        // The keyboard arrived: a lighting choice stored while it was away goes to it now.
        if (ReadSettingString(kLightingUnsent) == "1") QueueJob(JOB_WRITE_LIGHTING);
        // Behind it, the lighting of the profile in force: the keyboard may have missed focus
        // changes while it was away, or come back showing something else.
        if (m_followingFocus.load()) QueueJob(JOB_FOLLOW_LIGHTING);
        return true;
    case JOB_WRITE_PROFILE:
        // Assignments past the keyboard's last slot are no failure of the upload: the software
        // filter carries out every assignment while the program runs, and the caller says so.
        m_lastKeyUpload = protocol.UploadKeyAssignments();
        return true;
    case JOB_WRITE_LIGHTING: {
        LightModeRecord effect;
        if (!protocol.SelectedLightEffect(effect) ||
            !SendLightEffect(protocol, protocol.LightEffectFor(effect, m_lighting.CustomSlotIndex())))
            return false;
        if (ReadSettingString(kLightingUnsent) == "1") (void)WriteSettingString(kLightingUnsent, "0");
        return true;
    }
    case JOB_FOLLOW_LIGHTING: {
        const std::optional<LightEffectReport> before = m_shownEffect;
        const bool ok = FollowLighting(protocol);
        // The worker's own pause after a write is left out for this job, which mostly sends nothing.
        if (m_shownEffect != before) m_link.Clock().Sleep(kAfterWritePause);
        return ok;
    }
    case JOB_WRITE_KEY_COLOURS:
        return protocol.UploadKeyColours(m_def.m_lightPositions);
    case JOB_RESET_DEVICE:
        m_shownEffect.reset();
        protocol.FactoryReset();
        m_frontEnd.ReloadPages(LOAD_ALL);
        return true;
    case JOB_CHECK_FIRMWARE:
        if (const std::optional<int> version = protocol.ReadFirmwareVersion()) {
            m_firmwareVersion = *version;
            m_frontEnd.FirmwareVersionRead(*version);
            return true;
        }
        return false;
    default:
        if (auto handler = m_handlers.find(code); handler != m_handlers.end()) return handler->second();
        return true;
    }
}

void KeyboardController::PlayMacro(int macroId) {
    if (m_playback) m_playback->PlayMacro(macroId);
}

void KeyboardController::CloseAllPopups() {
    m_frontEnd.CloseAllPopups();
}

void KeyboardController::ResetAllDeviceStates() {
    m_frontEnd.ResetAllDeviceStates();
}

void KeyboardController::SetDeviceState(int deviceType, int state) {
    m_frontEnd.SetDeviceState(deviceType, state);
}

void KeyboardController::ShowConnection(const ConnectionState& state, bool usable) {
    m_frontEnd.ShowConnection(state, usable);
}
