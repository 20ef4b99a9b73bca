// The gallery's keyboard page: the shipped layout's picture in every mode, the key function picker and a
// macro event list of 10 000 rows.
#include "DemoDialog.h"
#include "LayoutToControl.h"

#include "TavikUI/CColorButton.h"
#include "TavikUI/CRadioButton.h"
#include "TavikUI/CRecordList.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/KeyFuncControl.h"
#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MScroll.h"
#include "TavikUI/MTabCtrl.h"
#include "TavikUI/MText.h"
#include "TavikUI/Manager.h"
#include "device/KeyboardLayout.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace TavikUI;

namespace {

constexpr int kLeft = 120;
constexpr uint32_t kText = 0xFFE6EDF2;
constexpr uint32_t kTextDim = 0xFF8A96A3;
// One brightness byte per key per frame; LightWave sizes its buffer from this.
constexpr int kLightFrames = 48;
constexpr int kMacroRows = 10000;

// Creates a control by class name on `page`. The result is cast to T without a check, so `cls`
// must name that class.
template <class T>
T* Make(MPanel* page, const wchar_t* cls, unsigned id, CRect rc, const wchar_t* title = L"") {
    return static_cast<T*>(page->CreateControl(cls, id, rc, title, 1, 1));
}

// The first layout the program ships (layouts/ beside the program), or empty.
std::string ShippedLayout() {
    // Every .xml file in the layouts folder is a candidate. The error code turns a missing folder
    // into an empty loop rather than an exception, and sorting makes the pick the first path in
    // order.
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    const std::filesystem::path folder = MRender::ToUtf8(Manager::GetModuleFolder()) + "layouts";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files.empty() ? std::string() : files.front().string();
}

// A wave of light running from left to right across the keys.
std::vector<unsigned char> LightWave(KeyboardCtrl* kb) {
    // Data is frame-major: byte f * keys + k. Each 1000 px of key x shifts the wave a full cycle.
    // At frame 12 of 48, a key at x 0 has phase π/2 and sin 1, giving 255. A key at x 250 has
    // phase 0, giving 127.
    const auto keys = kb->GetKeyItems();
    std::vector<unsigned char> data(keys.size() * kLightFrames);
    for (int f = 0; f < kLightFrames; ++f)
        for (size_t k = 0; k < keys.size(); ++k) {
            const double phase = 2 * M_PI * (f / double(kLightFrames) - keys[k]->rect.left / 1000.0);
            data[f * keys.size() + k] = static_cast<unsigned char>(127.5 + 127.5 * std::sin(phase));
        }
    return data;
}

// Entry i names mode 100 + i, as SetKeyboardMode uses them.
const wchar_t* const kModeNames[] = {L"Labels", L"Assignment", L"Light effect", L"Per-key colour", L"Music"};

} // namespace

void DemoDialog::BuildKeyboardPage(MPanel* page) {
    // Five radio buttons share the group "kb_mode", 136 px apart. Index 1 starts checked, matching
    // the Assignment mode set below.
    for (int i = 0; i < 5; ++i) {
        auto* r = Make<CRadioButton>(page, L"CRadioButton", kKbModes + i,
                                     CRect(kLeft + i * 136, 134, kLeft + i * 136 + 130, 158), kModeNames[i]);
        r->SetImage(L"btn_radiobox.png", 8);
        r->SetTextColor(kText);
        r->SetGroupName(L"kb_mode");
        r->SetCheck(i == 1);
    }
    // The first colour is the starting paint colour, so its swatch starts checked and it is copied
    // into m_kbColour.
    const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00D7FF};
    for (int i = 0; i < 4; ++i) {
        auto* c = Make<CColorButton>(page, L"CColorButton", kKbColours + i,
                                     CRect(830 + i * 34, 132, 858 + i * 34, 160));
        c->SetColor(colours[i]);
        c->SetVisibleBorder(1);
        c->SetGroupName(L"kb_colour");
        c->SetCheck(i == 0);
    }

    // The three panels share `inner`, which starts 30 px below the tab control's top, below its
    // 28-px strip.
    auto* tabs = Make<MTabCtrl>(page, L"MTabCtrl", m_nextId++, CRect(110, 168, 1162, 630));
    tabs->SetTabCtrlHeight(28);
    tabs->SetItemWidth(170, 80, 0);
    const CRect inner(110, 198, 1162, 630);
    auto* pictures = static_cast<MPanel*>(tabs->CreatePanel(L"MTabLayout", m_nextId++, inner));
    auto* functions = static_cast<MPanel*>(tabs->CreatePanel(L"MTabLayout", m_nextId++, inner));
    auto* events = static_cast<MPanel*>(tabs->CreatePanel(L"MTabLayout", m_nextId++, inner));

    // LayoutToControl feeds the layout's key-assignment picture and keys into this control.
    m_keyboard = Make<KeyboardCtrl>(pictures, L"KeyboardCtrl", kKeyboard, CRect(110, 210, 1162, 520));
    m_keyboard->SetTitle(L"Not assigned");
    const std::string layout = ShippedLayout();
    LayoutToControl view(m_keyboard);
    KeyboardDef def;
    // A missing or unreadable layout only prints a message; the page is still built, with no keys.
    if (layout.empty() || !LoadKeyboardLayoutFile(def, layout, 0, &view))
        std::fprintf(stderr, "tavik-demo: no keyboard layout beside the program\n");
    m_kbColour = colours[0];
    m_keyboard->SetCustomColor(m_kbColour);
    m_keyboard->SetLightSpeed(2);
    // Built after the layout is loaded, because the wave needs the keys' positions; with no keys
    // the data is empty.
    const std::vector<unsigned char> wave = LightWave(m_keyboard);
    m_keyboard->SetLightModeData(wave.data(), static_cast<int>(wave.size()));
    m_keyboard->EnableKBTips(true);
    m_keyboard->SetKeyboardCtrlMode(KeyboardMode::Assignment);
    m_keyboard->SetTipKey(0x29, L"Assigned", L"Ctrl + Z");
    auto* hint =
        Make<MText>(pictures, L"MText", m_nextId++, CRect(kLeft, 530, 1150, 600),
                    L"Hover a key for its tip. Keys 1-5 switch the mode. In the per-key colour mode a "
                    L"click paints a key and a right-button drag selects keys with a band.");
    hint->EnableMultiLine(1);
    hint->SetTextColor(kTextDim);
    SetMTimer(10);

    auto* picker =
        Make<KeyFuncControl>(functions, L"KeyFuncControl", kKeyFunctions, CRect(130, 220, 1040, 460));
    picker->SetImage(L"img_customkey.png", 4);
    picker->SetTextColor(0xFFFFFFFF);
    picker->SetFont(nullptr, 10, FontStyleRegular);
    // Descriptions are then attached to items by their data value, as in {249, "My computer"}.
    picker->InitItemInfo();
    const struct {
        int data;
        const wchar_t* text;
    } tips[] = {{249, L"My computer"},  {242, L"Calculator"},   {240, L"E-mail"},   {232, L"Media player"},
                {238, L"Play / pause"}, {236, L"Stop"},         {237, L"Previous"}, {239, L"Next"},
                {233, L"Volume down"},  {234, L"Volume up"},    {235, L"Mute"},     {241, L"Home page"},
                {246, L"Refresh"},      {245, L"Stop loading"}, {243, L"Back"},     {244, L"Forward"},
                {248, L"Favourites"},   {247, L"Search"}};
    for (const auto& t : tips)
        picker->SetItemDesc(t.data, t.text);
    picker->SetItemCheckByItemData(4, 0, 0);

    auto* list = Make<CRecordList>(events, L"CRecordList", kMacroEvents, CRect(kLeft, 210, 560, 620));
    list->SetFont(nullptr, 12, FontStyleBold);
    // Names change every two rows, with even rows key down and odd rows key up. Delays run from 10
    // to 249 ms. Row 7: 7 / 2 % 6 = 3 gives "Space", key up, delay 10 + 259 % 240 = 29 ms.
    for (int i = 0; i < kMacroRows; ++i) {
        static const wchar_t* const names[] = {L"A", L"Shift", L"Ctrl", L"Space", L"F5", L"Enter"};
        list->AddString(names[(i / 2) % 6], i % 2 ? CRecordList::kTypeKeyUp : CRecordList::kTypeKeyDown, i,
                        10 + (i * 37) % 240);
    }
    // Filling the list may move the scroll bar, so the view is put back at the first row.
    list->GetScrollVertical()->SetPos(0);
    auto* note =
        Make<MText>(events, L"MText", m_nextId++, CRect(600, 220, 1150, 300),
                    L"10 000 events. Click a delay to edit it: Enter or a click elsewhere keeps it, Escape "
                    L"drops it.");
    note->EnableMultiLine(1);
    note->SetTextColor(kTextDim);

    // Tab ids 1 to 3 pair with the panels, and the picture tab shows first.
    tabs->InsertItem(1, L"Keyboard picture", L"", pictures, -1, 0);
    tabs->InsertItem(2, L"Key functions", L"", functions, -1, 0);
    tabs->InsertItem(3, L"Macro events", L"", events, -1, 0);
    tabs->SetSelectItem(0);
}

// Indices outside 0..4, or a call before the page is built, change nothing. The radio is
// re-checked so that a mode set another way, such as keys 1-5, keeps the group in step. Index 3
// reports "Mode 103: Per-key colour".
void DemoDialog::SetKeyboardMode(int index) {
    if (!m_keyboard || index < 0 || index > 4) return;
    m_keyboard->SetKeyboardCtrlMode(100 + index);
    // The band selects keys for colouring, so it belongs to the colour mode.
    m_keyboard->EnableFrameSelect(index == 3);
    if (auto* r = static_cast<CRadioButton*>(GetControl(kKbModes + index))) r->SetCheck(1);
    SetStatus(L"Mode " + std::to_wstring(100 + index) + L": " + kModeNames[index]);
}

bool DemoDialog::OnKeyboardMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    // Ids 75 to 79 are the mode radios.
    if (id >= kKbModes && id < kKbModes + 5 && code == NOTIFY_CLICK) {
        SetKeyboardMode(static_cast<int>(id - kKbModes));
        return true;
    }
    // Ids 14 to 17 are the swatches. The clicked colour becomes the one that clicks and bands give
    // keys.
    if (id >= kKbColours && id < kKbColours + 4 && code == NOTIFY_CLICK) {
        auto* c = static_cast<CColorButton*>(GetControl(id));
        if (!m_keyboard || !c) return true;
        m_kbColour = c->GetColor();
        m_keyboard->SetCustomColor(m_kbColour);
        return true;
    }
    // Every notification from the picture is claimed. wparam is the key index, and an index
    // outside the key list shows "no key"; lparam is shown in parentheses.
    if (id == kKeyboard) {
        if (code == NOTIFY_CLICK || code == NOTIFY_RCLICK) {
            const int index = static_cast<int>(wparam);
            const auto keys = m_keyboard->GetKeyItems();
            const std::wstring name =
                index >= 0 && index < static_cast<int>(keys.size()) ? keys[index]->text : L"no key";
            SetStatus((code == NOTIFY_CLICK ? L"Key " : L"Right click: ") + name + L" (" +
                      std::to_wstring(lparam) + L")");
        } else if (code == NOTIFY_FRAME_SELECTED) {
            // The keys in the band take the chosen colour, as the per-key colour page does.
            const int count = m_keyboard->GetCheckItemCount();
            // The count is read before ResetAllItemCheck clears the checks; read after, it would
            // be 0.
            m_keyboard->SetAllSelectColor(m_kbColour);
            m_keyboard->ResetAllItemCheck();
            SetStatus(L"Band selected " + std::to_wstring(count) + L" keys");
        }
        return true;
    }
    // The status shows the item's data value, plus its text when the text is not empty.
    if (id == kKeyFunctions && code == NOTIFY_PRESS) {
        auto* picker = static_cast<KeyFuncControl*>(GetControl(kKeyFunctions));
        int first = 0, data = 0, second = 0, third = 0;
        std::wstring text;
        if (picker && picker->GetCurItemData(first, data, second, third, text))
            SetStatus(L"Function " + std::to_wstring(data) + (text.empty() ? L"" : L": " + text));
        return true;
    }
    if (id == kMacroEvents) {
        // lparam is the edited row. The status numbers rows from 1 and reads the delay back from
        // the list, so it shows the edited value.
        if (code == NOTIFY_EDIT_END) {
            auto* list = static_cast<CRecordList*>(GetControl(kMacroEvents));
            SetStatus(L"Event " + std::to_wstring(lparam + 1) + L" waits " +
                      std::to_wstring(list->GetRecordItems()[static_cast<size_t>(lparam)]->delay) + L" ms");
        } else if (code == NOTIFY_PRESS && static_cast<int>(wparam) >= 0) {
            // A wparam whose signed value is negative means no row, and is ignored.
            SetStatus(L"Event " + std::to_wstring(wparam + 1));
        }
        return true;
    }
    // False lets the caller offer the notification to the other page handlers.
    return false;
}
