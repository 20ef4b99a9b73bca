// The gallery: builds each page from the real controls, reports their notifications in the status line.
#include "DemoDialog.h"

#include "ConfirmDialog.h"

#include "TavikUI/BatteryCtrl.h"
#include "TavikUI/CArea.h"
#include "TavikUI/CCheckButton.h"
#include "TavikUI/CColorButton.h"
#include "TavikUI/CDeviceCtrl.h"
#include "TavikUI/CGifPicture.h"
#include "TavikUI/CImageButton.h"
#include "TavikUI/CRadioButton.h"
#include "TavikUI/CirclePalette.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/DownloadButton.h"
#include "TavikUI/MButton.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MPicture.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MSlider.h"
#include "TavikUI/MTabCtrl.h"
#include "TavikUI/MText.h"
#include "TavikUI/MenuWnd.h"
#include "TavikUI/UpgradeButton.h"

#include <algorithm>
#include <cstdio>
#include <set>

using namespace TavikUI;

namespace {
// Timer ids that OnTimer switches on. One fires the delayed screenshot; the other ends the run
// after the configured timeout.
constexpr unsigned kScreenshotTimer = 1000;
constexpr unsigned kTimeoutTimer = 1001;

// Theme of the gallery's texts.
constexpr uint32_t kText = 0xFFE6EDF2;
// Secondary text, used by the page blurbs, hints and the status line.
constexpr uint32_t kTextDim = 0xFF8A96A3;
// Colour of the small bold headings that Section creates.
constexpr uint32_t kSectionColour = 0xFF38B7C2;

// Content column positions shared by the pages.
constexpr int kLeft = 120;
// Second content column. kLeft keeps the first column clear of the tab strip (x 8 to 88) and the
// divider at x 96.
constexpr int kRight = 640;

// Creates a visible, enabled control on the given panel and casts it to T without any check. cls
// must name a class that really is T, or the pointer is wrong.
template <class T>
T* Make(MPanel* page, const wchar_t* cls, unsigned id, CRect rc, const wchar_t* title = L"") {
    return static_cast<T*>(page->CreateControl(cls, id, rc, title, 1, 1));
}
} // namespace

// Order matters here. Every AddPage appends to m_pages, and only afterwards are the status line
// and tab strip built. The tab strip is sized and filled from the final page count.
void DemoDialog::InitUI(CRect client) {
    LoadBKImage(L"dialog_bk.png");
    SetBackMode(BackModeNineGrid, 10);
    SetIcon(L"app_icon.png");
    // The controls that are added straight to m_pm are constructed with this MObject pointer as
    // their parent.
    MObject* self = this;
    // Header: the mark, the title and the close button, over a line.
    auto* logo = static_cast<MPicture*>(CreateControl(L"MPicture", 1, CRect(24, 12, 56, 44), L"", 1, 1));
    logo->SetImage(L"logo\\logo.png", 1);
    auto* title =
        static_cast<MText*>(CreateControl(L"MText", 2, CRect(68, 8, 520, 48), L"TavikUI gallery", 1, 1));
    title->SetFont(nullptr, 19, FontStyleBold);
    title->SetTextColor(kText);
    auto* close = static_cast<CImageButton*>(CreateControl(
        L"CImageButton", kExit, CRect(client.right - 46, 13, client.right - 16, 43), L"Close", 1, 1));
    close->SetImage(L"main_sysbtn_close.png", 4);
    close->SetTooltip(L"Closes the gallery");
    // A one-pixel-tall area at y 56 draws the rule under the header. The next area is one pixel
    // wide at x 96 and draws the divider beside the tabs.
    auto* line = static_cast<CArea*>(CreateArea(L"CArea", 3, CRect(1, 56, client.right - 1, 57), L"", 1, 1));
    line->SetTransparent(0, 0, 0x4D3D2E);
    auto* column =
        static_cast<CArea*>(CreateArea(L"CArea", 4, CRect(96, 57, 97, client.bottom - 1), L"", 1, 1));
    column->SetTransparent(0, 0, 0x4D3D2E);

    BuildButtonsPage(AddPage(L"Buttons", L"icon/tab_customkey.png", L"Buttons",
                             L"Push, image, update and download buttons; check boxes and radio groups."));
    BuildColoursPage(AddPage(L"Colours", L"icon/tab_light.png", L"Sliders and colours",
                             L"Drag or wheel the sliders, pick from the colour sets or the wheel."));
    BuildDevicesPage(
        AddPage(L"Devices", L"icon/tab_home.png", L"Devices and battery",
                L"The device selector lists connected keyboards first; batteries show level or charge."));
    BuildTextPage(
        AddPage(L"Text", L"icon/tab_macro.png", L"Text and pictures",
                L"Labels with shadow, mark and back colour; pictures in their show modes; an animation."));
    BuildListsPage(
        AddPage(L"Lists", L"icon/tab_config.png", L"Lists, fields and choices",
                L"Rename a profile (F2 or the button), type into the fields, pick from the combo boxes."));
    // Read before the keyboard page is added, so it holds the count of earlier pages.
    // OnWindowMessage compares it with m_shown to decide whether digit keys switch keyboard modes.
    m_keyboardPage = GetPageCount();
    BuildKeyboardPage(
        AddPage(L"Keyboard", L"icon/tab_customkey.png", L"Keyboard, key functions and macros",
                L"The shipped layout's picture in its five modes, the key function picker, a long "
                L"macro."));
    BuildMorePage(
        AddPage(L"More", L"icon/tab_config.png", L"More controls",
                L"Progress, level, repeat and help buttons, switches, spin boxes, edits, a list and "
                L"sensitivity stages."));
    BuildPickersPage(
        AddPage(L"Pickers", L"icon/tab_light.png", L"Colour pickers and pictures",
                L"A palette, a colour field, a colour combo and the colour selector; a framed photo "
                L"and a slide show (click its sides)."));

    // The status line is added to the dialog's manager rather than to a page panel. The pointer is
    // kept for SetStatus.
    m_status = static_cast<MText*>(m_pm.AddControl(
        std::make_unique<MText>(self, kStatus,
                                CRect(kLeft, client.bottom - 34, client.right - 24, client.bottom - 10),
                                L"Ready: every notification shows here", 1),
        1));
    m_status->SetTextColor(kTextDim);
    // The page tabs: a column of icon tabs, each showing its page beside the column.
    const int count = GetPageCount();
    // As tall as the column allows, up to 84 pixels a tab.
    const int tab = std::min(84, (client.Height() - 110) / std::max(count, 1));
    m_tabs = static_cast<MTabCtrl*>(m_pm.AddControl(
        std::make_unique<MTabCtrl>(self, kTabs, CRect(8, 66, 88, 66 + count * tab), 1, 1), 1));
    m_tabs->SetTabType(1);
    m_tabs->SetItemHeight(tab, tab, 0);
    m_tabs->SetTabStop(1);
    for (int i = 0; i < count; ++i) {
        // Tab item ids start at kTabs + 1. Each tab is bound to its page's panel and icon, and the
        // page name is used as its tooltip.
        m_tabs->InsertItem(kTabs + 1 + static_cast<unsigned>(i), L"", m_pages[i].icon, m_pages[i].panel, 3,
                           80);
        m_tabs->SetTabTooltip(i, m_pages[i].name);
    }
    // The option page is one-based and is clamped into range before converting to an index. With 8
    // pages, 0 opens the first page and 99 opens the last.
    ShowPage(std::clamp(m_options.page, 1, GetPageCount()) - 1);
    // An automatic screenshot is taken 300 ms after start-up. When the screenshot is meant to
    // follow a click on Apply instead, no timer is set.
    if (!m_options.screenshot.empty() && !m_options.screenshot_on_click) SetTimer(kScreenshotTimer, 300);
    // The timeout is given in seconds and the timer takes milliseconds. A value of 0 or less sets
    // no timer.
    if (m_options.timeout_s > 0) SetTimer(kTimeoutTimer, static_cast<unsigned>(m_options.timeout_s) * 1000);
}

// The panel id is kPages plus the page's position, so each panel gets its own id. Each page's
// heading and blurb sit at rows 72 and 102, which is why the builders start their content at y
// 144. The page is appended only after its panel exists, and the panel is returned for the
// matching Build call.
MPanel* DemoDialog::AddPage(const wchar_t* name, const wchar_t* icon, const wchar_t* heading,
                            const wchar_t* blurb) {
    const unsigned index = static_cast<unsigned>(m_pages.size());
    const CRect client = m_pm.GetClientRect();
    Page page;
    page.name = name;
    page.icon = icon;
    page.panel = static_cast<MPanel*>(
        m_pm.AddControl(std::make_unique<MTabLayout>(static_cast<MObject*>(this), kPages + index,
                                                     CRect(100, 60, client.right - 8, client.bottom - 40), 0),
                        1));
    // Labels no handler looks up take ids from the m_nextId counter, so they never collide with
    // the named ids.
    auto* head =
        Make<MText>(page.panel, L"MText", m_nextId++, CRect(kLeft, 72, client.right - 24, 102), heading);
    head->SetFont(nullptr, 20, FontStyleBold);
    head->SetTextColor(kText);
    auto* text =
        Make<MText>(page.panel, L"MText", m_nextId++, CRect(kLeft, 102, client.right - 24, 124), blurb);
    text->SetTextColor(kTextDim);
    m_pages.push_back(page);
    return page.panel;
}

// A bold heading 300 pixels wide and 20 tall at (x, y), shared by every page.
MText* DemoDialog::Section(MPanel* page, int x, int y, const wchar_t* text) {
    auto* label = Make<MText>(page, L"MText", m_nextId++, CRect(x, y, x + 300, y + 20), text);
    label->SetFont(nullptr, 12, FontStyleBold);
    label->SetTextColor(kSectionColour);
    return label;
}

void DemoDialog::BuildButtonsPage(MPanel* page) {
    Section(page, kLeft, 144, L"PUSH BUTTONS");
    struct Push {
        unsigned id;
        const wchar_t* title;
        bool enabled;
    };
    // The disabled button draws a fresh id because no handler needs it. The others use the ids
    // that OnMessage switches on. Buttons are 100 wide and step by 112, leaving a 12-pixel gap.
    const Push pushes[] = {{kApply, L"Apply", true},
                           {kMenu, L"Menu", true},
                           {kDialog, L"Dialog\u2026", true},
                           {m_nextId++, L"Disabled", false}};
    int x = kLeft;
    for (const Push& p : pushes) {
        auto* b = Make<MButton>(page, L"MButton", p.id, CRect(x, 170, x + 100, 202), p.title);
        b->SetImage(L"btn_apply.png", 4);
        b->SetEnabled(p.enabled);
        x += 112;
    }
    Section(page, kLeft, 226, L"UPDATE AND DOWNLOAD");
    auto* update = Make<UpgradeButton>(page, L"UpgradeButton", m_nextId++,
                                       CRect(kLeft, 252, kLeft + 100, 284), L"Update");
    update->SetImage(L"btn_apply.png", 4);
    // Only the first update button is given status 1, which draws its red badge. The second keeps
    // whatever status it starts with.
    update->SetUpgradeStatus(1);
    auto* firmware = Make<UpgradeButton>(page, L"UpgradeButton", m_nextId++,
                                         CRect(kLeft + 112, 252, kLeft + 212, 284), L"Firmware");
    firmware->SetImage(L"btn_apply.png", 4);
    auto* download = Make<DownloadButton>(page, L"DownloadButton", m_nextId++,
                                          CRect(kLeft + 224, 252, kLeft + 324, 284), L"Download");
    download->SetImage(L"btn_apply.png", 4);
    auto* progress = Make<DownloadButton>(page, L"DownloadButton", m_nextId++,
                                          CRect(kLeft + 336, 252, kLeft + 436, 284), L"");
    progress->SetImage(L"btn_apply.png", 4);
    // The second download button shows a fixed progress of 64 instead of a title.
    progress->SetDownloadProcess(64);

    Section(page, kLeft, 308, L"IMAGE BUTTONS");
    const struct {
        const wchar_t* image;
        const wchar_t* tip;
    } icons[] = {{L"imgbtn_add.png", L"Add a profile"},
                 {L"imgbtn_del.png", L"Delete the profile"},
                 {L"imgbtn_edit.png", L"Rename the profile"},
                 {L"imgbtn_import.png", L"Import a profile"},
                 {L"imgbtn_export.png", L"Export the profile"},
                 {L"btn_record_time.png", L"Insert a pause"},
                 {L"btn_record_up.png", L"Move up"},
                 {L"btn_record_down.png", L"Move down"},
                 {L"btn_record_del.png", L"Delete the event"},
                 {L"btn_openfile.png", L"Choose a program"},
                 {L"main_sysbtn_website.png", L"Open the website"}};
    // Image buttons are 30 wide and step by 38. The tip text serves both as the title and as the
    // tooltip.
    x = kLeft;
    for (const auto& icon : icons) {
        auto* b = Make<CImageButton>(page, L"CImageButton", m_nextId++, CRect(x, 334, x + 30, 364), icon.tip);
        b->SetImage(icon.image, 4);
        b->SetTooltip(icon.tip);
        x += 38;
    }
    Section(page, kLeft, 388, L"DIRECTION");
    const struct {
        const wchar_t* image;
        const wchar_t* group;
        bool checked;
        int x;
    } directions[] = {{L"btn_direction_left.png", L"dir-h", true, kLeft},
                      {L"btn_direction_right.png", L"dir-h", false, kLeft + 44},
                      {L"btn_direction_top.png", L"dir-v", true, kLeft + 108},
                      {L"btn_direction_bottom.png", L"dir-v", false, kLeft + 152}};
    // The four direction radios form two groups of two, dir-h and dir-v. The table checks the
    // first of each.
    for (const auto& d : directions) {
        auto* r = Make<CRadioButton>(page, L"CRadioButton", m_nextId++, CRect(d.x, 414, d.x + 40, 444));
        r->SetImage(d.image, 8);
        r->SetGroupName(d.group);
        r->SetCheck(d.checked);
    }

    Section(page, kRight, 144, L"CHECK BOXES");
    const struct {
        const wchar_t* title;
        bool checked, enabled;
    } checks[] = {{L"Start with the desktop", true, true},
                  {L"Show key tips", false, true},
                  {L"Locked by the profile", true, false}};
    int y = 170;
    for (const auto& c : checks) {
        auto* box = Make<CCheckButton>(page, L"CCheckButton", m_nextId++,
                                       CRect(kRight, y, kRight + 280, y + 24), c.title);
        box->SetImage(L"btn_checkbox.png", 8);
        box->SetTextColor(kText);
        box->SetCheck(c.checked);
        box->SetEnabled(c.enabled);
        y += 32;
    }
    Section(page, kRight, 276, L"WHEN THE WINDOW CLOSES");
    const wchar_t* radios[] = {L"Keep running in the tray", L"Quit the program"};
    y = 302;
    for (const wchar_t* text : radios) {
        auto* r = Make<CRadioButton>(page, L"CRadioButton", m_nextId++,
                                     CRect(kRight, y, kRight + 280, y + 24), text);
        r->SetImage(L"btn_radiobox.png", 8);
        r->SetTextColor(kText);
        r->SetGroupName(L"exit_mode");
        // Only the first radio, the one at y 302, starts checked in the exit_mode group.
        r->SetCheck(y == 302);
        y += 32;
    }
    Section(page, kRight, 388, L"KEYBOARD");
    auto* hint =
        Make<MText>(page, L"MText", m_nextId++, CRect(kRight, 412, kRight + 300, 470),
                    L"Tab moves the focus, Space or Enter presses the focused button or box, arrows move a "
                    L"focused slider.");
    hint->EnableMultiLine(1);
    hint->SetTextColor(kTextDim);
}

void DemoDialog::BuildColoursPage(MPanel* page) {
    Section(page, kLeft, 144, L"SLIDERS");
    const struct {
        const wchar_t* title;
        int max, value;
    } sliders[] = {{L"Brightness ", 4, 3}, {L"Speed ", 10, 6}};
    int y = 170;
    for (const auto& s : sliders) {
        auto* slider = Make<MSlider>(page, L"MSlider", m_nextId++, CRect(kLeft, y, kLeft + 320, y + 56));
        slider->SetImage(L"img_slider_back.png", 1);
        slider->SetThumbImage(L"img_thumb.png");
        slider->SetTitle(s.title);
        slider->SetTextColor(kTextDim);
        // The maximum is written to the field before SetProgress, so each value is set against its
        // own range: 3 of 4 and 6 of 10.
        slider->m_maxProgress = s.max;
        slider->SetProgress(s.value);
        y += 72;
    }
    Section(page, kLeft, 330, L"COLOUR SETS");
    const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    // Row 0 starts with the multi-colour button in group colors-1 and so holds eight buttons; row
    // 1 holds seven in colors-2. SetVisibleBorder(row) gives only row 1 borders. In each group the
    // button for the first colour starts checked.
    for (int row = 0; row < 2; ++row) {
        int x = kLeft;
        const int top = 356 + row * 44;
        if (row == 0) {
            auto* many =
                Make<CColorButton>(page, L"CColorButton", m_nextId++, CRect(x, top, x + 28, top + 28));
            many->SetImage(L"btn_colorful.png", 4);
            many->SetGroupName(L"colors-1");
            x += 40;
        }
        for (uint32_t c : colours) {
            auto* b = Make<CColorButton>(page, L"CColorButton", m_nextId++, CRect(x, top, x + 28, top + 28));
            b->SetColor(c);
            b->SetGroupName(row == 0 ? L"colors-1" : L"colors-2");
            b->SetVisibleBorder(row);
            if (c == colours[0]) b->SetCheck(1);
            x += 40;
        }
    }
    Section(page, kRight, 144, L"COLOUR WHEEL");
    auto* wheel =
        Make<CirclePalette>(page, L"CirclePalette", kPalette, CRect(kRight, 170, kRight + 140, 310));
    wheel->SetImage(L"img_circlepalette.png", 1);
    // The preview is disabled, so it only displays a colour. OnMessage recolours it and rewrites
    // the kPicked label whenever the wheel reports NOTIFY_COLOR.
    auto* preview =
        Make<CColorButton>(page, L"CColorButton", kPreview, CRect(kRight + 164, 206, kRight + 264, 242));
    preview->SetVisibleBorder(1);
    preview->SetColor(0x0000FF);
    preview->SetEnabled(0);
    auto* picked =
        Make<MText>(page, L"MText", kPicked, CRect(kRight + 164, 250, kRight + 300, 274), L"#FF0000");
    picked->SetTextColor(kText);
}

void DemoDialog::BuildDevicesPage(MPanel* page) {
    auto* state =
        Make<MText>(page, L"MText", m_nextId++, CRect(kLeft, 140, kLeft + 372, 178), L"Keyboards connected");
    state->SetFont(nullptr, 20, FontStyleBold);
    state->SetTextColor(kText);
    state->SetAlignment(1, 4);
    auto* devices = Make<CDeviceCtrl>(page, L"CDeviceCtrl", kDevices, CRect(kLeft, 188, kLeft + 372, 430));
    devices->SetImage(L"img_device_state.png", 2);
    devices->SetTextColor(0xFFFFFFFF);
    devices->SetFont(nullptr, 14, FontStyleBold);
    // Devices are indexed from 0 in the order they are added. Index 2 is therefore K3 Wireless,
    // the device the kPlug button toggles and whose name the button title quotes.
    devices->AddDevice(L"M1 Receiver", 0, 0, 3, true);
    devices->AddDevice(L"K7 Pro", 0, 0, 1, false);
    devices->AddDevice(L"K3 Wireless", 0, 0, 2, false);
    devices->SetDeviceState(1, CDeviceCtrl::StateConnected);
    devices->SetDeviceState(2, CDeviceCtrl::StateConnected);
    auto* plug =
        Make<MButton>(page, L"MButton", kPlug, CRect(kLeft + 396, 188, kLeft + 516, 220), L"Unplug K3");
    plug->SetImage(L"btn_apply.png", 4);
    auto* reset =
        Make<MButton>(page, L"MButton", kReset, CRect(kLeft + 396, 232, kLeft + 516, 264), L"Unplug all");
    reset->SetImage(L"btn_apply.png", 4);

    Section(page, kRight + 60, 144, L"BATTERY");
    // AddPage has just appended this page, so back() is the page being built. The battery controls
    // are recorded in it so that PageShown can hide and show them with the page.
    Page& self = m_pages.back();
    const struct { int level, charging; } batteries[] = {{85, 0}, {15, 0}, {60, 1}};
    int y = 172;
    for (const auto& b : batteries) {
        // The batteries are created on the dialog itself rather than on the panel, and start
        // hidden (visible 0). They appear only when PageShown makes the Devices page current.
        auto* battery = static_cast<BatteryCtrl*>(CreateControl(
            L"BatteryCtrl", m_nextId++, CRect(kRight + 160, y, kRight + 240, y + 22), L"", 0, 1));
        battery->SetImage(L"icon\\icon_battery_bkg.png", 1);
        battery->SetBatteryIcon(L"icon\\icon_batteryvalue.png", L"icon\\icon_charge.png");
        battery->SetFont(nullptr, 12, FontStyleBold);
        battery->SetTextColor(0xFFFFFFFF);
        battery->SetBatteryInfo(b.level, b.charging);
        self.window_level.push_back(battery);
        y += 34;
    }
    // Ticking or clearing this box makes OnMessage update the last battery, the one created with
    // level 60 and charging.
    auto* charge = Make<CCheckButton>(page, L"CCheckButton", kCharge,
                                      CRect(kRight + 60, 280, kRight + 300, 304), L"Charging");
    charge->SetImage(L"btn_checkbox.png", 8);
    charge->SetTextColor(kText);
    charge->SetCheck(1);
    // One label per battery, on the same 34-pixel rows starting at y 172.
    const wchar_t* labels[] = {L"Full", L"Low", L"Charging"};
    y = 172;
    for (const wchar_t* l : labels) {
        auto* t = Make<MText>(page, L"MText", m_nextId++, CRect(kRight + 60, y, kRight + 150, y + 22), l);
        t->SetTextColor(kTextDim);
        y += 34;
    }
    Section(page, kRight + 60, 330, L"CONNECTION");
    auto* usb = Make<MPicture>(page, L"MPicture", m_nextId++, CRect(kRight + 60, 356, kRight + 84, 380));
    usb->SetImage(L"icon\\mode_usb.png", 1);
    auto* usb_text =
        Make<MText>(page, L"MText", m_nextId++, CRect(kRight + 92, 356, kRight + 300, 380), L"Cable");
    usb_text->SetTextColor(kText);
}

void DemoDialog::BuildTextPage(MPanel* page) {
    Section(page, kLeft, 144, L"LABELS");
    auto* plain = Make<MText>(page, L"MText", m_nextId++, CRect(kLeft, 170, kLeft + 440, 194),
                              L"A plain label in the text colour");
    plain->SetTextColor(kText);
    auto* shadow = Make<MText>(page, L"MText", m_nextId++, CRect(kLeft, 202, kLeft + 440, 230),
                               L"A label with a shadow");
    shadow->SetFont(nullptr, 18, FontStyleBold);
    shadow->SetTextColor(kText);
    shadow->EnableShadow(1);
    shadow->EnableTextBack(0, 0);
    auto* marked = Make<MText>(page, L"MText", m_nextId++, CRect(kLeft, 238, kLeft + 440, 262), L"");
    marked->SetMarkText(L"Firmware 1.0.7 is ready to install", L"1.0.7", 0xFFED801B, 0);
    marked->SetTextColor(kText);
    auto* back =
        Make<MText>(page, L"MText", m_nextId++, CRect(kLeft, 270, kLeft + 220, 296), L"On a back colour");
    back->EnableTextBack(1, 0xFF1F6B4A);
    back->SetTextColor(0xFFFFFFFF);
    back->SetAlignment(1, 4);
    auto* para = Make<MText>(page, L"MText", m_nextId++, CRect(kLeft, 308, kLeft + 440, 380),
                             L"Several lines wrap at word boundaries inside the label's width, so a longer "
                             L"explanation reads as a paragraph under its heading.");
    para->EnableMultiLine(1);
    para->SetTextColor(kTextDim);

    Section(page, kRight, 144, L"PICTURES");
    auto* own = Make<MPicture>(page, L"MPicture", m_nextId++, CRect(kRight, 170, kRight + 64, 234));
    own->SetImage(L"logo\\logo.png", 1);
    own->SetAlignment(1, 4);
    auto* stretched =
        Make<MPicture>(page, L"MPicture", m_nextId++, CRect(kRight + 76, 170, kRight + 140, 234));
    stretched->SetImage(L"app_icon.png", 1);
    stretched->SetShowMode(MPicture::ShowStretched, 0);
    auto* grid = Make<MPicture>(page, L"MPicture", m_nextId++, CRect(kRight + 152, 170, kRight + 300, 234));
    grid->SetImage(L"bk_prompt.png", 1);
    grid->SetShowMode(MPicture::ShowNineGrid, 10);
    Section(page, kRight, 262, L"ANIMATION");
    auto* gif = Make<CGifPicture>(page, L"CGifPicture", m_nextId++, CRect(kRight, 288, kRight + 100, 388));
    gif->SetImage(L"loading.gif", 4);
    gif->SetRunState(1, 0);
    gif->AddMTimer();
}

// Out-of-range indices are ignored. Selecting the tab switches the panel, and PageShown then
// brings the dialog-level controls into line.
void DemoDialog::ShowPage(int index) {
    if (index < 0 || index >= GetPageCount()) return;
    m_tabs->SetSelectItem(index);
    PageShown(index);
}

// Returns early when the page is already shown. Otherwise every page's window-level controls are
// made visible only for the chosen index.
void DemoDialog::PageShown(int index) {
    if (index == m_shown) return;
    m_shown = index;
    for (int i = 0; i < GetPageCount(); ++i)
        for (MControl* c : m_pages[i].window_level)
            c->SetVisible(i == index);
}

// The text is printed even when no status label exists yet, for example while the pages are still
// being built.
void DemoDialog::SetStatus(const std::wstring& text) {
    if (m_status) m_status->SetTitle(text.c_str());
    // Scripts driving the demo follow it on the standard output.
    std::printf("status: %s\n", MRender::ToUtf8(text).c_str());
    std::fflush(stdout);
}

// UpdateWindow runs first so the surface holds the current drawing. A missing surface or a failed
// save sets exit code 2 and skips the colour count.
void DemoDialog::WriteScreenshot() {
    UpdateWindow();
    cairo_surface_t* s = m_pm.GetSurface();
    if (!s || !MRender::SaveBitmapToFile(s, m_options.screenshot)) {
        std::fprintf(stderr, "tavik-demo: cannot write the screenshot\n");
        m_exitCode = 2;
        return;
    }
    // How many colours the picture holds tells a blank window from a drawn one.
    std::set<uint32_t> colours;
    // The surface is flushed before its memory is read directly. Only every third pixel in each
    // direction is sampled: a 900x600 window gives 300x200 = 60000 samples.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    for (int y = 0; y < h; y += 3) {
        auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                      y * cairo_image_surface_get_stride(s));
        for (int x = 0; x < w; x += 3)
            colours.insert(row[x]);
    }
    std::printf("screenshot colours %zu\n", colours.size());
    std::fflush(stdout);
}

// The menu opens 4 pixels below the Menu button, converted to screen coordinates. The chosen item
// comes back as a kMenuNotify window message, with the item id in lparam.
void DemoDialog::ShowMenu() {
    auto* menu = new MenuWnd(this);
    CRect button = GetControl(kMenu)->GetRect();
    CPoint origin = ClientToScreen(CPoint(button.left, button.bottom + 4));
    menu->Create(GetSafeHwnd(), origin, kMenuNotify, L"menu_bk.png", 30, 200, BackModeNineGrid);
    menu->AddMenu(L"Import profile", 1, L"menu_icon.png");
    menu->AddMenu(L"Export profile", 2, L"menu_icon.png");
    menu->AddSeparator(3, L"menu_separator.png");
    menu->AddMenu(L"\u6062\u590d\u9ed8\u8ba4\u8bbe\u7f6e", 4, L"");
    menu->ShowModal(SW_SHOW);
}

// The page-specific handlers get first chance, and a true result consumes the notification. For
// tab clicks, wparam carries the tab index.
long DemoDialog::OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    if (OnListsMessage(id, code, wparam, lparam)) return 0;
    if (OnKeyboardMessage(id, code, wparam, lparam)) return 0;
    if (OnMoreMessage(id, code, wparam, lparam)) return 0;
    if (id == kTabs) {
        if (code == NOTIFY_CLICK) PageShown(static_cast<int>(wparam));
        return 0;
    }
    // The colour's low byte is printed first. For example, 0x0000FF gives "#FF0000", the label's
    // starting text. This branch and the kCharge one don't return, so they also fall through to
    // the status report below.
    if (id == kPalette && code == NOTIFY_COLOR) {
        const uint32_t c = static_cast<uint32_t>(lparam);
        if (auto* preview = static_cast<CColorButton*>(GetControl(kPreview))) preview->SetColor(c);
        wchar_t hex[16];
        std::swprintf(hex, 16, L"#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        if (auto* picked = static_cast<MText*>(GetControl(kPicked))) picked->SetTitle(hex);
    }
    if (id == kDevices && code == NOTIFY_PRESS) {
        auto* devices = static_cast<CDeviceCtrl*>(GetControl(kDevices));
        // For a press, wparam is the device's index, and its name goes to the status line.
        SetStatus(L"Picked " + devices->GetItem(static_cast<int>(wparam)).name);
        return 0;
    }
    if (id == kCharge && code == NOTIFY_CLICK) {
        auto* box = static_cast<CCheckButton*>(GetControl(kCharge));
        // m_pages[2] is the Devices page, the third one added. back() is its last battery, the
        // charging one, whose charge flag follows the box.
        if (!m_pages[2].window_level.empty())
            static_cast<BatteryCtrl*>(m_pages[2].window_level.back())->SetBatteryInfo(60, box->GetCheck());
    }
    // Builds the generic report. For example, id 5 with code 2, wparam 1 and lparam 0 gives
    // "Control 5: notification 2 (1, 0)". The bracketed part is added only when either value is
    // nonzero.
    std::wstring what = L"Control " + std::to_wstring(id) + L": notification " + std::to_wstring(code);
    if (wparam || lparam) what += L" (" + std::to_wstring(wparam) + L", " + std::to_wstring(lparam) + L")";
    // Non-click notifications are reported as they are and go no further. Only clicks reach the
    // switch.
    if (code != NOTIFY_CLICK) {
        SetStatus(what);
        return 0;
    }
    switch (id) {
    case kApply:
        std::printf("clicked %u\n", id);
        std::fflush(stdout);
        SetStatus(L"Applied");
        // In click-screenshot mode, pressing Apply captures the window and closes the dialog.
        if (m_options.screenshot_on_click && !m_options.screenshot.empty()) {
            WriteScreenshot();
            DoOK();
        }
        break;
    case kMenu:
        ShowMenu();
        break;
    case kDialog: {
        // The confirm dialog is a local object. ShowModal blocks until it ends, and its result (1
        // or 2) is reported.
        ConfirmDialog child;
        child.Create(GetSafeHwnd(), L"Confirm", WS_POPUP, 0, CRect(0, 0, 360, 180));
        child.CenterWindow(this);
        unsigned result = child.ShowModal(SW_SHOW);
        SetStatus(L"The dialog returned " + std::to_wstring(result));
        break;
    }
    case kExit:
        DoOK();
        break;
    case kPlug: {
        auto* devices = static_cast<CDeviceCtrl*>(GetControl(kDevices));
        // Flips device 2 between connected and known, and relabels the button to offer the
        // opposite action.
        m_secondPlugged = !m_secondPlugged;
        devices->SetDeviceState(2, m_secondPlugged ? CDeviceCtrl::StateConnected : CDeviceCtrl::StateKnown);
        static_cast<MButton*>(GetControl(kPlug))->SetTitle(m_secondPlugged ? L"Unplug K3" : L"Plug in K3");
        SetStatus(m_secondPlugged ? L"K3 Wireless connected" : L"K3 Wireless unplugged");
        break;
    }
    case kReset:
        static_cast<CDeviceCtrl*>(GetControl(kDevices))->ResetAllState();
        // Clearing the flag means the next Plug click connects K3 again.
        m_secondPlugged = false;
        SetStatus(L"Every keyboard unplugged");
        break;
    default:
        SetStatus(what);
        break;
    }
    return 0;
}

// The menu's notification is checked first. Digits 1 to 5 select keyboard modes 0 to 4, but only
// while the keyboard page is shown. Escape cancels the dialog. Everything else goes to the base
// dialog.
long DemoDialog::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    if (msg == kMenuNotify) {
        SetStatus(L"Menu item " + std::to_wstring(lparam));
        return 1;
    }
    if (msg == WM_KEYDOWN && m_shown == m_keyboardPage && wparam >= '1' && wparam <= '5') {
        SetKeyboardMode(static_cast<int>(wparam - '1'));
        return 1;
    }
    if (msg == WM_KEYDOWN && wparam == VK_ESCAPE) {
        DoCancel();
        return 1;
    }
    return MDialog::OnWindowMessage(msg, wparam, lparam);
}

// The screenshot timer is killed on its first tick, so it fires only once. It then captures the
// window and closes the dialog. The timeout timer sets exit code 3 and cancels instead.
void DemoDialog::OnTimer(unsigned id) {
    if (id == kScreenshotTimer) {
        KillTimer(kScreenshotTimer);
        WriteScreenshot();
        DoOK();
    } else if (id == kTimeoutTimer) {
        std::fprintf(stderr, "tavik-demo: timed out\n");
        m_exitCode = 3;
        DoCancel();
    }
}
