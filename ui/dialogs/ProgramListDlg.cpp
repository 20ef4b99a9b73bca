// The program list dialog: title, hint, the field of programs, the line that says what is wrong or
// shared, OK and cancel.
#include "ui/dialogs/ProgramListDlg.h"
#include "ui/UiParts.h"

#include "ui/IPageHost.h"

#include "app/KeyboardController.h"
#include "keys/ProfileService.h"
#include "platform/TextIds.h"

#include "TavikUI/ControlNotify.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MText.h"

#include <initializer_list>

using namespace TavikUI;

namespace {

// The hint's colour, then the two colours of the message line: one for faults in the typed text,
// one for notes on shared programs.
constexpr uint32_t kHintColour = 0xFFB4C8CC;
constexpr uint32_t kFaultColour = 0xFFFF7A6E;
constexpr uint32_t kNoteColour = 0xFFE0A040;
// Notes of shared programs shown at most under the field.
constexpr size_t kNoteLines = 2;
// A typed line can be a full path; the stored entry's own limit is checked with the rest.
constexpr int kFieldLimit = 64 * 1024;

// `text` with its "%s" and "%d" filled from `values` in order.
std::wstring Filled(std::wstring text, std::initializer_list<std::wstring> values) {
    // `from` moves past each inserted value, so a value that itself holds "%s" is not filled
    // again. Example: "%s wins over %s" with {L"a.exe", L"Work"} gives "a.exe wins over Work".
    // Values left over after the last marker are dropped, and markers left over stay as written.
    size_t from = 0;
    for (const std::wstring& value : values) {
        // npos is the largest size_t, so the minimum is whichever marker comes first, and it is
        // npos only when neither marker is left.
        const size_t at = std::min(text.find(L"%s", from), text.find(L"%d", from));
        if (at == std::wstring::npos) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

// The profile's name as the window shows it; the stored one when the list no longer holds it.
std::wstring ShownName(const ProfileService& profiles, int profileId, const std::string& stored) {
    // IndexOf gives a negative index for a profile the list no longer holds; the stored name is
    // shown in that case.
    const int index = profiles.IndexOf(profileId);
    return MRender::FromUtf8(index < 0 ? stored : profiles.Items()[static_cast<size_t>(index)].m_shownName);
}

// The text id for a typed-text fault. None gives 0, which callers test as "nothing wrong" in their
// if-conditions.
int FaultText(TypedProgramsFault fault) {
    switch (fault) {
    case TypedProgramsFault::ControlCharacter:
        return TXT_PROGRAMS_CONTROL_CHARACTER;
    case TypedProgramsFault::TooLong:
        return TXT_PROGRAMS_TOO_LONG;
    case TypedProgramsFault::TooMany:
        return TXT_PROGRAMS_TOO_MANY;
    case TypedProgramsFault::None:
        break;
    }
    return 0;
}

} // namespace

// With returnAccepts false, Return is passed on to the base window handling instead of accepting,
// so only the OK button runs Accept.
ProgramListDlg::ProgramListDlg(ProfileService& profiles, int profileId)
    : PromptDialog(ID_OK, ID_CANCEL, false), m_profiles(profiles), m_profileId(profileId) {}

int ProgramListDlg::OnInitDialog() {
    PromptDialog::OnInitDialog();
    // The field gets focus with its editor open, so typing can start at once; nothing happens if
    // the control is missing.
    if (auto* field = dynamic_cast<MEdit*>(GetControl(ID_FIELD))) {
        SetFocusControl(field);
        field->ShowEdit();
    }
    return 1;
}

void ProgramListDlg::InitUI(CRect c) {
    const int w = c.Width(), h = c.Height();
    InitGround(ID_TITLE, w, Filled(Text(TXT_PROGRAMS_TITLE), {ShownName(m_profiles, m_profileId, "")}));
    auto* hint = static_cast<MText*>(m_pm.AddControl(
        std::make_unique<MText>(this, ID_HINT, CRect(24, 50, w - 24, 90), Text(TXT_PROGRAMS_HINT).c_str(), 1),
        1));
    hint->SetFont(nullptr, 12, FontStyleRegular);
    hint->SetTextColor(kHintColour);
    hint->EnableMultiLine(1);
    // The field starts with the profile's stored programs as text, read once here; edits reach the
    // profile only through Apply.
    const std::string programs = TypedProgramsText(m_profiles.ProfilePrograms(m_profileId));
    auto* field = static_cast<MEdit*>(m_pm.AddControl(
        std::make_unique<MEdit>(this, ID_FIELD, CRect(24, 96, w - 24, h - 122), L"", 1, 1), 1));
    field->SetImage(L"img_edit.png", 4);
    field->SetTextColor(0xFFFFFFFF);
    field->EnableMultLine(1);
    field->SetLimitText(kFieldLimit);
    field->SetTabStop(1);
    field->SetEditText(MRender::FromUtf8(programs).c_str());
    auto* message = static_cast<MText*>(m_pm.AddControl(
        std::make_unique<MText>(this, ID_MESSAGE, CRect(24, h - 112, w - 24, h - 58), L"", 1), 1));
    message->SetFont(nullptr, 12, FontStyleRegular);
    message->EnableMultiLine(1);
    AddButton(ID_OK, TXT_OK, CRect(w / 2 - 120, h - 48, w / 2 - 20, h - 16));
    AddButton(ID_CANCEL, TXT_CANCEL, CRect(w / 2 + 20, h - 48, w / 2 + 120, h - 16));
    // The message line is filled before the dialog shows, so faults or shared programs already in
    // the stored list are said at once.
    ShowCheck();
}

// Each change of the field re-checks it. Other notices go to the base, which turns clicks on OK
// and cancel into Accept and DoCancel.
long ProgramListDlg::OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    if (id == ID_FIELD && code == NOTIFY_EDIT_CHANGED) {
        ShowCheck();
        return 1;
    }
    return PromptDialog::OnMessage(id, code, wparam, lparam);
}

// The field as UTF-8, or empty when the control cannot be found.
std::string ProgramListDlg::FieldText() {
    auto* field = dynamic_cast<MEdit*>(GetControl(ID_FIELD));
    return field ? MRender::ToUtf8(field->GetEditText()) : std::string();
}

// Does nothing when the message control is missing; the colour is set before the text.
void ProgramListDlg::ShowMessage(const std::wstring& text, uint32_t colour) {
    auto* message = dynamic_cast<MText*>(GetControl(ID_MESSAGE));
    if (!message) return;
    message->SetTextColor(colour);
    message->SetTitle(text.c_str());
}

std::wstring ProgramListDlg::Message() {
    auto* message = dynamic_cast<MText*>(GetControl(ID_MESSAGE));
    return message ? message->GetTitle() : std::wstring();
}

// A fault wins over the notes: its text gets the line the fault was found on, and no
// shared-program notes are shown then.
void ProgramListDlg::ShowCheck() {
    const ProfileService::ProgramFieldCheck check = m_profiles.CheckProgramField(m_profileId, FieldText());
    if (const int fault = FaultText(check.m_typed.m_fault)) {
        ShowMessage(Filled(Text(fault), {std::to_wstring(check.m_typed.m_line)}), kFaultColour);
        return;
    }
    // The first shared programs each in a line of its own (the lower id wins, as the focus switch
    // decides), then how many more, so that the lines fit above the buttons.
    std::wstring notes;
    // Two claims or fewer are all shown. With more, one is shown and the second line counts the
    // rest, so the notes never take more than kNoteLines lines. Example: 5 claims give one note
    // and a line for 4 more.
    const size_t shown = check.m_claims.size() <= kNoteLines ? kNoteLines : kNoteLines - 1;
    for (size_t i = 0; i < check.m_claims.size() && i < shown; ++i) {
        const ProgramClaim& claim = check.m_claims[i];
        // A claim by a profile with a lower id than this one is said to win; any other claim is
        // said to lose to this profile.
        const int text =
            claim.m_otherProfile < m_profileId ? TXT_PROGRAMS_OTHER_WINS : TXT_PROGRAMS_THIS_WINS;
        notes += (notes.empty() ? L"" : L"\n") +
                 Filled(Text(text), {MRender::FromUtf8(claim.m_program),
                                     ShownName(m_profiles, claim.m_otherProfile, claim.m_otherName)});
    }
    if (check.m_claims.size() > shown)
        notes +=
            L"\n" + Filled(Text(TXT_PROGRAMS_MORE_SHARED), {std::to_wstring(check.m_claims.size() - shown)});
    // With no claims the notes are empty and the line is cleared.
    ShowMessage(notes, kNoteColour);
}

// On success the dialog ends with OK at once. On failure the text shown is chosen in order: a
// fault in the typed text with its line, else the outcome's text id, else its reason string.
ServiceOutcome ProgramListDlg::Apply() {
    ProfileService::ProgramFieldCheck check;
    const ServiceOutcome outcome = m_profiles.StoreProgramField(m_profileId, FieldText(), check);
    if (outcome.Ok()) {
        DoOK();
        return outcome;
    }
    if (const int fault = FaultText(check.m_typed.m_fault))
        ShowMessage(Filled(Text(fault), {std::to_wstring(check.m_typed.m_line)}), kFaultColour);
    else if (outcome.m_text != 0)
        ShowMessage(Text(outcome.m_text), kFaultColour);
    else
        ShowMessage(MRender::FromUtf8(outcome.m_reason), kFaultColour);
    return outcome;
}

// False when there is no controller or the window could not be made. Otherwise it is true only
// when the dialog ended with OK, which Apply gives only after a successful store.
bool ShowProgramListDialog(IPageHost& owner, int profileId) {
    KeyboardController* controller = owner.Controller();
    if (!controller) return false;
    // The dialog lives on the stack for the modal run and holds a reference to the controller's
    // profile service.
    ProgramListDlg dialog(controller->Profiles(), profileId);
    if (!dialog.CreateCentred(owner.DialogOwner().GetSafeHwnd(), ProgramListDlg::kCaption,
                              CRect(0, 0, ProgramListDlg::kWidth, ProgramListDlg::kHeight)))
        return false;
    return dialog.ShowModal(SW_SHOWNORMAL) == IDOK;
}
