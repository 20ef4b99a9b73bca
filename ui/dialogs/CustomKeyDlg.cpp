// The assignment dialog: which controls each function type shows, the captured key combination,
// the program chooser and Apply.
#include "ui/dialogs/CustomKeyDlg.h"
#include "ui/UiParts.h"
#include "ui/WindowIds.h"
#include "ui/dialogs/DialogLook.h"

#include "ui/IPageHost.h"

#include "device/KeyUsageNames.h"
#include "platform/LanguageText.h"
#include "platform/TextIds.h"

#include "TavikUI/CArea.h"
#include "TavikUI/CCheckButton.h"
#include "TavikUI/CImageButton.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MButton.h"
#include "TavikUI/MComboBox.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MText.h"
#include "TavikUI/Manager.h"

#include <cstdlib>

using namespace TavikUI;

namespace {

// The modifier boxes in the order of their ids, with their bits.
struct ModifierBox {
    unsigned id;
    const wchar_t* text;
    int bit;
};
// ShowCombination, SelectKind and the modifier click handler all walk this array, and the click
// handler finds a box's bit by matching its id here. UISize lays the four out as a 2x2 grid: Shift
// and Ctrl on top, Win and Alt below.
constexpr ModifierBox kModifierBoxes[] = {
    {CustomKeyDlg::ID_SHIFT, L"Shift", MOD_SHIFT},
    {CustomKeyDlg::ID_CTRL, L"Ctrl", MOD_CTRL},
    {CustomKeyDlg::ID_WIN, L"Win", MOD_WIN},
    {CustomKeyDlg::ID_ALT, L"Alt", MOD_ALT},
};

// What the field of a text kind asks for.
int HintOf(KeyFunction kind) {
    // Only the four text kinds have a hint. The 0 returned otherwise makes SelectKind set an empty
    // label.
    switch (kind) {
    case KeyFunction::KeyCombination:
        return TXT_PRESS_KEY_COMBINATION;
    case KeyFunction::Program:
        return TXT_PROGRAM_PATH;
    case KeyFunction::WebAddress:
        return TXT_WEB_ADDRESS;
    case KeyFunction::Text:
        return TXT_TEXT_TO_TYPE;
    default:
        return 0;
    }
}

// Must name the same four kinds HintOf does. These kinds show the edit field in place of the
// choice box.
bool UsesText(KeyFunction kind) {
    return kind == KeyFunction::KeyCombination || kind == KeyFunction::Program ||
           kind == KeyFunction::WebAddress || kind == KeyFunction::Text;
}

} // namespace

// m_requested is declared after m_model, so it reads the model already moved in. It never changes
// afterwards: it picks the title and the offered kinds, while m_model's kind follows the type box.
CustomKeyDlg::CustomKeyDlg(CustomKeyModel model, IPageHost& host,
                           std::function<void(const ServiceOutcome&)> tell)
    : m_model(std::move(model)), m_host(host), m_tell(std::move(tell)), m_requested(m_model.Kind()) {}

void CustomKeyDlg::InitUI(CRect client) {
    LoadBKImage(L"bk_prompt.png");
    SetBackMode(BackModeNineGrid, 30);
    auto add = [this](std::unique_ptr<MControl> control) { return m_pm.AddControl(std::move(control), 1); };
    // No coloured title bar: the dialog wears the square ground and the title line of the prompt dialogs;
    // the title area only draws a rule under the title line, in the frame's colour.
    auto* titleArea =
        static_cast<CArea*>(m_pm.AddControl(std::make_unique<CArea>(this, ID_TITLE_AREA, CRect(), 1, 1), 0));
    titleArea->SetTransparent(kFrameTransparency, kFrameTransparency, kFrameColour);
    // The title follows the requested kind, not the current one, so a macro request keeps the
    // macro title whatever type is chosen later.
    const int title = m_requested == KeyFunction::Macro ? TXT_MACRO_FUNCTION : TXT_SHORTCUT_FUNCTION;
    auto* heading =
        static_cast<MText*>(add(std::make_unique<MText>(this, ID_TITLE, CRect(), Text(title).c_str(), 1)));
    dialog_look::StyleTitle(*heading);
    auto* close =
        static_cast<CImageButton*>(add(std::make_unique<CImageButton>(this, ID_CLOSE, CRect(), L"", 1, 1)));
    close->SetImage(L"main_sysbtn_close.png", 4);
    close->SetTooltip(Text(TXT_CLOSE).c_str());
    auto* keyArea =
        static_cast<CArea*>(m_pm.AddControl(std::make_unique<CArea>(this, ID_KEY_AREA, CRect(), 1, 1), 0));
    keyArea->SetTransparent(kFrameTransparency, kFrameTransparency, kFrameColour);
    const std::string keyName = GetKeyName(m_model.KeyCode());
    auto* key = static_cast<MText*>(
        add(std::make_unique<MText>(this, ID_KEY_NAME, CRect(), MRender::FromUtf8(keyName).c_str(), 1)));
    key->SetFont(nullptr, 18, FontStyleBold);
    key->SetAlignment(1);
    key->SetTextColor(0xFFFFFFFF);
    auto* typeLabel = static_cast<MText*>(
        add(std::make_unique<MText>(this, ID_TYPE_LABEL, CRect(), Text(TXT_FUNCTION_TYPE).c_str(), 1)));
    typeLabel->SetTextColor(0xFFFFFFFF);
    auto* type = static_cast<MComboBox*>(add(std::make_unique<MComboBox>(this, ID_TYPE, CRect(), 1, 1)));
    // Each item is labelled with the title of the model switched to that kind and carries the
    // kind's value as item data. SelectKind and the type click handler both map through that data,
    // never through the index.
    for (KeyFunction kind : CustomKeyModel::OfferedKinds(m_requested))
        type->AddItem(Text(m_model.WithKind(kind).TitleText()).c_str(), static_cast<long>(kind));
    auto* choice = static_cast<MComboBox*>(add(std::make_unique<MComboBox>(this, ID_CHOICE, CRect(), 1, 1)));
    for (MComboBox* box : {type, choice}) {
        box->SetImage(L"img_combobox.png", 4);
        box->SetTextColor(0xFFFFFFFF);
        box->SetTabStop(1);
    }
    auto* hint = static_cast<MText*>(add(std::make_unique<MText>(this, ID_HINT, CRect(), L"", 1)));
    hint->SetTextColor(0xFFB4C8CC);
    auto* text = static_cast<MEdit*>(add(std::make_unique<MEdit>(this, ID_TEXT, CRect(), L"", 1, 1)));
    text->SetImage(L"img_edit.png", 4);
    text->SetTextColor(0xFFFFFFFF);
    text->SetTabStop(1);
    for (const ModifierBox& m : kModifierBoxes) {
        auto* box = static_cast<CCheckButton*>(
            add(std::make_unique<CCheckButton>(this, m.id, CRect(), m.text, 1, 1)));
        box->SetImage(L"btn_checkbox.png", 8);
        box->SetTextColor(0xFFFFFFFF);
    }
    auto* browse =
        static_cast<CImageButton*>(add(std::make_unique<CImageButton>(this, ID_BROWSE, CRect(), L"", 1, 1)));
    browse->SetImage(L"btn_openfile.png", 4);
    browse->SetTooltip(Text(TXT_BROWSE_PROGRAM).c_str());
    browse->SetTabStop(1);
    auto* playLabel = static_cast<MText*>(
        add(std::make_unique<MText>(this, ID_PLAY_LABEL, CRect(), Text(TXT_PLAY_COUNT).c_str(), 1)));
    playLabel->SetTextColor(0xFFFFFFFF);
    auto* playTimes =
        static_cast<MEdit*>(add(std::make_unique<MEdit>(this, ID_PLAY_TIMES, CRect(), L"1", 1, 1)));
    playTimes->SetImage(L"img_edit.png", 4);
    playTimes->SetTextColor(0xFFFFFFFF);
    // Digits only, at most two, so a typed play count runs from 0 to 99. An empty field reaches
    // Apply as 0 through atoi.
    playTimes->SetNumberOnly(1);
    playTimes->SetLimitText(2);
    playTimes->SetTabStop(1);
    auto* apply = static_cast<MButton*>(
        add(std::make_unique<MButton>(this, ID_APPLY, CRect(), Text(TXT_APPLY).c_str(), 1, 1)));
    apply->SetImage(L"btn_apply.png", 4);
    apply->SetTextColor(0xFFFFFFFF);
    apply->SetTabStop(1);
    // Every control was created with an empty rectangle; UISize gives each its place, so it must
    // run before anything is shown.
    UISize(client);
    type->SetCurSel(0);
    // Starts on Macro only for a macro request, otherwise on Shortcut, whatever kind the model
    // arrived with. SelectKind rebuilds the model when the two differ.
    SelectKind(m_requested == KeyFunction::Macro ? KeyFunction::Macro : KeyFunction::Shortcut);
}

void CustomKeyDlg::UISize(CRect client) {
    const int w = client.Width(), h = client.Height();
    auto place = [this](unsigned id, CRect rect) {
        // An id with no control is skipped rather than dereferenced.
        if (MControl* c = m_pm.GetControl(id)) c->SetRect(rect);
    };
    place(ID_TITLE_AREA, CRect(20, 54, w - 20, 55));
    place(ID_TITLE, dialog_look::TitleRect(w));
    // The close button shares the title line's middle (27).
    place(ID_CLOSE, CRect(w - 50, 12, w - 20, 42));
    // The key frame and the key name share one rectangle, so the frame lies behind the name.
    place(ID_KEY_AREA, CRect(50, 130, 170, 198));
    place(ID_KEY_NAME, CRect(50, 130, 170, 198));
    place(ID_TYPE_LABEL, CRect(200, 130, 400, 160));
    place(ID_TYPE, CRect(200, 160, 400, 198));
    place(ID_HINT, CRect(410, 130, 640, 160));
    // The choice box and the text field share one rectangle. SelectKind makes exactly one of them
    // visible.
    place(ID_CHOICE, CRect(410, 160, 610, 198));
    place(ID_TEXT, CRect(410, 160, 610, 198));
    place(ID_BROWSE, CRect(615, 164, 645, 194));
    // The modifier boxes and the play-count row overlap (both at 204 to 238). SelectKind shows the
    // boxes only for KeyCombination and the play row only for Macro, so the two never appear
    // together.
    place(ID_SHIFT, CRect(410, 204, 510, 238));
    place(ID_CTRL, CRect(510, 204, 610, 238));
    place(ID_WIN, CRect(410, 240, 510, 274));
    place(ID_ALT, CRect(510, 240, 610, 274));
    place(ID_PLAY_LABEL, CRect(410, 206, 530, 238));
    place(ID_PLAY_TIMES, CRect(530, 204, 610, 238));
    // Apply is a foot-row button of the family, its right edge under the choice's.
    place(ID_APPLY, dialog_look::ButtonRect(w - 50 - dialog_look::kButtonWidth, h));
}

int CustomKeyDlg::OnInitDialog() {
    MDialog::OnInitDialog();
    SetTopmost(true);
    return 1;
}

void CustomKeyDlg::SelectKind(KeyFunction kind) {
    // The model is rebuilt only when the kind really changes, so reselecting the current kind
    // keeps its state.
    if (kind != m_model.Kind()) m_model = m_model.WithKind(kind);
    auto* type = static_cast<MComboBox*>(GetControl(ID_TYPE));
    // Selects by item data, keeping the type box in step when the kind is chosen from code.
    type->SelectData(static_cast<long>(kind));
    FillChoices();
    const bool text = UsesText(kind);
    const bool combination = kind == KeyFunction::KeyCombination;
    GetControl(ID_CHOICE)->SetVisible(text ? 0 : 1);
    GetControl(ID_TEXT)->SetVisible(text ? 1 : 0);
    GetControl(ID_BROWSE)->SetVisible(kind == KeyFunction::Program ? 1 : 0);
    for (const ModifierBox& m : kModifierBoxes)
        GetControl(m.id)->SetVisible(combination ? 1 : 0);
    GetControl(ID_PLAY_LABEL)->SetVisible(kind == KeyFunction::Macro ? 1 : 0);
    GetControl(ID_PLAY_TIMES)->SetVisible(kind == KeyFunction::Macro ? 1 : 0);
    const int hint = HintOf(kind);
    static_cast<MText*>(GetControl(ID_HINT))->SetTitle(hint ? Text(hint).c_str() : L"");
    auto* field = static_cast<MEdit*>(GetControl(ID_TEXT));
    // The combination is pressed, not typed: the field only shows it.
    field->SetReadOnly(combination ? 1 : 0);
    // The field and the capture are cleared on every call, even for the same kind, so a half-typed
    // text or a captured combination is lost.
    field->SetEditText(L"");
    m_capture.Clear();
    if (combination) {
        // With the capture just cleared, this unchecks all four boxes and empties the field.
        ShowCombination();
        // The keys pressed next are the combination: the field takes the keyboard at once.
        SetFocusControl(field);
    } else if (m_pm.GetFocusControl() == field && !text) {
        SetFocusControl(nullptr);
    }
    m_pm.Invalidate();
}

void CustomKeyDlg::FillChoices() {
    auto* choice = static_cast<MComboBox*>(GetControl(ID_CHOICE));
    choice->DelAllItems();
    for (const AssignmentChoice& c : m_model.Choices())
        choice->AddItem(MRender::FromUtf8(c.m_text).c_str(), c.m_value);
    // The first entry is selected, or -1 when the list is empty. Apply then refuses a macro or
    // ignores a plain choice.
    choice->SetCurSel(choice->GetItemCount() > 0 ? 0 : -1);
    // In macro mode the play-count field starts with the stored count of the first macro.
    if (m_model.Kind() == KeyFunction::Macro && choice->GetItemCount() > 0) {
        const int times = m_model.MacroPlayTimes(static_cast<int>(choice->GetCurData()));
        static_cast<MEdit*>(GetControl(ID_PLAY_TIMES))->SetEditText(std::to_wstring(times).c_str());
    }
}

void CustomKeyDlg::ShowCombination() {
    for (const ModifierBox& m : kModifierBoxes)
        static_cast<CCheckButton*>(GetControl(m.id))->SetCheck((m_capture.Modifiers() & m.bit) ? 1 : 0);
    // A usage of 0 or less means no key has been captured yet: the field shows nothing, while the
    // boxes still reflect the modifiers.
    const std::string shown = m_capture.Usage() > 0
                                  ? CustomKeyModel::CombinationText(m_capture.Usage(), m_capture.Modifiers())
                                  : "";
    static_cast<MEdit*>(GetControl(ID_TEXT))->SetEditText(MRender::FromUtf8(shown).c_str());
}

void CustomKeyDlg::KeyPressed(unsigned virtualKey) {
    // Keys are ignored unless the current kind is KeyCombination.
    if (m_model.Kind() != KeyFunction::KeyCombination) return;
    // The display is refreshed only when KeyDown returns true.
    if (m_capture.KeyDown(static_cast<int>(virtualKey))) ShowCombination();
}

void CustomKeyDlg::BrowseProgram() {
    FileRequest request;
    request.m_mode = FileRequest::Mode::Open;
    request.m_title = LoadText(TXT_BROWSE_PROGRAM);
    request.m_filters = {{"Programs", {"*"}}};
    // The chooser may answer after the dialog has gone. The callback holds only a weak reference
    // to m_alive, which the destructor sets false, so either a failed lock or a false value skips
    // the write.
    std::weak_ptr<bool> alive = m_alive;
    m_host.ChooseFile(request, [this, alive](std::optional<std::string> path) {
        auto live = alive.lock();
        if (!live || !*live || !path) return;
        // A path that arrives after the user switched away from Program is dropped.
        if (m_model.Kind() != KeyFunction::Program) return;
        static_cast<MEdit*>(GetControl(ID_TEXT))->SetEditText(MRender::FromUtf8(*path).c_str());
    });
}

ServiceOutcome CustomKeyDlg::Apply() {
    ServiceOutcome outcome;
    const auto* choice = static_cast<MComboBox*>(GetControl(ID_CHOICE));
    auto* field = static_cast<MEdit*>(GetControl(ID_TEXT));
    field->HideEdit(); // a text still being typed counts
    switch (m_model.Kind()) {
    case KeyFunction::Macro: {
        auto* times = static_cast<MEdit*>(GetControl(ID_PLAY_TIMES));
        times->HideEdit();
        // atoi turns an empty or non-numeric field into 0. That value goes to ApplyMacro
        // unchanged.
        const int count = std::atoi(MRender::ToUtf8(times->GetEditText()).c_str());
        // With no macro selected, the refusal carries its own title and text, so m_tell shows it.
        outcome = choice->GetCurSel() < 0
                      ? ServiceOutcome::Refused(TXT_MACRO_FUNCTION, TXT_SELECT_MACRO_FIRST)
                      : m_model.ApplyMacro(static_cast<int>(choice->GetCurData()), count);
        break;
    }
    case KeyFunction::KeyCombination:
        outcome = m_model.ApplyCombination(m_capture.Usage(), m_capture.Modifiers());
        break;
    case KeyFunction::Program:
    case KeyFunction::WebAddress:
    case KeyFunction::Text:
        outcome = m_model.ApplyText(MRender::ToUtf8(field->GetEditText()));
        break;
    default:
        // The remaining kinds are plain choices. With nothing selected the outcome is Ignored, not
        // a refusal.
        outcome = choice->GetCurSel() < 0 ? ServiceOutcome::Ignored()
                                          : m_model.ApplyChoice(static_cast<int>(choice->GetCurData()));
        break;
    }
    // Success ends the dialog with OK. On failure the dialog stays open, and the message box
    // appears only when a tell callback exists and the outcome has a nonzero title or text id.
    if (outcome.Ok())
        DoOK();
    else if (m_tell && (outcome.m_title != 0 || outcome.m_text != 0))
        m_tell(outcome);
    return outcome;
}

long CustomKeyDlg::OnMessage(unsigned id, unsigned code, unsigned wparam, long) {
    // Every own control id returns 1 whatever the notification code, so only unknown ids (0) reach
    // any further handling.
    switch (id) {
    case ID_CLOSE:
        if (code == NOTIFY_CLICK) DoCancel();
        return 1;
    case ID_APPLY:
        if (code == NOTIFY_CLICK) (void)Apply();
        return 1;
    case ID_TYPE:
        if (code == NOTIFY_CLICK) {
            // wparam is the clicked item's index; the kind comes from that item's data.
            const long kind =
                static_cast<MComboBox*>(GetControl(ID_TYPE))->GetItemData(static_cast<int>(wparam));
            SelectKind(static_cast<KeyFunction>(kind));
        }
        return 1;
    case ID_CHOICE:
        // Only in macro mode does picking another entry reload the play count, here from the
        // clicked item's data.
        if (code == NOTIFY_CLICK && m_model.Kind() == KeyFunction::Macro) {
            const long macro =
                static_cast<MComboBox*>(GetControl(ID_CHOICE))->GetItemData(static_cast<int>(wparam));
            static_cast<MEdit*>(GetControl(ID_PLAY_TIMES))
                ->SetEditText(std::to_wstring(m_model.MacroPlayTimes(static_cast<int>(macro))).c_str());
        }
        return 1;
    case ID_BROWSE:
        if (code == NOTIFY_CLICK) BrowseProgram();
        return 1;
    case ID_SHIFT:
    case ID_CTRL:
    case ID_WIN:
    case ID_ALT:
        if (code == NOTIFY_CLICK)
            for (const ModifierBox& m : kModifierBoxes)
                if (m.id == id) {
                    // The box's new check state becomes the capture's bit for that modifier, and
                    // the field is redrawn to match.
                    m_capture.SetModifier(m.bit, static_cast<CCheckButton*>(GetControl(id))->GetCheck() != 0);
                    ShowCombination();
                }
        return 1;
    default:
        return 0;
    }
}

bool CustomKeyDlg::Capturing() {
    // Both conditions are needed: the field also serves the text kinds, where keys must reach it
    // as typing.
    return m_model.Kind() == KeyFunction::KeyCombination && m_pm.GetFocusControl() == GetControl(ID_TEXT);
}

long CustomKeyDlg::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // While the combination field has the focus every key is part of the combination, Esc too (it is a
    // key one may well assign); Tab still leaves the field, and Esc closes the dialog from anywhere else.
    if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && Capturing()) {
        KeyPressed(wparam);
        return 1;
    }
    if (msg == WM_KEYDOWN && wparam == VK_ESCAPE) {
        DoCancel();
        return 1;
    }
    return MDialog::OnWindowMessage(msg, wparam, lparam);
}

bool ShowCustomKeyDialog(IPageHost& owner, CustomKeyModel model) {
    // Refusals reach the user as a one-button message box from the owner page.
    CustomKeyDlg dialog(std::move(model), owner, [&owner](const ServiceOutcome& outcome) {
        owner.AskMessageBox(outcome.m_title, outcome.m_text, MessageBoxStyle::Ok);
    });
    // If creation fails, the caller gets false and nothing is stored.
    if (!dialog.Create(owner.DialogOwner().GetSafeHwnd(), CustomKeyDlg::kCaption, 0x96020000u, 0,
                       CRect(0, 0, CustomKeyDlg::kWidth, CustomKeyDlg::kHeight)))
        return false;
    dialog.CenterWindow(&owner.DialogOwner());
    // Only an OK end counts as stored, and Apply calls DoOK only on a successful outcome.
    return dialog.ShowModal(SW_SHOW) == IDOK;
}
