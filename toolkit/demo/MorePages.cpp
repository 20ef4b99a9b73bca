// The gallery's pages of the less common controls: progress, level, spin, switch, repeat and help buttons,
// the edits, a list, a text area and sensitivity stages; then the colour pickers and the pictures.
#include "DemoDialog.h"

#include "TavikUI/CColorCombo.h"
#include "TavikUI/CColorPalette.h"
#include "TavikUI/CColorSelect.h"
#include "TavikUI/CHelpButton.h"
#include "TavikUI/CIconButton.h"
#include "TavikUI/CLogonEdit.h"
#include "TavikUI/CPhotoFrame.h"
#include "TavikUI/CSliderPicture.h"
#include "TavikUI/CSpinButton.h"
#include "TavikUI/CSwitchButton.h"
#include "TavikUI/CTextArea.h"
#include "TavikUI/CTextButton.h"
#include "TavikUI/CTimerButton.h"
#include "TavikUI/ColorMath.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/DPIControl.h"
#include "TavikUI/MEditEx.h"
#include "TavikUI/MLevelCtrl.h"
#include "TavikUI/MListBox.h"
#include "TavikUI/MPalette.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MProgress.h"
#include "TavikUI/MRichEdit.h"
#include "TavikUI/MSpinButton.h"
#include "TavikUI/MText.h"

using namespace TavikUI;

namespace {

// X of the left column on both pages; the pickers page also places its right-hand sections at
// kRight - 100 and kRight + 200.
constexpr int kLeft = 120;
constexpr int kRight = 640;
// Colour every Label starts with; a caller can still override it on the returned MText.
constexpr uint32_t kText = 0xFFE6EDF2;

// Creates by class name through the page, visible and enabled (the two 1s), and casts without a
// check, so cls must name a class the page can create and whose objects really are a T; the
// callers here use the result at once.
template <class T>
T* Make(MPanel* page, const wchar_t* cls, unsigned id, CRect rc, const wchar_t* title = L"") {
    return static_cast<T*>(page->CreateControl(cls, id, rc, title, 1, 1));
}

// Controls made only by their constructors join the page the same way as those made by name.
template <class T, class... Args> T* Attach(MPanel* page, unsigned id, CRect rc, Args... args) {
    // The arguments after rect go to T's constructor by value; kind 1 files the control among the
    // page's children rather than its areas, as AddChild treats 0 as an area.
    return static_cast<T*>(page->AddChild(std::make_unique<T>(page, id, rc, args...), 1));
}

MText* Label(MPanel* page, unsigned id, CRect rc, const wchar_t* text) {
    auto* label = Make<MText>(page, L"MText", id, rc, text);
    label->SetTextColor(kText);
    return label;
}

} // namespace

// Positions are fixed pixels; controls that OnMoreMessage looks up again get ids from the dialog's
// constants, and every other control, labels included, takes the next m_nextId.
void DemoDialog::BuildMorePage(MPanel* page) {
    Section(page, kLeft, 144, L"PROGRESS AND LEVEL");
    auto* progress = Make<MProgress>(page, L"MProgress", kProgress, CRect(kLeft, 172, kLeft + 300, 194));
    progress->SetShowText(1);
    // 64 matches the level of 6 set below, following the rule OnMoreMessage keeps: level =
    // position / 10.
    progress->SetPos(64);
    auto* level = Make<MLevelCtrl>(page, L"MLevelCtrl", kLevel, CRect(kLeft + 330, 160, kLeft + 450, 200));
    level->SetLevel(6);
    // Each NOTIFY_CLICK from kLess or kMore steps the progress by one in OnMoreMessage.
    auto* less =
        Make<CTimerButton>(page, L"CTimerButton", kLess, CRect(kLeft, 208, kLeft + 40, 238), L"\u2212");
    less->SetImage(L"btn_apply.png", 4);
    auto* more =
        Make<CTimerButton>(page, L"CTimerButton", kMore, CRect(kLeft + 48, 208, kLeft + 88, 238), L"+");
    more->SetImage(L"btn_apply.png", 4);
    // Label returns the MText, so this grey replaces the kText it was just given.
    Label(page, m_nextId++, CRect(kLeft + 100, 208, kLeft + 320, 238), L"Hold a button to repeat")
        ->SetTextColor(0xFF8A96A3);

    Section(page, kLeft, 256, L"BUTTONS");
    auto* import =
        Make<CIconButton>(page, L"CIconButton", m_nextId++, CRect(kLeft, 282, kLeft + 130, 314), L"Import");
    import->SetIconImage(L"icon\\icon_favorites.png", 1);
    Make<CTextButton>(page, L"CTextButton", m_nextId++, CRect(kLeft + 146, 282, kLeft + 330, 314),
                      L"Forgot the password?");
    Make<CHelpButton>(page, L"CHelpButton", m_nextId++, CRect(kLeft + 340, 288, kLeft + 360, 308),
                      L"Help buttons show their text as a tip");

    Section(page, kLeft, 332, L"SWITCHES");
    // enabled false with on true shows a switch that stays checked but is disabled.
    const struct {
        const wchar_t* text;
        bool on, enabled;
    } switches[] = {
        {L"Game mode", false, true}, {L"Show key tips", true, true}, {L"Locked by the profile", true, false}};
    // Rows are 32 apart: 358, 390 and 422, so the last one ends at 446, above the SPIN section at
    // 462.
    int y = 358;
    for (const auto& s : switches) {
        auto* sw =
            Make<CSwitchButton>(page, L"CSwitchButton", m_nextId++, CRect(kLeft, y, kLeft + 44, y + 24));
        sw->SetCheck(s.on);
        sw->SetEnabled(s.enabled);
        Label(page, m_nextId++, CRect(kLeft + 56, y, kLeft + 300, y + 24), s.text);
        y += 32;
    }

    Section(page, kLeft, 462, L"SPIN");
    // Range 0 to 9 starting at 3; the kSpinValue label is created showing "3" to match, and
    // OnMoreMessage rewrites it on each NOTIFY_SPIN.
    auto* arrows = Make<MSpinButton>(page, L"MSpinButton", kSpinArrows, CRect(kLeft, 488, kLeft + 22, 520));
    arrows->SetRange(0, 9);
    arrows->SetPos(3);
    Label(page, kSpinValue, CRect(kLeft + 32, 488, kLeft + 80, 520), L"3");
    auto* box =
        Make<CSpinButton>(page, L"CSpinButton", m_nextId++, CRect(kLeft + 100, 488, kLeft + 210, 520));
    box->SetRange(1, 100);
    box->SetPos(25);

    Section(page, kLeft, 540, L"SENSITIVITY STAGES");
    // The DPIControl is built by its constructor, with 1 as its extra argument, rather than by
    // name.
    auto* dpi = Attach<DPIControl>(page, m_nextId++, CRect(kLeft, 560, kLeft + 440, 606), 1);
    dpi->SetRange(100, 6400, 100);
    // Every stage lies inside the 100 to 6400 range just set and is a multiple of 100.
    dpi->SetStages({800, 1600, 3200, 4800, 6400});

    Section(page, kRight, 144, L"EDITS");
    auto* search =
        Make<MEditEx>(page, L"MEditEx", m_nextId++, CRect(kRight, 170, kRight + 300, 202), L"Search keys");
    search->SetEditText(L"Volume");
    // Both logon edits are built by their constructor with a title followed by 1, 1; only the
    // second is switched to the password kind.
    auto* account =
        Attach<CLogonEdit>(page, m_nextId++, CRect(kRight, 212, kRight + 300, 244), L"Account", 1, 1);
    (void)account;
    auto* password =
        Attach<CLogonEdit>(page, m_nextId++, CRect(kRight, 254, kRight + 300, 286), L"Password", 1, 1);
    password->SetLogonKind(LogonKind::Password);

    Section(page, kRight, 306, L"RICH TEXT");
    // Each AppendText adds one run with its own colour and style; only the "teal" run passes a
    // non-zero colour.
    auto* rich = Make<MRichEdit>(page, L"MRichEdit", m_nextId++, CRect(kRight, 332, kRight + 300, 424), L"");
    rich->AppendText(L"Styled runs: ", 0, FontStyleRegular);
    rich->AppendText(L"bold", 0, FontStyleBold);
    rich->AppendText(L", ", 0, FontStyleRegular);
    rich->AppendText(L"italic", 0, FontStyleItalic);
    rich->AppendText(L" and ", 0, FontStyleRegular);
    rich->AppendText(L"teal", 0xFF38B7C2, FontStyleUnderline);
    rich->AppendText(L". Select text and press Ctrl+B, Ctrl+I or Ctrl+U.", 0, FontStyleRegular);

    Section(page, kRight, 444, L"LIST AND TEXT AREA");
    auto* list = Make<MListBox>(page, L"MListBox", m_nextId++, CRect(kRight, 470, kRight + 200, 606));
    for (const wchar_t* t : {L"Escape", L"F1", L"F2", L"F3", L"F4", L"F5", L"F6", L"F7"})
        list->AddString(t);
    list->SetCurSel(1);
    // The text area is attached by its constructor; the text is long enough to need scrolling
    // inside 304 by 136 pixels.
    Attach<CTextArea>(
        page, m_nextId++, CRect(kRight + 216, 470, kRight + 520, 606),
        L"A text area holds more than fits: the wheel, its scroll bar, or the arrow keys while it "
        L"has the focus move through it. It wraps at its width and never changes the text. "
        L"Long explanations, licence texts and release notes read well in one.\n\nThis second "
        L"paragraph is here so that there is something to scroll to: try the wheel over it.",
        1, 1);
}

// The palette, field and selector report picks through NOTIFY_COLOR, which OnMoreMessage turns
// into status text; the combo is instead read on click and shown in the kPicked2 label.
void DemoDialog::BuildPickersPage(MPanel* page) {
    Section(page, kLeft, 144, L"PALETTE");
    Make<MPalette>(page, L"MPalette", kPickPalette, CRect(kLeft, 170, kLeft + 300, 270));
    Section(page, kLeft, 290, L"COLOUR FIELD");
    auto* field =
        Make<CColorPalette>(page, L"CColorPalette", kPickField, CRect(kLeft, 316, kLeft + 300, 476));
    // The field and the selector below start from the same colour value.
    field->SetColor(0xA89D2A);
    Section(page, kLeft, 496, L"COLOUR COMBO");
    Attach<CColorCombo>(page, kPickCombo, CRect(kLeft, 522, kLeft + 200, 554), 1, 1);
    // Starts empty; OnMoreMessage fills it when the combo sends NOTIFY_CLICK.
    Label(page, kPicked2, CRect(kLeft + 216, 522, kLeft + 400, 554), L"");

    // This column runs from 540 to 800, leaving 40 pixels before the photo column at kRight + 200
    // = 840.
    Section(page, kRight - 100, 144, L"COLOUR SELECTOR");
    auto* select =
        Make<CColorSelect>(page, L"CColorSelect", kPickSelect, CRect(kRight - 100, 170, kRight + 160, 470));
    select->SetColor(0xA89D2A);

    Section(page, kRight + 200, 144, L"PHOTO");
    auto* photo =
        Make<CPhotoFrame>(page, L"CPhotoFrame", m_nextId++, CRect(kRight + 200, 170, kRight + 420, 300));
    photo->SetImage(L"app_icon.png", 1);
    Section(page, kRight + 200, 320, L"SLIDE SHOW");
    auto* slides = Make<CSliderPicture>(page, L"CSliderPicture", m_nextId++,
                                        CRect(kRight + 200, 346, kRight + 440, 496));
    // Images are added in the listed order.
    for (const wchar_t* name : {L"slide_dawn.png", L"slide_noon.png", L"slide_night.png"})
        slides->AddImage(name);
}

// Returns true once a notification is handled; false lets the caller deal with any other id or
// code.
bool DemoDialog::OnMoreMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    if ((id == kLess || id == kMore) && code == NOTIFY_CLICK) {
        auto* progress = static_cast<MProgress*>(GetControl(kProgress));
        // The position is read back instead of being computed, so the level follows whatever the
        // progress now holds; the integer division gives 64 -> 6, 69 -> 6, 70 -> 7.
        progress->SetPos(progress->GetPos() + (id == kMore ? 1 : -1));
        static_cast<MLevelCtrl*>(GetControl(kLevel))->SetLevel(progress->GetPos() / 10);
        return true;
    }
    if (id == kSpinArrows && code == NOTIFY_SPIN) {
        auto* arrows = static_cast<MSpinButton*>(GetControl(kSpinArrows));
        // The label shows the spin's current position as decimal text.
        static_cast<MText*>(GetControl(kSpinValue))->SetTitle(std::to_wstring(arrows->GetPos()).c_str());
        return true;
    }
    if ((id == kPickPalette || id == kPickField || id == kPickSelect) && code == NOTIFY_COLOR) {
        // For NOTIFY_COLOR the picked colour travels in lparam and is shown as hex.
        SetStatus(L"Picked " + HexFromColorref(static_cast<uint32_t>(lparam)));
        return true;
    }
    if (id == kPickCombo && code == NOTIFY_CLICK) {
        auto* combo = static_cast<CColorCombo*>(GetControl(kPickCombo));
        // The colour is taken from the combo itself, not from the message parameters.
        static_cast<MText*>(GetControl(kPicked2))->SetTitle(HexFromColorref(combo->GetColor()).c_str());
        (void)wparam;
        return true;
    }
    return false;
}
