// The main window: builds the frame and pages, switches pages, dispatches the controls' messages and
// carries out the frame's buttons. What the pages ask of it is in KeyboardDlgHost.cpp, the settings
// page's actions in KeyboardDlgSettings.cpp, the controller's reports in KeyboardDlgDevices.cpp.
#include "ui/KeyboardDlg.h"
#include "ui/UiParts.h"

#include "ui/dialogs/CloseWindowTipDlg.h"
#include "ui/pages/KeyboardPage.h"
#include "ui/pages/LightingPage.h"
#include "ui/pages/MacroPage.h"
#include "ui/pages/SettingsPage.h"

#include "lighting/PulseAudioSource.h"

#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "platform/Settings.h"
#include "platform/TextIds.h"

#include "TavikUI/BatteryCtrl.h"
#include "TavikUI/CArea.h"
#include "TavikUI/CDeviceCtrl.h"
#include "TavikUI/CImageButton.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MPicture.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MTabCtrl.h"
#include "TavikUI/MText.h"
#include "TavikUI/Manager.h"

#include <cstdlib>

using namespace TavikUI;

namespace {

// Tab items in the order of the strip, with their caption, icon, page and title.
struct TabInfo {
    // The id each tab item stores, turned back into a PageTab by OnTabSelected.
    PageTab tab;
    // Text id of the item's tooltip, set in ApplyTexts.
    int text;
    const wchar_t* tabIcon;
    // Page id, mapped to its slot in m_pages by PageIndex.
    unsigned page;
};
// The array order is the strip order: TabIndex returns a position here and uses it as the tab
// control's item index.
constexpr TabInfo kTabs[] = {
    {PageTab::Home, TXT_TAB_HOME, L"icon/tab_home.png", ID_PAGE_HOME},
    {PageTab::Keys, TXT_TAB_KEYS, L"icon/tab_customkey.png", ID_PAGE_KEYS},
    {PageTab::Macros, TXT_TAB_MACROS, L"icon/tab_macro.png", ID_PAGE_MACROS},
    {PageTab::Lighting, TXT_TAB_LIGHTING, L"icon/tab_light.png", ID_PAGE_LIGHTING},
    {PageTab::Settings, TXT_TAB_SETTINGS, L"icon/tab_config.png", ID_PAGE_SETTINGS},
};

// Each item's height in pixels, also passed as the item size to InsertItem.
constexpr int kTabItem = 80;
// The right edge of the tab column: its background, the tabs and the version at its foot end there.
constexpr int kColumnRight = 76;

// Page ids are taken as consecutive from ID_PAGE_HOME, as InitUI's loop through ID_PAGE_SETTINGS
// also assumes.
int PageIndex(unsigned pageId) {
    return static_cast<int>(pageId - ID_PAGE_HOME);
}

// A linear search; -1 for a tab not in kTabs, which SwitchPage turns into doing nothing.
int TabIndex(PageTab tab) {
    for (size_t i = 0; i < std::size(kTabs); ++i)
        if (kTabs[i].tab == tab) return static_cast<int>(i);
    return -1;
}

} // namespace

// The window host's default audio source captures through PulseAudio.
std::unique_ptr<IAudioSource> IWindowHost::OpenAudioSource() {
    return std::make_unique<PulseAudioSource>();
}

KeyboardDlg::KeyboardDlg(IWindowHost& host) : m_host(host) {}

// The flag goes false first, so tasks queued through Post do nothing when they run later. Clearing
// the record listener stops the filter's thread from posting into this window, and audio capture
// stops.
KeyboardDlg::~KeyboardDlg() {
    *m_alive = false;
    if (m_controller) m_controller->Macros().SetRecordListener(nullptr);
    m_audio.StopAudioCapture();
}

// A different controller stops capture and forgets the wish for it; attaching the same controller
// again keeps both as they were.
void KeyboardDlg::Attach(KeyboardController* controller) {
    if (controller != m_controller) {
        m_audio.StopAudioCapture();
        m_audioWanted = false;
    }
    m_controller = controller;
}

bool KeyboardDlg::CreateMainWindow(bool hidden) {
    const std::wstring caption = MRender::FromUtf8(GetProductName());
    const uint32_t style = hidden ? 0x86020000u : 0x96020000u;
    // On failure nothing is centred and no icon is set.
    if (!Create(0, caption.c_str(), style, 0, CRect(0, 0, kWidth, kHeight))) return false;
    CenterWindow();
    SetIcon(L"app_icon.png");
    return true;
}

// The task runs later on the UI thread, and only while the window lives: the weak pointer covers
// the flag's release, the flag covers a destructor that has already begun.
void KeyboardDlg::Post(std::function<void()> task) {
    std::weak_ptr<bool> alive = m_alive;
    Manager::PostTask([alive, task = std::move(task)] {
        if (auto live = alive.lock(); live && *live) task();
    });
}

MControlFont* KeyboardDlg::Font(unsigned id) {
    // Null when the id has no control or that control is not an MControlFont.
    return dynamic_cast<MControlFont*>(m_pm.GetControl(id));
}

// ---------------------------------------------------------------------------------------------
// Building

int KeyboardDlg::OnInitDialog() {
    // The base dialog initialises first; then the device list and close tooltip are filled once
    // the window exists.
    MDialog::OnInitDialog();
    EnableWndDrag(1);
    FillDeviceSelector();
    RefreshCloseTooltip();
    return 1;
}

// Order matters: the pages exist before the tabs, which bind each item to its page, and ApplyTexts
// comes last because it reaches the tab control and every page built.
void KeyboardDlg::InitUI(CRect client) {
    BuildFrame(client);
    // The pages sit beside the strip, not in it, so the home page stays while the strip is hidden.
    for (unsigned id = ID_PAGE_HOME; id <= ID_PAGE_SETTINGS; ++id) {
        // The last argument is true only for the home page.
        auto page = std::make_unique<MTabLayout>(this, id, CRect(), id == ID_PAGE_HOME);
        // The page manager takes ownership; m_pages keeps plain pointers to the layouts.
        m_pages[PageIndex(id)] = static_cast<MTabLayout*>(m_pm.AddControl(std::move(page), 1));
    }
    BuildTabs();
    BuildHomePage();
    m_settings = std::make_unique<SettingsPage>(*m_pages[PageIndex(ID_PAGE_SETTINGS)]);
    m_settings->Build();
    BuildMacroPage();
    // Without a controller there is no lighting page; m_lighting stays null and each later use
    // checks it.
    if (m_controller) {
        m_lighting =
            std::make_unique<LightingPage>(*m_pages[PageIndex(ID_PAGE_LIGHTING)], m_controller->Lighting());
        m_lighting->Build();
        // Showing or hiding the music view recomputes whether audio capture runs.
        m_lighting->SetMusicShownListener([this] { UpdateAudioCapture(); });
        // The music mode's period is passed on, so the capture follows the rate the controller
        // asks for.
        m_controller->Lighting().Music().SetPeriodListener([this](int ms) { m_audio.SetPeriod(ms); });
    }
    // The keys page is built with or without a controller and receives the window itself.
    m_keys = std::make_unique<KeyboardPage>(*m_pages[PageIndex(ID_PAGE_KEYS)], *this);
    m_keys->Build();
    ApplyTexts();
}

void KeyboardDlg::BuildMacroPage() {
    // With no controller, m_macroPage stays null, which every later macro path checks.
    if (!m_controller) return;
    m_macroPage =
        std::make_unique<MacroPage>(*m_pages[PageIndex(ID_PAGE_MACROS)], m_controller->Macros(), *this);
    m_macroPage->Build();
    // Keys of a grabbed keyboard are recorded on the filter's thread.
    m_controller->Macros().SetRecordListener([this] {
        // Post carries the update onto the UI thread and drops it once the window is gone.
        Post([this] {
            if (m_macroPage) m_macroPage->ShowRecordedEvents();
        });
    });
}

// The mask chooses what the controller reloads; the pages then redraw from it, and the lighting
// page is refreshed whatever the mask.
void KeyboardDlg::LoadPages(int mask) {
    if (!m_controller) return;
    m_controller->LoadPages(mask);
    if ((mask & LOAD_MACROS) && m_macroPage) m_macroPage->Reload();
    RefreshLightingPage();
    if ((mask & LOAD_PROFILES) && m_keys) m_keys->Show();
}

void KeyboardDlg::BuildFrame(CRect) {
    // Every control here starts with an empty rectangle; UISize gives each its place.
    auto* background = static_cast<MPicture*>(
        m_pm.AddControl(std::make_unique<MPicture>(this, ID_BACKGROUND, CRect(), 1, 1), 0));
    background->SetImage(L"main_bkg.png", 1);
    background->SetShowMode(MPicture::ShowNineGrid, 10); // a rounded frame that keeps its corners
    // The ids from ID_BORDER_LEFT through ID_FRAME_AREA are taken as consecutive; each gets the
    // same translucent fill.
    for (unsigned id = ID_BORDER_LEFT; id <= ID_FRAME_AREA; ++id) {
        auto* line =
            static_cast<CArea*>(m_pm.AddControl(std::make_unique<CArea>(this, id, CRect(), 1, 1), 0));
        line->SetTransparent(kFrameTransparency, kFrameTransparency, kFrameColour);
    }
    auto* caption = static_cast<MPicture*>(
        m_pm.AddControl(std::make_unique<MPicture>(this, ID_CAPTION, CRect(), 1, 1), 0));
    caption->SetImage(L"pic_caption.png", 1);
    caption->SetShowMode(MPicture::ShowStretched, 0);
    auto* logo =
        static_cast<MPicture*>(m_pm.AddControl(std::make_unique<MPicture>(this, ID_LOGO, CRect(), 1, 1), 1));
    logo->SetImage(L"logo/logo.png", 1);
    auto* title = static_cast<MText*>(
        m_pm.AddControl(std::make_unique<MText>(this, ID_PRODUCT_TITLE, CRect(),
                                                MRender::FromUtf8(GetProductName()).c_str(), 1),
                        1));
    title->SetFont(nullptr, 12, FontStyleBold);
    title->SetAlignment(1);
    auto* pageTitle = static_cast<MText*>(
        m_pm.AddControl(std::make_unique<MText>(this, ID_PAGE_TITLE, CRect(), L"", 1), 1));
    pageTitle->SetFont(nullptr, 22, FontStyleRegular);
    auto* pageIcon = static_cast<MPicture*>(
        m_pm.AddControl(std::make_unique<MPicture>(this, ID_PAGE_ICON, CRect(), 1, 1), 1));
    pageIcon->SetImage(L"logo/logo.png", 1);
    const struct {
        unsigned id;
        const wchar_t* image;
    } buttons[] = {{ID_CLOSE, L"main_sysbtn_close.png"},
                   {ID_MINIMIZE, L"main_sysbtn_min.png"},
                   {ID_WEBSITE, L"main_sysbtn_website.png"}};
    // Close, minimise and website buttons; OnMessage handles their clicks.
    for (const auto& b : buttons) {
        auto* button = static_cast<CImageButton*>(
            m_pm.AddControl(std::make_unique<CImageButton>(this, b.id, CRect(), L"", 1, 1), 1));
        button->SetImage(b.image, 4);
    }
    auto* battery = static_cast<BatteryCtrl*>(
        m_pm.AddControl(std::make_unique<BatteryCtrl>(this, ID_BATTERY, CRect(), 1, 1), 1));
    battery->SetImage(L"icon/icon_battery_bkg.png", 1);
    battery->SetBatteryIcon(L"icon/icon_batteryvalue.png", L"icon/icon_charge.png");
    auto* mode = static_cast<MPicture*>(
        m_pm.AddControl(std::make_unique<MPicture>(this, ID_CONNECTION_MODE, CRect(), 1, 1), 1));
    mode->SetImage(L"icon/mode_usb.png", 1);
    // The tab column's background, which UISize stretches to kColumnRight.
    auto* column = static_cast<CArea*>(
        m_pm.AddControl(std::make_unique<CArea>(this, ID_TAB_BACKGROUND, CRect(), 1, 1), 0));
    column->SetTransparent(kFrameTransparency, kFrameTransparency, kFrameColour);
}

void KeyboardDlg::BuildTabs() {
    // Built after the pages, because every item is bound to its page's layout.
    m_tabCtrl =
        static_cast<MTabCtrl*>(m_pm.AddControl(std::make_unique<MTabCtrl>(this, ID_TABS, CRect(), 0, 1), 1));
    m_tabCtrl->SetTabType(1);
    m_tabCtrl->SetItemHeight(kTabItem, kTabItem, 0);
    // The captions go into the tooltips: the 80-pixel column has room for the icons only.
    for (const TabInfo& info : kTabs)
        m_tabCtrl->InsertItem(static_cast<unsigned>(info.tab), L"", info.tabIcon,
                              m_pages[PageIndex(info.page)], 3, kTabItem);
    // Item 0 is the home tab, so the window opens on the home page.
    m_tabCtrl->SetSelectItem(0);
}

void KeyboardDlg::BuildHomePage() {
    MTabLayout& home = *m_pages[PageIndex(ID_PAGE_HOME)];
    // Each text here starts empty; ApplyTexts, FillDeviceSelector and ShowSetupNotice fill them
    // later.
    auto* status =
        static_cast<MText*>(home.AddChild(std::make_unique<MText>(&home, ID_STATUS, CRect(), L"", 1), 1));
    status->SetTextColor(0xFFFF0000);
    status->SetFont(nullptr, 20, FontStyleBold);
    status->SetAlignment(1);
    m_devices = static_cast<CDeviceCtrl*>(
        home.AddChild(std::make_unique<CDeviceCtrl>(&home, ID_DEVICES, CRect(), 1, 1), 1));
    m_devices->SetImage(L"img_device_state.png", 2);
    m_devices->SetTextColor(0xFFFFFFFF);
    m_devices->SetFont(nullptr, 14, FontStyleBold);
    m_devices->SetTabStop(1);
    auto* copyright =
        static_cast<MText*>(home.AddChild(std::make_unique<MText>(&home, ID_COPYRIGHT, CRect(), L"", 1), 1));
    copyright->SetTextColor(0xFF969696);
    copyright->SetAlignment(1);
    auto* version =
        static_cast<MText*>(home.AddChild(std::make_unique<MText>(&home, ID_VERSION, CRect(), L"", 1), 1));
    version->SetTextColor(0xFF969696);
    version->SetAlignment(1);
    auto* notice = home.AddChild(std::make_unique<MText>(&home, ID_SETUP_NOTICE, CRect(), L"", 1), 1);
    static_cast<MText*>(notice)->SetTextColor(0xFFE0A040);
    static_cast<MText*>(notice)->SetAlignment(1);
}

void KeyboardDlg::ShowSetupNotice(const std::wstring& text) {
    // Does nothing if the home page or its notice is missing.
    if (MTabLayout* home = m_pages[PageIndex(ID_PAGE_HOME)])
        if (auto* notice = dynamic_cast<MText*>(home->GetControl(ID_SETUP_NOTICE)))
            notice->SetTitle(text.c_str());
}

void KeyboardDlg::FillDeviceSelector() {
    // Does nothing before InitUI has built the selector or while no controller is attached;
    // otherwise the list is rebuilt from the catalogue's keyboards.
    if (!m_controller || !m_devices) return;
    const DeviceCatalogue& catalogue = m_controller->Catalogue();
    m_devices->ClearList();
    for (const DeviceDescriptor& keyboard : catalogue.m_keyboards)
        m_devices->AddDevice(MRender::FromUtf8(keyboard.m_name), keyboard.m_vendorId, keyboard.m_productId,
                             keyboard.m_deviceType, true);
    Font(ID_COPYRIGHT)->SetTitle(MRender::FromUtf8(catalogue.m_software.m_notice).c_str());
    const std::string version = "Ver: " + catalogue.m_software.m_version;
    Font(ID_VERSION)->SetTitle(MRender::FromUtf8(version).c_str());
}

// Every rectangle is computed from the client size; the pages take the area right of the column (x
// 80) and below the caption (y 50), inside the one-pixel border.
void KeyboardDlg::UISize(CRect client) {
    const int w = client.Width(), h = client.Height();
    auto place = [this](unsigned id, CRect rect) {
        if (MControl* c = m_pm.GetControl(id)) c->SetRect(rect);
    };
    place(ID_BACKGROUND, CRect(0, 0, w, h));
    place(ID_BORDER_LEFT, CRect(0, 0, 1, h));
    place(ID_BORDER_TOP, CRect(0, 0, w, 1));
    place(ID_BORDER_RIGHT, CRect(w - 1, 0, w, h));
    place(ID_BORDER_BOTTOM, CRect(0, h - 1, w, h));
    place(ID_CAPTION, CRect(1, 1, w - 1, 50));
    // A title 300 wide centred: for w = 1000 it spans 350 to 650.
    place(ID_PRODUCT_TITLE, CRect(w / 2 - 150, 10, w / 2 + 150, 40));
    // The buttons share the title's middle line (25) rather than sitting on the caption's lower edge.
    place(ID_CLOSE, CRect(w - 50, 10, w - 20, 40));
    place(ID_MINIMIZE, CRect(w - 100, 10, w - 70, 40));
    place(ID_WEBSITE, CRect(w - 150, 10, w - 120, 40));
    place(ID_TAB_BACKGROUND, CRect(1, 50, kColumnRight, h - 1));
    for (MTabLayout* page : m_pages)
        if (page) page->SetRect(CRect(80, 50, w - 1, h - 1));
    // The tabs end where their column does (the column is 75 wide; tabs 78 wide would stick out past it).
    m_tabCtrl->SetRect(CRect(1, 60, kColumnRight, h - 10));
    // The settings item is placed again once the control has its new rectangle.
    PlaceSettingsTab();
    // x centres a 360-wide block, and the controls are 372 wide: for w = 1000, x is 320 and the
    // status spans 320 to 692.
    const int x = (w - 360) / 2;
    MTabLayout& home = *m_pages[PageIndex(ID_PAGE_HOME)];
    home.GetControl(ID_STATUS)->SetRect(CRect(x, 280, x + 372, 318));
    // The device list starts where the status ends, at y 318.
    home.GetControl(ID_DEVICES)->SetRect(CRect(x, 318, x + 372, 580));
    home.GetControl(ID_COPYRIGHT)->SetRect(CRect(w / 2 - 350, h - 40, w / 2 + 350, h - 5));
    // The version stands centred in the column's foot, clear of its edge, on the copyright's line.
    home.GetControl(ID_VERSION)->SetRect(CRect(1, h - 40, kColumnRight, h - 5));
    home.GetControl(ID_SETUP_NOTICE)->SetRect(CRect(90, 230, w - 90, 270));
    // Each built page lays out its own controls over the same page area.
    if (m_settings) m_settings->Layout(CRect(80, 50, w - 1, h - 1));
    if (m_macroPage) m_macroPage->Layout(CRect(80, 50, w - 1, h - 1));
    if (m_lighting) m_lighting->Layout(CRect(80, 50, w - 1, h - 1));
    if (m_keys) m_keys->Layout(CRect(80, 50, w - 1, h - 1));
}

void KeyboardDlg::PlaceSettingsTab() {
    // The settings item sits at the bottom of the column, apart from the others.
    const int h = m_client.Height();
    if (TabItemInfo* item = m_tabCtrl->GetItemInfo(TabIndex(PageTab::Settings)))
        item->rect = CRect(1, h - 116, kColumnRight, h - 46);
    // Redraws the strip with the moved item.
    m_tabCtrl->UpdateControl(1, 0);
}

// ---------------------------------------------------------------------------------------------
// Pages

void KeyboardDlg::ShowTabStrip(bool shown) {
    m_tabsShown = shown;
    // m_tabsShown keeps the state for the rest of the window.
    m_tabCtrl->SetVisible(shown);
}

void KeyboardDlg::SwitchPage(PageTab tab) {
    const int index = TabIndex(tab);
    // A tab not in the strip changes nothing.
    if (index < 0) return;
    // Selecting notifies OnMessage, which does the switch; the same tab again switches directly.
    if (m_tabCtrl->GetSelectItem() != index)
        m_tabCtrl->SetSelectItem(index);
    else
        OnTabSelected(index);
}

void KeyboardDlg::OnTabSelected(int index) {
    // The item's stored id becomes the PageTab shown.
    const PageTab tab = static_cast<PageTab>(m_tabCtrl->GetItemID(index));
    m_page = tab;
    static const struct {
        PageTab tab;
        int title;
        const wchar_t* icon;
    } titles[] = {{PageTab::Keys, TXT_TAB_KEYS, L"icon/icon_keyboard.png"},
                  {PageTab::Macros, TXT_TAB_MACROS, L"icon/icon_macro.png"},
                  {PageTab::Lighting, TXT_TAB_LIGHTING, L"icon/icon_lightmode.png"},
                  {PageTab::Settings, TXT_TAB_SETTINGS, L"icon/icon_config.png"}};
    std::wstring title;
    // The table has no Home row, so the home page gets an empty title and keeps the page icon it
    // had.
    for (const auto& t : titles)
        if (t.tab == tab) {
            title = Text(t.title);
            static_cast<MPicture*>(m_pm.GetControl(ID_PAGE_ICON))->SetImage(t.icon, 1);
        }
    Font(ID_PAGE_TITLE)->SetTitle(title.c_str());
    // Home hides the tab strip again; the device selector brings it back.
    if (tab == PageTab::Home) ShowTabStrip(false);
    // The lighting part learns whether its page is the one shown.
    if (m_controller) m_controller->Lighting().SetPageShown(tab == PageTab::Lighting);
    if (tab == PageTab::Lighting && m_controller) {
        // Entering the lighting page loads its data from the controller and redraws it.
        m_controller->LoadLightingPage();
        RefreshLightingPage();
    }
    // Capture is recomputed after the page state above has changed.
    UpdateAudioCapture();
    // Macros may have come in from elsewhere (a profile import) since the page was shown.
    if (tab == PageTab::Macros && m_macroPage && m_controller->Macros().Mode() != RecordingMode::Recording)
        m_macroPage->Reload();
    PlaceSettingsTab();
    m_pm.Invalidate();
}

void KeyboardDlg::OpenPage(PageTab tab) {
    // The strip is shown first, so the chosen page's tab is visible.
    ShowTabStrip(true);
    SwitchPage(tab);
}

void KeyboardDlg::OnDevicePressed() {
    OpenPage(PageTab::Keys);
    // Any press opens the keys page; a device type of 0 stops there.
    const int type = m_devices->GetCurDeviceType();
    if (type == 0) return;
    // Only a type different from the one shown queues JOB_SELECT_DEVICE; pressing the same device
    // again just opens the page.
    if (type != m_shownDeviceType && m_controller) {
        m_shownDeviceType = type;
        m_controller->QueueJob(JOB_SELECT_DEVICE);
    }
}

// ---------------------------------------------------------------------------------------------
// Dispatch

long KeyboardDlg::OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    // The macro and keys pages get the first pick of every id, then the tab strip and the device
    // list; the lighting page only while shown.
    if (m_macroPage && m_macroPage->Owns(id)) return m_macroPage->OnNotify(id, code, wparam, lparam) ? 1 : 0;
    if (m_keys && m_keys->Owns(id)) return m_keys->OnMessage(id, code, wparam, lparam);
    if (id == ID_TABS && code == NOTIFY_CLICK) {
        OnTabSelected(static_cast<int>(wparam));
        return 1;
    }
    if (code == NOTIFY_PRESS && id == ID_DEVICES) {
        (void)wparam;
        OnDevicePressed();
        return 1;
    }
    // The page's controls report more than clicks (drags, typing, the wheel's colour).
    if (m_page == PageTab::Lighting && m_lighting && m_lighting->Owns(id))
        return m_lighting->OnMessage(id, code, wparam, lparam) ? 1 : 0;
    // From here on only clicks are handled.
    if (code != NOTIFY_CLICK) return 0;
    switch (id) {
    case ID_CLOSE:
        OnCloseButton();
        return 1;
    case ID_MINIMIZE:
        OnMinimize();
        return 1;
    case ID_WEBSITE:
        // The address is opened through the host, and only with a controller attached.
        if (m_controller) m_host.OpenAddress(m_controller->Catalogue().m_software.m_websiteUrl);
        return 1;
    case ID_STORE:
        if (m_controller) m_host.OpenAddress(m_controller->Catalogue().m_software.m_storeUrl);
        return 1;
    default:
        break;
    }
    // Remaining clicks on the settings page's controls go to OnSettingsClick.
    if (m_settings && m_settings->Owns(id)) {
        OnSettingsClick(id);
        return 1;
    }
    return 0;
}

namespace {
bool IsKeyMessage(unsigned msg) {
    // Key presses, releases and typed characters: the messages a window recording may take.
    return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP ||
           msg == WM_CHAR;
}
} // namespace

long KeyboardDlg::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // A recording from the window's keys takes them before any control sees them.
    if (IsKeyMessage(msg) && m_macroPage && m_macroPage->OnWindowKey(msg, wparam, lparam)) return 0;
    if (msg == kMacroMenuMessage) {
        // The chosen menu command arrives in lparam.
        if (m_macroPage) m_macroPage->OnMenuCommand(static_cast<unsigned>(lparam));
        return 0;
    }
    // The cursor position is unpacked from lparam, x in the low 16 bits and y in the high, through
    // short so negative values survive; RunPopupMenu opens at this point.
    if (msg == WM_RBUTTONUP || msg == WM_RBUTTONDOWN)
        m_lastRightClick =
            CPoint(static_cast<short>(lparam & 0xFFFF), static_cast<short>((lparam >> 16) & 0xFFFF));
    if (msg == WM_APP_KEY_MENU && m_keys) {
        // lparam carries the chosen menu item.
        m_keys->OnKeyMenu(static_cast<int>(lparam));
        return 1;
    }
    if (msg == WM_APP_PROFILE_MENU && m_keys) {
        m_keys->OnProfileMenu(static_cast<int>(lparam));
        return 1;
    }
    return MDialog::OnWindowMessage(msg, wparam, lparam);
}

int KeyboardDlg::PreTranslateMessage(MSG* msg) {
    // Tab and the other keys the window handles before dispatch are recorded too.
    if (msg && msg->hwnd == GetSafeHwnd() && IsKeyMessage(msg->message) && m_macroPage &&
        m_macroPage->OnWindowKey(msg->message, msg->wParam, msg->lParam))
        return 1;
    return MDialog::PreTranslateMessage(msg);
}

int KeyboardDlg::OnLButtonDown(unsigned, CPoint) {
    // Returns 0 for every left button press on the window itself.
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Close, quit, tray

void KeyboardDlg::RefreshCloseTooltip() {
    // Quit mode gets the "quits" tooltip; any other mode, Ask included, gets the tray text.
    const int text = ReadExitMode() == ExitMode::Quit ? TXT_CLOSE_QUITS : TXT_CLOSE_TO_TRAY;
    if (MControl* close = m_pm.GetControl(ID_CLOSE)) close->SetTooltip(Text(text).c_str());
}

void KeyboardDlg::OnCloseButton() {
    // The dialog stores a choice in the settings, so the mode is read again after it.
    if (ReadExitMode() == ExitMode::Ask) {
        RunCloseBehaviourDialog();
        // Escape or the window manager's close stores no choice: the user changed their mind about closing.
        if (ReadExitMode() == ExitMode::Ask) return;
    }
    // The tooltip follows any mode the dialog has just stored.
    RefreshCloseTooltip();
    if (ReadExitMode() == ExitMode::HideToTray) {
        HideToTray();
        return;
    }
    QuitSequence();
}

void KeyboardDlg::HideToTray() {
    // Without a notification-area icon a hidden window could never come back: minimise instead.
    if (m_host.TrayAvailable())
        ShowWindow(SW_HIDE);
    else
        OnMinimize();
}

void KeyboardDlg::QuitSequence() {
    // Asks the host to quit with exit code 0.
    m_host.Quit(0);
}

// Show, raise, focus and repaint, so a hidden or minimised window comes back in front.
void KeyboardDlg::Activate() {
    ShowWindow(SW_SHOW);
    BringToTop(); // restores a minimised window too
    SetFocus();
    UpdateWindow();
}

void KeyboardDlg::OnInstanceCommand(const std::string& command) {
    if (command == "activate") {
        Activate();
        return;
    }
    // "reload" may be followed by a decimal mask: "reload3" loads mask 3; plain "reload",
    // "reload0" or a mask that is not a number loads LOAD_ALL. Other commands are ignored.
    if (command.rfind("reload", 0) == 0) {
        char* end = nullptr;
        const long mask = command.size() > 6 ? std::strtol(command.c_str() + 6, &end, 10) : long{LOAD_ALL};
        LoadPages(mask > 0 ? static_cast<int>(mask) : LOAD_ALL);
    }
}

void KeyboardDlg::ApplyTexts() {
    // Tab captions go to tooltips, as the column is too narrow to show them.
    for (size_t i = 0; i < std::size(kTabs); ++i)
        m_tabCtrl->SetTabTooltip(static_cast<int>(i), Text(kTabs[i].text));
    m_pm.GetControl(ID_MINIMIZE)->SetTooltip(Text(TXT_MINIMIZE).c_str());
    m_pm.GetControl(ID_WEBSITE)->SetTooltip(Text(TXT_VISIT_WEBSITE).c_str());
    RefreshCloseTooltip();
    // The status reads "keyboard found" only when m_usable is set; every other case shows the
    // no-keyboard text.
    if (m_usable || !m_controller)
        Font(ID_STATUS)->SetTitle(
            Text(m_usable ? TXT_STATUS_KEYBOARD_FOUND : TXT_STATUS_NO_KEYBOARD).c_str());
    else
        Font(ID_STATUS)->SetTitle(Text(TXT_STATUS_NO_KEYBOARD).c_str());
    if (m_settings) m_settings->ApplyTexts();
    if (m_macroPage) m_macroPage->ApplyTexts();
    if (m_lighting) m_lighting->ApplyTexts();
    if (m_keys) m_keys->ApplyTexts();
    // Reselecting the current page retitles it in the new language; this also reloads lighting or
    // macros as any switch to that page does.
    OnTabSelected(TabIndex(m_page));
}
