// The main window's logic on the offscreen backend: pages, close behaviour, reports from the worker,
// language, settings actions and the commands of a second start.
#include "tests/ui/WindowTestSupport.h"

#include "platform/TextIds.h"
#include "ui/WindowIds.h"
#include "ui/dialogs/CloseWindowTipDlg.h"

#include "TavikUI/CCheckButton.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MComboBox.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MRender.h"
#include "TavikUI/UpgradeButton.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace TavikUI;
using namespace std::chrono_literals;

namespace {

std::wstring Text(int id) {
    return MRender::FromUtf8(LoadText(id));
}

bool PageShown(KeyboardDlg& window, unsigned page) {
    return window.GetControl(page)->IsVisible() != 0;
}

} // namespace

// Catches the tab strip showing before a keyboard is chosen, a tab showing the wrong page, or home
// leaving the strip up.
TEST_F(WindowTest, PagesSwitchOnlyOnceAKeyboardIsChosen) {
    EXPECT_FALSE(m_window->TabStripVisible());
    EXPECT_TRUE(PageShown(*m_window, ID_PAGE_HOME));
    PlugKeyboard();
    EXPECT_FALSE(m_window->TabStripVisible()) << "a usable keyboard alone does not open the pages";
    m_window->OnMessage(ID_DEVICES, NOTIFY_PRESS, 0, 0);
    EXPECT_TRUE(m_window->TabStripVisible());
    EXPECT_EQ(m_window->CurrentPage(), PageTab::Keys);
    const struct {
        PageTab tab;
        unsigned page;
    } cases[] = {{PageTab::Macros, ID_PAGE_MACROS},
                 {PageTab::Lighting, ID_PAGE_LIGHTING},
                 {PageTab::Settings, ID_PAGE_SETTINGS},
                 {PageTab::Keys, ID_PAGE_KEYS}};
    for (const auto& c : cases) {
        m_window->SwitchPage(c.tab);
        for (unsigned page = ID_PAGE_HOME; page <= ID_PAGE_SETTINGS; ++page)
            EXPECT_EQ(PageShown(*m_window, page), page == c.page) << "tab " << static_cast<int>(c.tab);
        EXPECT_EQ(m_window->CurrentPage(), c.tab);
    }
    m_window->SwitchPage(PageTab::Home);
    EXPECT_FALSE(m_window->TabStripVisible());
    EXPECT_TRUE(PageShown(*m_window, ID_PAGE_HOME));
}

// Catches an unplugged keyboard leaving its pages open.
TEST_F(WindowTest, UnpluggingGoesBackHome) {
    PlugKeyboard();
    m_window->OpenPage(PageTab::Settings);
    m_emulator.Unplug();
    m_controller->QueueJob(JOB_RESCAN);
    ASSERT_TRUE(m_controller->WaitUntilIdle(10s));
    Pump();
    EXPECT_EQ(m_window->CurrentPage(), PageTab::Home);
    EXPECT_FALSE(m_window->TabStripVisible());
    EXPECT_EQ(Font(ID_STATUS, ID_PAGE_HOME)->GetTitle(), Text(TXT_STATUS_NO_KEYBOARD));
}

// Catches a worker report touching the controls on the worker's thread instead of being posted.
TEST_F(WindowTest, ReportsRunOnTheUiThread) {
    const std::wstring before = Font(ID_STATUS, ID_PAGE_HOME)->GetTitle();
    std::thread worker([this] { m_window->ShowConnection(ConnectionState{}, true); });
    worker.join();
    EXPECT_EQ(Font(ID_STATUS, ID_PAGE_HOME)->GetTitle(), before) << "changed before the UI thread ran it";
    Pump();
    EXPECT_EQ(Font(ID_STATUS, ID_PAGE_HOME)->GetTitle(), Text(TXT_STATUS_KEYBOARD_FOUND));
}

// Catches a wrong reaction to each stored close behaviour, including the dialog dismissed without a
// choice (Escape: the window must stay, not quit), and a hidden window with no tray to bring it back.
TEST_F(WindowTest, CloseFollowsTheStoredBehaviour) {
    enum class End { Quit, Hidden, Minimised, Shown };
    const struct {
        const char* stored;
        const char* chosen; // written by the dialog; null: dismissed without choosing
        bool tray;
        End end;
        int dialogs;
    } cases[] = {
        {"2", nullptr, true, End::Quit, 0},       {"1", nullptr, true, End::Hidden, 0},
        {"1", nullptr, false, End::Minimised, 0}, {"0", nullptr, true, End::Shown, 1},
        {"0", "1", true, End::Hidden, 1},         {"0", "2", true, End::Quit, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("exit_mode ") + c.stored + " chosen " + (c.chosen ? c.chosen : "nothing"));
        ASSERT_TRUE(WriteSettingString("exit_mode", c.stored));
        m_window->ShowWindow(SW_RESTORE);
        m_window->ShowWindow(SW_SHOW);
        m_host.m_quits.clear();
        m_host.m_tray = c.tray;
        m_window->m_closeDialogs = 0;
        const char* chosen = c.chosen;
        m_window->m_closeChoice = [chosen] {
            if (chosen) (void)WriteSettingString("exit_mode", chosen);
        };
        m_window->OnMessage(ID_CLOSE, NOTIFY_CLICK, 0, 0);
        EXPECT_EQ(m_window->m_closeDialogs, c.dialogs);
        EXPECT_EQ(m_host.m_quits, c.end == End::Quit ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_EQ(m_window->IsWindowVisible() != 0 && m_window->IsIconic() == 0,
                  c.end == End::Quit || c.end == End::Shown);
        EXPECT_EQ(m_window->IsIconic() != 0, c.end == End::Minimised);
    }
}

// Catches a window that cannot be dragged by its caption, or whose buttons, tabs and page controls the
// window system would take as drag handles (their clicks would be swallowed).
TEST_F(WindowTest, DraggedByItsFreeSpotsOnly) {
    PlugKeyboard();
    m_window->OnMessage(ID_DEVICES, NOTIFY_PRESS, 0, 0);
    m_window->SwitchPage(PageTab::Settings);
    Pump();
    const WindowHandle hwnd = m_window->GetSafeHwnd();
    const auto centre = [this](unsigned id, unsigned page = 0) {
        MControl* c = page ? m_window->GetControl(page)->GetControl(id) : m_window->GetControl(id);
        return c->GetRect().CenterPoint();
    };
    const struct {
        const char* what;
        CPoint pt;
        bool draggable;
    } spots[] = {
        {"caption, left", {300, 25}, true},
        {"product title", centre(ID_PRODUCT_TITLE), true},
        {"close button", centre(ID_CLOSE), false},
        {"minimise button", centre(ID_MINIMIZE), false},
        {"website button", centre(ID_WEBSITE), false},
        {"a tab", {40, 100}, false},
        {"language box", centre(ID_LANGUAGE, ID_PAGE_SETTINGS), false},
        {"full reset button", centre(ID_FULL_RESET, ID_PAGE_SETTINGS), false},
    };
    for (const auto& s : spots)
        EXPECT_EQ(m_backend->IsDraggable(hwnd, s.pt), s.draggable) << s.what;
    // While a device job runs the window takes no input, a drag included.
    m_window->MWindow::EnableWindow(0);
    EXPECT_FALSE(m_backend->IsDraggable(hwnd, CPoint(300, 25)));
    m_window->MWindow::EnableWindow(1);
    EXPECT_TRUE(m_backend->DragWindow(hwnd, CPoint(300, 25), CPoint(350, 125)));
    Pump();
    EXPECT_EQ(m_window->GetWindowRect().TopLeft(), CPoint(50, 100));
}

// Catches the close button's tooltip not following the close behaviour.
TEST_F(WindowTest, CloseTooltipNamesTheBehaviour) {
    for (const auto& [stored, text] :
         {std::pair{"2", TXT_CLOSE_QUITS}, {"1", TXT_CLOSE_TO_TRAY}, {"0", TXT_CLOSE_TO_TRAY}}) {
        ASSERT_TRUE(WriteSettingString("exit_mode", stored));
        m_window->RefreshCloseTooltip();
        EXPECT_EQ(m_window->GetControl(ID_CLOSE)->GetTooltip(), Text(text)) << stored;
    }
}

// Catches texts that stay in the old language after a switch, or a switch that is not stored.
TEST_F(WindowTest, LanguageSwitchRewritesTexts) {
    for (int lcid : {2052, 1033}) {
        m_window->OnLanguageChosen(lcid);
        EXPECT_EQ(ReadLanguageSetting(), lcid);
        EXPECT_EQ(Font(ID_LANGUAGE_LABEL, ID_PAGE_SETTINGS)->GetTitle(), Text(TXT_LANGUAGE)) << lcid;
        EXPECT_EQ(Font(ID_STATUS, ID_PAGE_HOME)->GetTitle(), Text(TXT_STATUS_NO_KEYBOARD)) << lcid;
        EXPECT_EQ(Font(ID_FULL_RESET, ID_PAGE_SETTINGS)->GetTitle(), Text(TXT_FACTORY_RESET)) << lcid;
        EXPECT_EQ(m_window->GetControl(ID_MINIMIZE)->GetTooltip(), Text(TXT_MINIMIZE)) << lcid;
    }
    SetCurrentLanguage(2052);
    const std::wstring chinese = Text(TXT_LANGUAGE);
    SetCurrentLanguage(1033);
    EXPECT_NE(chinese, Text(TXT_LANGUAGE))
        << "the two language files must differ for this test to mean anything";
}

// Catches a language box that does not offer the two languages, whose pick (in its popup, by mouse or by
// keys) leaves texts in the old language or unstored, or that shows a language other than the current one.
TEST_F(WindowTest, LanguageBoxRewritesTexts) {
    m_window->OpenPage(PageTab::Settings);
    Pump();
    auto* box = static_cast<MComboBox*>(m_window->GetControl(ID_PAGE_SETTINGS)->GetControl(ID_LANGUAGE));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetItemCount(), 2);
    EXPECT_EQ(box->GetItemText(0), L"Chinese(\u7b80\u4f53\u4e2d\u6587)");
    EXPECT_EQ(box->GetItemData(0), 2052);
    EXPECT_EQ(box->GetItemText(1), L"English");
    EXPECT_EQ(box->GetItemData(1), 1033);
    EXPECT_EQ(box->GetTitle(), L"English");
    const auto post = [](WindowHandle hwnd, unsigned msg, unsigned wparam, CPoint pt) {
        Manager::PostMessage(hwnd, msg, wparam, MakeLParam(pt.x, pt.y));
    };
    const auto click = [&](WindowHandle hwnd, CPoint pt) {
        post(hwnd, WM_MOUSEMOVE, 0, pt);
        post(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, pt);
        post(hwnd, WM_LBUTTONUP, 0, pt);
        Pump();
    };
    const struct {
        int row;   // the row clicked in the popup
        bool keys; // chosen with the arrows and Enter instead
        int lcid;  // the language afterwards
        const wchar_t* title;
        const wchar_t* label; // text 150 as the language file has it
    } cases[] = {
        {0, false, 2052, L"Chinese(\u7b80\u4f53\u4e2d\u6587)", L"\u8bed\u8a00"},
        {1, false, 1033, L"English", L"Language"},
        {0, true, 2052, L"Chinese(\u7b80\u4f53\u4e2d\u6587)", L"\u8bed\u8a00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lcid);
        const CRect r = box->GetRect();
        click(m_window->GetSafeHwnd(), r.CenterPoint());
        CComboBoxWnd* popup = box->GetPopup();
        ASSERT_NE(popup, nullptr);
        if (c.keys) {
            for (unsigned key : {VK_UP, VK_RETURN}) {
                Manager::PostMessage(popup->GetSafeHwnd(), WM_KEYDOWN, key, 1);
                Pump();
            }
        } else {
            click(popup->GetSafeHwnd(), CPoint(40, 6 + c.row * CComboBoxList::kRowHeight + 15));
        }
        EXPECT_EQ(box->GetPopup(), nullptr);
        EXPECT_EQ(GetCurrentLanguage(), c.lcid);
        EXPECT_EQ(ReadLanguageSetting(), c.lcid);
        EXPECT_EQ(box->GetTitle(), c.title);
        EXPECT_EQ(Font(ID_LANGUAGE_LABEL, ID_PAGE_SETTINGS)->GetTitle(), c.label);
        EXPECT_EQ(Font(ID_AUTOSTART, ID_PAGE_SETTINGS)->GetTitle(), Text(TXT_AUTOSTART));
        EXPECT_EQ(Font(ID_STATUS, ID_PAGE_HOME)->GetTitle(), Text(TXT_STATUS_NO_KEYBOARD));
        EXPECT_EQ(m_window->GetControl(ID_MINIMIZE)->GetTooltip(), Text(TXT_MINIMIZE));
    }
    // A language that is neither (a first run without a setting) selects no item.
    SetCurrentLanguage(1041);
    m_window->ApplyTexts();
    EXPECT_EQ(box->GetCurSel(), -1);
    EXPECT_EQ(box->GetTitle(), L"");
}

// Catches "no" still resetting, Return agreeing to the reset (yes the default button), or "yes" leaving
// the settings, the autostart entry or the keyboard alone.
TEST_F(WindowTest, FullResetAsksFirst) {
    PlugKeyboard();
    ASSERT_TRUE(WriteSettingString("exit_mode", "2"));
    auto* autostart =
        static_cast<CCheckButton*>(m_window->GetControl(ID_PAGE_SETTINGS)->GetControl(ID_AUTOSTART));
    autostart->SetCheck(1);
    m_window->OnMessage(ID_AUTOSTART, NOTIFY_CLICK, 0, 0);
    ASSERT_TRUE(IsAutoStartEnabled());

    m_window->m_answers = {MESSAGE_BOX_SECOND};
    m_window->OnMessage(ID_FULL_RESET, NOTIFY_CLICK, 0, 0);
    ASSERT_EQ(m_window->m_asked.size(), 1u);
    EXPECT_EQ(m_window->m_asked[0].text, TXT_FACTORY_RESET_CONFIRM);
    EXPECT_EQ(m_window->m_asked[0].style, MessageBoxStyle::YesNoDefaultNo);
    EXPECT_EQ(ReadSettingInt("exit_mode"), 2);
    EXPECT_TRUE(IsAutoStartEnabled());

    m_window->m_answers = {MESSAGE_BOX_FIRST};
    m_window->OnMessage(ID_FULL_RESET, NOTIFY_CLICK, 0, 0);
    ASSERT_TRUE(m_controller->WaitUntilIdle(10s));
    EXPECT_EQ(ReadSettingInt("exit_mode"), 0);
    EXPECT_FALSE(IsAutoStartEnabled());
    EXPECT_EQ(autostart->GetCheck(), 0);
}

// Catches a full reset over an unreadable profile file that does not say the file was kept, or names
// another file than the one kept beside the new database.
TEST_F(WindowTest, FullResetNamesTheKeptUnreadableFile) {
    const std::string path = m_db.GetPath();
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(m_db.Close());
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a database at all"; }
    ASSERT_FALSE(m_db.Open(GetUserDataFolder(), m_controller->Layout().m_keyboardName));
    ASSERT_EQ(m_db.GetOpenResult(), DatabaseOpenResult::Unreadable);

    m_window->m_answers = {MESSAGE_BOX_FIRST};
    m_window->OnMessage(ID_FULL_RESET, NOTIFY_CLICK, 0, 0);
    ASSERT_TRUE(m_db.IsOpen());
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        if (const std::string name = entry.path().filename().string();
            name.find(".unreadable-") != std::string::npos && !name.ends_with("-wal") &&
            !name.ends_with("-shm"))
            kept.push_back(name);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(TestFolder::Read(std::filesystem::path(path).parent_path() / kept[0]), "not a database at all");
    ASSERT_EQ(m_window->m_texts.size(), 1u);
    EXPECT_EQ(m_window->m_texts[0].title, TXT_FACTORY_RESET_TITLE);
    EXPECT_NE(m_window->m_texts[0].text.find(MRender::FromUtf8(kept[0])), std::wstring::npos);
}

// Catches the update buttons not asking, or the program button queueing a download with nothing newer.
TEST_F(WindowTest, UpdateButtonsAskOrExplain) {
    m_window->OnMessage(ID_PROGRAM_UPDATE, NOTIFY_CLICK, 0, 0);
    ASSERT_EQ(m_window->m_asked.size(), 1u);
    EXPECT_EQ(m_window->m_asked[0].text, TXT_PROGRAM_UP_TO_DATE);
    EXPECT_EQ(m_window->m_asked[0].style, MessageBoxStyle::Ok);
    for (const auto& [available, text] :
         {std::pair{true, TXT_FIRMWARE_UPDATE_CONFIRM}, {false, TXT_FIRMWARE_REINSTALL_CONFIRM}}) {
        m_window->m_asked.clear();
        m_window->SetUpdateAvailable(false, available);
        m_window->OnMessage(ID_FIRMWARE_UPDATE, NOTIFY_CLICK, 0, 0);
        ASSERT_EQ(m_window->m_asked.size(), 1u);
        EXPECT_EQ(m_window->m_asked[0].text, text);
        EXPECT_EQ(m_window->m_asked[0].style, MessageBoxStyle::YesNo);
    }
}

// Catches a second start not bringing the window back, or a reload that leaves stale pages.
TEST_F(WindowTest, InstanceCommandsActivateAndReload) {
    for (int hidden : {SW_HIDE, SW_MINIMIZE}) {
        m_window->ShowWindow(hidden);
        m_window->OnInstanceCommand("activate");
        EXPECT_TRUE(m_window->IsWindowVisible()) << hidden;
        EXPECT_FALSE(m_window->IsIconic()) << hidden;
    }

    const size_t before = m_controller->Profiles().Items().size();
    ProfileDatabase other; // molvanectl's view of the same file
    ASSERT_TRUE(other.Open(GetUserDataFolder(), m_controller->Layout().m_keyboardName));
    ProfileRecord record;
    record.m_name = "From the command line";
    ASSERT_GT(other.InsertProfile(record), 0);
    other.Close();
    EXPECT_EQ(m_controller->Profiles().Items().size(), before);
    m_window->OnInstanceCommand("reload 1");
    EXPECT_EQ(m_controller->Profiles().Items().size(), before + 1);
}

// Catches the website button opening nothing or the wrong address.
TEST_F(WindowTest, WebsiteButtonOpensTheCataloguesAddress) {
    m_window->OnMessage(ID_WEBSITE, NOTIFY_CLICK, 0, 0);
    ASSERT_EQ(m_host.m_opened.size(), 1u);
    EXPECT_EQ(m_host.m_opened[0], m_controller->Catalogue().m_software.m_websiteUrl);
    EXPECT_FALSE(m_host.m_opened[0].empty());
}

// Catches a found update downloading without asking, a "no" still downloading, or the button not marked.
TEST_F(WindowTest, ProgramUpdateAsksBeforeDownloading) {
    std::atomic<int> downloads{0};
    m_controller->SetJobHandler(JOB_UPDATE_SOFTWARE, [&downloads] {
        ++downloads;
        return true;
    });
    m_controller->Start();
    m_window->OnUpdateAvailable(UpdateTarget::Software, "9.9.9");
    auto* button =
        dynamic_cast<UpgradeButton*>(m_window->GetControl(ID_PAGE_SETTINGS)->GetControl(ID_PROGRAM_UPDATE));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetUpgradeStatus(), 1);
    for (const auto& [answer, expected] : {std::pair{MESSAGE_BOX_SECOND, 0}, {MESSAGE_BOX_FIRST, 1}}) {
        m_window->m_asked.clear();
        m_window->m_answers = {answer};
        m_window->OnMessage(ID_PROGRAM_UPDATE, NOTIFY_CLICK, 0, 0);
        ASSERT_TRUE(m_controller->WaitUntilIdle(10s));
        ASSERT_EQ(m_window->m_asked.size(), 1u);
        EXPECT_EQ(m_window->m_asked[0].text, TXT_UPDATE_OFFER_PROGRAM);
        EXPECT_EQ(m_window->m_asked[0].style, MessageBoxStyle::YesNo);
        EXPECT_EQ(downloads, expected);
    }
}

// Catches a failed update saying nothing or the wrong thing, or a started installer not ending the program.
TEST_F(WindowTest, UpdateEndSaysWhatFailed) {
    const struct {
        UpdateOutcome outcome;
        int text; // 0: no message
        bool quits;
    } cases[] = {
        {UpdateOutcome::InstallerStarted, 0, true},
        {UpdateOutcome::DownloadFailed, TXT_UPDATE_DOWNLOAD_FAILED, false},
        {UpdateOutcome::UnpackFailed, TXT_UPDATE_ARCHIVE_REFUSED, false},
        {UpdateOutcome::NoInstaller, TXT_UPDATE_NO_INSTALLER, false},
        {UpdateOutcome::InstallerFailed, TXT_UPDATE_INSTALLER_FAILED, false},
        {UpdateOutcome::NoVersion, TXT_UPDATE_NO_VERSION, false},
        {UpdateOutcome::NoUpdate, 0, false},
    };
    for (const auto& c : cases) {
        m_window->m_asked.clear();
        m_host.m_quits.clear();
        m_window->ShowDownloadProgress(UpdateTarget::Software, 40);
        m_window->OnUpdateFinished(c.outcome);
        EXPECT_EQ(m_window->m_asked.empty() ? 0 : m_window->m_asked[0].text, c.text)
            << static_cast<int>(c.outcome);
        EXPECT_EQ(!m_host.m_quits.empty(), c.quits) << static_cast<int>(c.outcome);
    }
}
