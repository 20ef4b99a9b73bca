// The same playback molvanectl remap uses; the window must not run beside it (the command refuses).
#include "app/SoftwareRemapping.h"

#include "app/KeyboardController.h"
#include "keys/VHidev.h"
#include "link/PacingClock.h"
#include "platform/Folders.h"

SoftwareRemapping::SoftwareRemapping(KeyboardController& controller)
    : m_controller(controller), m_playback(VHidev::Instance(), m_macros, SteadyPacingClock::Shared()) {}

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
    return m_playback.InitSoftwarePlayback();
}

bool SoftwareRemapping::AttachKeyboard(std::string& error) {
    InputNodeFinder::Ids ids;
    for (const DeviceDescriptor& mode : m_controller.Catalogue().m_modes)
        ids.emplace_back(mode.m_vendorId, mode.m_productId);
    return m_playback.AttachKeyboard(ids, error);
}

void SoftwareRemapping::Stop() {
    m_playback.DisarmFilter();
}
