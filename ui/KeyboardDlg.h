// The main window: frame, page switching, home page, settings page, close behaviour and the
// window's side of the controller's reports, which arrive from the worker and run on the UI thread.
#pragma once

#include "app/KeyboardController.h"
#include "lighting/AudioCapture.h"
#include "ui/FileChooser.h"
#include "ui/IPageHost.h"
#include "ui/WindowIds.h"
#include "ui/dialogs/CUIMessageBox.h"
#include "update/UpdateJobs.h"

#include "TavikUI/MDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TavikUI {
class CDeviceCtrl;
class MButton;
class MControlFont;
class MTabCtrl;
class MTabLayout;
} // namespace TavikUI
class LightingPage;
class MacroPage;
class KeyboardPage;
class SettingsPage;
class WaitDlg;

// What the window needs of its surroundings that a test replaces: the tray, the process end.
class IWindowHost {
public:
    virtual ~IWindowHost() = default;
    // True when a notification-area icon is shown, so a hidden window can be brought back.
    virtual bool TrayAvailable() = 0;
    // Ends the program with `code` after the quit sequence.
    virtual void Quit(int code) = 0;
    // Opens an address in the desktop's browser.
    virtual void OpenAddress(const std::string& address) = 0;
    // Asks for a file without blocking; `done` runs later on the UI thread, with nothing when the user
    // cancelled. A host without choosers answers every request that way.
    virtual void ChooseFile(const FileRequest& request, FileChosen done) {
        (void)request;
        done(std::nullopt);
    }
    // What the music effect records from: the desktop's sound server.
    virtual std::unique_ptr<IAudioSource> OpenAudioSource();
};

class KeyboardDlg : public TavikUI::MDialog, public IControllerFrontEnd, public IPageHost {
public:
    explicit KeyboardDlg(IWindowHost& host);
    ~KeyboardDlg() override;

    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    // The controller the window shows; set before Create, cleared before the controller goes away.
    // Detaching stops the music capture first, as it calls into the controller.
    void Attach(KeyboardController* controller);
    // Creates the window centred on the desktop; shown unless `hidden` (a start at login).
    bool CreateMainWindow(bool hidden);
    // One line on the home page saying what this system lacks for the keyboard and how to fix it.
    void ShowSetupNotice(const std::wstring& text);

    // MDialog
    int OnInitDialog() override;
    void InitUI(TavikUI::CRect client) override;
    void UISize(TavikUI::CRect client) override;
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override;
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;
    int PreTranslateMessage(TavikUI::MSG* msg) override;
    int OnLButtonDown(unsigned flags, TavikUI::CPoint pt) override;

    // IControllerFrontEnd: called from any thread; each posts its work to the UI thread.
    void EnableWindow(bool enabled) override;
    void CloseWaitDialog() override;
    void JobFinished(int code, JobOutcome outcome) override;
    void OpenWaitDialog() override;
    void CloseAllPopups() override;
    void ResetAllDeviceStates() override;
    void SetDeviceState(int deviceType, int state) override;
    void ShowConnection(const ConnectionState& state, bool usable) override;
    void ReloadPages(int mask) override;
    void FirmwareVersionRead(int version) override;
    void RunOnPageThread(std::function<void()> task) override;

    // UI thread.
    void SwitchPage(PageTab tab);
    // Shows the tab strip and the page, as a click on a usable keyboard does.
    void OpenPage(PageTab tab);
    // Closes the dialogs and menus open now (a device change, the close-behaviour dialog).
    void ClosePopupsNow();
    PageTab CurrentPage() const { return m_page; }
    bool TabStripVisible() const { return m_tabsShown; }
    // Whether a scan's result has reached the window yet, and whether it found a usable keyboard.
    bool ScanShown() const { return m_scanShown; }
    bool KeyboardUsable() const { return m_usable; }
    // The wait dialog of an upload is open (it closes when the upload ends).
    bool WaitDialogOpen() const { return m_wait != nullptr; }
    void OnCloseButton();
    void QuitSequence();
    // Shows the window again and raises it (the tray's activation, a second start).
    void Activate();
    // A command from another process of this user: "activate" or "reload <mask>".
    void OnInstanceCommand(const std::string& command);
    void ApplyTexts();
    void OnLanguageChosen(int lcid);
    void SetUpdateAvailable(bool program, bool firmware);
    // The update jobs' reports (posted here by the composition root): a newer version marks its
    // button; a download shows its progress over the window; an ended update quits or says what failed.
    void OnUpdateAvailable(UpdateTarget target, const std::string& version);
    void ShowDownloadProgress(UpdateTarget target, int percent);
    void OnUpdateFinished(UpdateOutcome outcome);
    // The close button's tooltip follows the stored close behaviour.
    void RefreshCloseTooltip();

    // IPageHost: what the pages and dialogs ask of the window. The modal steps are what a test
    // scripts instead of answering them by hand.
    KeyboardController* Controller() const override { return m_controller; }
    TavikUI::MWindow& DialogOwner() override { return *this; }
    unsigned AskMessageBox(int title, int text, MessageBoxStyle style) override;
    void ShowTextMessage(int title, const std::wstring& text) override;
    unsigned AskTextQuestion(int title, const std::wstring& text, MessageBoxStyle style) override;
    void ShowOutcome(const ServiceOutcome& outcome) override;
    void ShowFileOutcome(const std::string& path, const ServiceOutcome& outcome) override;
    void ChooseFile(const FileRequest& request, FileChosen done) override;
    void RunPopupMenu(unsigned message, const std::vector<MenuChoice>& items) override;
    bool RunCustomKeyDialog(int keyCode, KeyFunction kind) override;
    bool RunProgramListDialog(int profileId) override;
    void LockPageSwitching(bool locked) override;

    virtual void RunCloseBehaviourDialog();
    virtual void RunWaitDialog();

    KeyboardPage* KeysPage() const { return m_keys.get(); }

    // Runs `task` on the UI thread unless the window is gone by then.
    void Post(std::function<void()> task);
    // Reloads the pages in `mask` (LoadMaskBits) from the database and shows them.
    void LoadPages(int mask);
    MacroPage* Macros() const { return m_macroPage.get(); }

    LightingPage* Lighting() const { return m_lighting.get(); }
    // Shows the lighting page with effect `mode` selected, as a click in the effect list does.
    void SelectLightEffect(int mode);
    // The capture runs only while the lighting page shows the music effect.
    bool AudioCaptureOpen() const { return m_audio.IsRunning(); }
    // The capture thread's packet: one level to the keyboard, and to the preview.
    void OnMusicPacket(const int16_t* samples, int count, int blockAlign, int bitsPerSample, int channels);

protected:
    IWindowHost& m_host;
    KeyboardController* m_controller = nullptr;

private:
    void BuildFrame(TavikUI::CRect client);
    void BuildHomePage();
    void BuildMacroPage();
    void BuildTabs();
    void ShowTabStrip(bool shown);
    void OnTabSelected(int index);
    void PlaceSettingsTab();
    void FillDeviceSelector();
    void OnDevicePressed();
    void OnSettingsClick(unsigned id);
    void RefreshLightingPage();
    void UpdateAudioCapture();
    void HideToTray();
    TavikUI::MControlFont* Font(unsigned id);

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    TavikUI::MTabLayout* m_pages[5] = {};
    TavikUI::CDeviceCtrl* m_devices = nullptr;
    TavikUI::MTabCtrl* m_tabCtrl = nullptr;
    std::unique_ptr<SettingsPage> m_settings;
    std::unique_ptr<MacroPage> m_macroPage;
    TavikUI::CPoint m_lastRightClick; // where a context menu opens
    std::unique_ptr<LightingPage> m_lighting;
    AudioCapture m_audio;
    bool m_audioWanted = false;
    std::unique_ptr<KeyboardPage> m_keys;
    WaitDlg* m_wait = nullptr;
    PageTab m_page = PageTab::Home;
    bool m_tabsShown = false;
    bool m_usable = false;
    bool m_scanShown = false;
    int m_shownDeviceType = 0;
    std::string m_programVersion; // the newer program version the button offers
};
