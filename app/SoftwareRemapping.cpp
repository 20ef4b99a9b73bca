// The same playback molvanectl remap uses; the window must not run beside it (the command refuses).
#include "app/SoftwareRemapping.h"

#include "app/KeyboardController.h"
#include "focus/FocusSources.h"
#include "keys/ProfilePrograms.h"
#include "keys/VHidev.h"
#include "link/PacingClock.h"
#include "platform/Folders.h"

#include <cstdio>

SoftwareRemapping::SoftwareRemapping(KeyboardController& controller)
    : m_controller(controller), m_playback(VHidev::Instance(), m_macros, SteadyPacingClock::Shared()),
      m_focus(controller.Database(),
              [&controller](int profileId) { controller.FollowFocusProfile(profileId); }) {}

SoftwareRemapping::~SoftwareRemapping() {
    Stop();
    m_controller.SetKeyActionFunctions(nullptr, nullptr);
    m_controller.SetPlayback(nullptr);
}

bool SoftwareRemapping::Init() {
    VHidev::Instance().SetDriverFolder(GetModuleFolder() + "driver");
    m_controller.SetPlayback(&m_playback);
    // "Type a text" keys type through the virtual keyboard by the active layout.
    m_controller.SetKeyActionFunctions(
        nullptr, [this](const std::string& text) { (void)m_playback.TypeByLayout(text, m_clipboard); });
    // The filter's thread ends after a panic, so it only marks the pause; the next arming resumes.
    m_playback.SetPanicHandler([this] {
        if (!m_paused.exchange(true)) TellPaused(true);
    });
    m_playback.SetArmedListener([this] { Resume(); });
    return m_playback.InitSoftwarePlayback();
}

ServiceOutcome SoftwareRemapping::AttachKeyboard() {
    {
        std::lock_guard<std::mutex> guard(m_attachLock);
        if (std::string error; !AttachLocked(error)) return ServiceOutcome::Failed(std::move(error));
    }
    std::string whyNot;
    if (!FollowFocus(whyNot) && AnyProfileNamesPrograms(m_controller.Database()))
        std::fprintf(stderr, "Molvane: profiles do not follow the focused program: %s\n", whyNot.c_str());
    return ServiceOutcome::Done();
}

bool SoftwareRemapping::AttachLocked(std::string& error) {
    InputNodeFinder::Ids ids;
    for (const DeviceDescriptor& mode : m_controller.Catalogue().m_modes)
        ids.emplace_back(mode.m_vendorId, mode.m_productId);
    m_attached = m_playback.AttachKeyboard(ids, error);
    return m_attached;
}

// A deliberate change of profile or assignments is the user's sign that remapping is wanted again;
// anything sooner would take back the keyboard they just freed.
void SoftwareRemapping::Resume() {
    std::lock_guard<std::mutex> guard(m_attachLock);
    if (!m_attached || !m_paused.load()) return;
    std::string error;
    if (!AttachLocked(error)) std::fprintf(stderr, "Molvane: software remapping: %s\n", error.c_str());
    m_paused = false;
    TellPaused(false);
}

void SoftwareRemapping::SetPauseListener(std::function<void(bool paused)> listener) {
    std::lock_guard<std::mutex> guard(m_listenerLock);
    m_pauseListener = std::move(listener);
}

void SoftwareRemapping::TellPaused(bool paused) {
    std::lock_guard<std::mutex> guard(m_listenerLock);
    if (m_pauseListener) m_pauseListener(paused);
}

bool SoftwareRemapping::FollowFocus(std::string& whyNot) {
    return m_focus.Start(OpenFocusSource, whyNot);
}

void SoftwareRemapping::Stop() {
    // First, so no focus change re-arms what is being let go.
    m_focus.Stop();
    std::lock_guard<std::mutex> guard(m_attachLock);
    m_attached = false;
    m_playback.DisarmFilter();
}
