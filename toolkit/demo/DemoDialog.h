// The gallery window: every TavikUI control on tabbed pages, a popup menu and a modal child dialog.
#pragma once

#include "TavikUI/MDialog.h"

#include <string>
#include <vector>

namespace TavikUI {
class KeyboardCtrl;
class MControl;
class MPanel;
class MTabCtrl;
class MText;
} // namespace TavikUI

struct DemoOptions {
    std::wstring screenshot;          // written after the first paint, then the demo ends
    bool screenshot_on_click = false; // wait for a click on "Apply" before writing it
    int timeout_s = 0;                // ends the demo with exit code 3 after this long (0: never)
    int page = 1;                     // the page shown first, from 1
};

class DemoDialog : public TavikUI::MDialog {
public:
    explicit DemoDialog(DemoOptions options) : m_options(std::move(options)) {}

    void InitUI(TavikUI::CRect client) override;
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override;
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;
    void OnTimer(unsigned id) override;
    int GetExitCode() const { return m_exitCode; }
    // Selects page `index` (from 0): the tab control shows its page and hides the others.
    void ShowPage(int index);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }

    enum : unsigned {
        kApply = 10,
        kMenu = 11,
        kDialog = 12,
        kExit = 13,
        kStatus = 30,
        kTabs = 40,         // the page tabs; 41.. the ids of the tabs
        kPages = 50,        // 50.. one panel per page
        kPlug = 70,         // device page: connect or disconnect the second keyboard
        kReset = 71,        // device page: every keyboard gone
        kPalette = 80,      // colour page: the wheel
        kPreview = 81,      // colour page: the picked colour
        kPicked = 82,       // colour page: the picked colour as text
        kDevices = 90,      // device page: the selector
        kCharge = 91,       // device page: the charging check box
        kName = 92,         // lists page: the name field
        kDelay = 93,        // lists page: the digits-only delay field
        kProfiles = 94,     // lists page: the profile list with rename
        kRename = 95,       // lists page: renames the selected profile
        kLanguage = 96,     // lists page: a combo box
        kInnerTabs = 97,    // lists page: a tab strip with pages
        kKbColours = 14,    // keyboard page: 14..17 the colours a click or band gives keys
        kKeyboard = 72,     // keyboard page: the keyboard picture
        kKeyFunctions = 73, // keyboard page: the key function picker
        kMacroEvents = 74,  // keyboard page: the macro event list
        kKbModes = 75,      // keyboard page: 75..79 the picture's modes
        kProgress = 60,     // more page: the progress bar, 61 the level meter
        kLevel = 61,
        kLess = 62, // more page: repeat buttons moving the progress
        kMore = 63,
        kSpinArrows = 64, // more page: spin arrows and the label showing their value
        kSpinValue = 65,
        kPickPalette = 66, // pickers page: the palette, the colour field, the colour combo and its label
        kPickField = 67,
        kPickCombo = 68,
        kPicked2 = 69,
        kPickSelect = 98, // pickers page: the colour selector
        kControls = 100,  // ids of the showcase controls that only report what they do
    };
    static constexpr unsigned kMenuNotify = TavikUI::WM_USER + 1425;

private:
    struct Page {
        TavikUI::MPanel* panel = nullptr;
        const wchar_t* name = L"";
        const wchar_t* icon = L"";
        std::vector<TavikUI::MControl*>
            window_level; // shown with the page (controls that cannot sit in a panel)
    };

    TavikUI::MPanel* AddPage(const wchar_t* name, const wchar_t* icon, const wchar_t* heading,
                             const wchar_t* blurb);
    void BuildButtonsPage(TavikUI::MPanel* page);
    void BuildColoursPage(TavikUI::MPanel* page);
    void BuildDevicesPage(TavikUI::MPanel* page);
    void BuildTextPage(TavikUI::MPanel* page);
    void BuildListsPage(TavikUI::MPanel* page);
    void BuildKeyboardPage(TavikUI::MPanel* page);
    void BuildMorePage(TavikUI::MPanel* page);
    void BuildPickersPage(TavikUI::MPanel* page);
    // Notifications of the more and pickers pages; true when handled.
    bool OnMoreMessage(unsigned id, unsigned code, unsigned wparam, long lparam);
    // Notifications of the keyboard page; true when handled.
    bool OnKeyboardMessage(unsigned id, unsigned code, unsigned wparam, long lparam);
    // Mode 100 + `index` for the keyboard picture.
    void SetKeyboardMode(int index);
    // Notifications of the lists page; true when handled.
    bool OnListsMessage(unsigned id, unsigned code, unsigned wparam, long lparam);
    TavikUI::MText* Section(TavikUI::MPanel* page, int x, int y, const wchar_t* text);
    // The tabs show page `index` now: the controls that live beside the pages follow.
    void PageShown(int index);
    void ShowMenu();
    void SetStatus(const std::wstring& text);
    void WriteScreenshot();

    DemoOptions m_options;
    TavikUI::MText* m_status = nullptr;
    TavikUI::MTabCtrl* m_tabs = nullptr;
    std::vector<Page> m_pages;
    int m_shown = -1;
    unsigned m_nextId = kControls;
    int m_exitCode = 0;
    bool m_secondPlugged = true;
    TavikUI::KeyboardCtrl* m_keyboard = nullptr;
    int m_keyboardPage = -1;
    uint32_t m_kbColour = 0x0000FF;
};
