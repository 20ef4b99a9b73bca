// The main window's side of the controller's reports, which arrive from the worker and run on the UI
// thread, and the lighting page's music capture.
#include "ui/KeyboardDlg.h"
#include "ui/UiParts.h"

#include "ui/dialogs/CloseWindowTipDlg.h"
#include "ui/dialogs/FilePathDlg.h"
#include "ui/dialogs/ProgramListDlg.h"
#include "ui/dialogs/WaitDlg.h"
#include "ui/pages/KeyboardPage.h"
#include "ui/pages/LightingPage.h"

#include "platform/TextIds.h"

#include "TavikUI/CDeviceCtrl.h"
#include "TavikUI/MControlFont.h"
#include "TavikUI/Manager.h"

using namespace TavikUI;

void KeyboardDlg::EnableWindow(bool enabled) {
    // Input is ignored while a device job runs; painting goes on.
    Post([this, enabled] { MWindow::EnableWindow(enabled ? 1 : 0); });
}

void KeyboardDlg::CloseWaitDialog() {
    Post([this] {
        if (m_wait) m_wait->DoOK();
    });
}

void KeyboardDlg::JobFinished(int, JobOutcome) {}

void KeyboardDlg::OpenWaitDialog() {
    RunWaitDialog();
}

void KeyboardDlg::CloseAllPopups() {
    Post([this] { ClosePopupsNow(); });
}

void KeyboardDlg::ClosePopupsNow() {
    // Only the windows open now: a dialog opened after this call must stay.
    static const wchar_t* const captions[] = {
        CloseWindowTipDlg::kCaption, FilePathDlg::kCaption, L"CustomKeyDlg", ProgramListDlg::kCaption,
        CUIMessageBox::kCaption,     WaitDlg::kCaption,     L"Menu Window"};
    for (MWindow* window : Manager::GetWindows())
        for (const wchar_t* caption : captions)
            if (window->GetWindowTextW() == caption)
                window->PostMessageW(WM_CLOSE, caption == CUIMessageBox::kCaption ? unsigned{IDCANCEL} : 0u,
                                     0);
}

void KeyboardDlg::ResetAllDeviceStates() {
    Post([this] {
        m_devices->ResetAllState();
        m_devices->UpdateControl(1, 1);
    });
}

void KeyboardDlg::SetDeviceState(int deviceType, int state) {
    Post([this, deviceType, state] {
        m_devices->SetDeviceState(deviceType, state);
        m_devices->UpdateControl(1, 1);
    });
}

void KeyboardDlg::ShowConnection(const ConnectionState&, bool usable) {
    Post([this, usable] {
        m_usable = usable;
        m_scanShown = true;
        Font(ID_STATUS)->SetTitle(Text(usable ? TXT_STATUS_KEYBOARD_FOUND : TXT_STATUS_NO_KEYBOARD).c_str());
        if (!usable) {
            m_shownDeviceType = 0;
            SwitchPage(PageTab::Home);
        }
    });
}

void KeyboardDlg::ReloadPages(int mask) {
    Post([this, mask] { LoadPages(mask); });
}

void KeyboardDlg::FirmwareVersionRead(int) {}

void KeyboardDlg::RunOnPageThread(std::function<void()> task) {
    // A profile switch from a key changes what the lighting page shows.
    Post([this, task = std::move(task)] {
        task();
        if (m_page == PageTab::Lighting && m_controller) m_controller->LoadLightingPage();
        RefreshLightingPage();
        if (m_keys) m_keys->Show();
    });
}

// ---------------------------------------------------------------------------------------------
// Lighting page and music capture

void KeyboardDlg::SelectLightEffect(int mode) {
    // Opening a page repaints the whole window; the page already shown just takes the effect.
    if (m_page != PageTab::Lighting || !m_tabsShown) OpenPage(PageTab::Lighting);
    if (m_lighting) m_lighting->SelectEffectMode(mode);
}

void KeyboardDlg::RefreshLightingPage() {
    if (!m_lighting) return;
    m_lighting->Refresh();
    UpdateAudioCapture();
}

void KeyboardDlg::UpdateAudioCapture() {
    const bool wanted = m_controller && m_lighting && m_page == PageTab::Lighting &&
                        m_controller->Lighting().Page().m_musicPanelVisible;
    // Started once each time the effect is shown: without a sound server the thread ends at once
    // and is not tried again on every change of the page.
    if (wanted == m_audioWanted) return;
    m_audioWanted = wanted;
    if (!wanted) {
        m_audio.StopAudioCapture();
        return;
    }
    m_audio.SetPeriod(m_controller->Lighting().Music().PeriodMs());
    using Proxy = AudioCapture::Proxy<KeyboardDlg>;
    (void)m_audio.StartAudioCapture(
        m_host.OpenAudioSource(),
        std::make_unique<Proxy>(this, nullptr, &KeyboardDlg::OnMusicPacket, nullptr));
}

void KeyboardDlg::OnMusicPacket(const int16_t* samples, int count, int, int, int) {
    // Capture thread. The controller stays attached while the capture runs (Attach stops it first).
    const int sent = m_controller ? m_controller->Lighting().Music().OnMusicPacket(samples, count) : -1;
    if (sent < 0) return;
    Post([this, sent] {
        if (m_lighting) m_lighting->ShowMusicLevel(sent);
    });
}
