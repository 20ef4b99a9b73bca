// The keyboard page's controls, their layout, and what its buttons, lists and menus do.
#include "ui/pages/KeyboardPage.h"
#include "ui/UiParts.h"

#include "ui/IPageHost.h"
#include "ui/WindowIds.h"

#include "app/KeyboardController.h"
#include "platform/LanguageText.h"
#include "platform/TextIds.h"

#include "TavikUI/CArea.h"
#include "TavikUI/CImageButton.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/DListBox.h"
#include "TavikUI/KeyFuncControl.h"
#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MText.h"

using namespace TavikUI;

namespace {

// One button of the profile row: its control id, its image and the text id of its tooltip.
struct ProfileButton {
    unsigned id;
    const wchar_t* image;
    int tooltip;
};
// Build, Layout and ApplyTexts all walk this table, so its order is the buttons' order from left
// to right.
constexpr ProfileButton kProfileButtons[] = {
    {ID_PROFILE_ADD, L"imgbtn_add.png", TXT_NEW_PROFILE},
    {ID_PROFILE_DELETE, L"imgbtn_del.png", TXT_DELETE_PROFILE},
    {ID_PROFILE_RENAME, L"imgbtn_edit.png", TXT_RENAME_PROFILE},
    {ID_PROFILE_IMPORT, L"imgbtn_import.png", TXT_IMPORT},
    {ID_PROFILE_EXPORT, L"imgbtn_export.png", TXT_EXPORT},
};

// The side of each square profile button and of the programs edit button; Layout also spaces the
// row by it.
constexpr int kButtonSize = 30;
// The programs line under the profile list: its height and the gap above it.
constexpr int kProgramsLineHeight = 30;
constexpr int kProgramsLineGap = 8;
// The picker keeps this fixed size, and the profile column takes the width left at its left.
constexpr int kPickerWidth = 903;
constexpr int kPickerHeight = 236;

} // namespace

// Every control is made with an empty rectangle, and Layout gives them their places. The rename
// button is kept so ShowProfiles and SelectProfile can enable it only while a row is selected.
void KeyboardPage::Build() {
    auto* ground = static_cast<CArea*>(
        m_page.AddChild(std::make_unique<CArea>(&m_page, ID_PROFILE_BACKGROUND, CRect(), 1, 1), 0));
    ground->SetTransparent(kFrameTransparency, kFrameTransparency, kFrameColour);
    for (const ProfileButton& b : kProfileButtons) {
        auto* button = Add<CImageButton>(m_page, b.id, CRect(), L"", 1, 1);
        button->SetImage(b.image, 4);
        button->SetTabStop(1);
        if (b.id == ID_PROFILE_RENAME) m_rename = button;
    }
    auto* keyGround = static_cast<CArea*>(
        m_page.AddChild(std::make_unique<CArea>(&m_page, ID_KEY_AREA_BACKGROUND, CRect(), 1, 1), 0));
    keyGround->SetTransparent(kFrameTransparency, kFrameTransparency, kFrameColour);
    m_list = Add<DListBox>(m_page, ID_PROFILE_LIST, CRect(), 1);
    m_list->EnableShowEdit(1);
    m_list->SetEditImage(L"img_edit.png", 4);
    m_list->SetImage(L"icon/icon_circle.png", 2);
    m_list->SetTextColor(0xFFFFFFFF);
    m_list->SetTabStop(1);
    m_programs = Add<MText>(m_page, ID_PROFILE_PROGRAMS, CRect(), L"", 1);
    m_programs->SetFont(nullptr, 12, FontStyleRegular);
    m_programs->SetTextColor(0xFFB4C8CC);
    m_editPrograms = Add<CImageButton>(m_page, ID_PROFILE_PROGRAMS_EDIT, CRect(), L"", 1, 1);
    m_editPrograms->SetImage(L"imgbtn_programs.png", 4);
    m_editPrograms->SetTabStop(1);
    m_picture = Add<KeyboardCtrl>(m_page, ID_KEY_PICTURE, CRect(), 1);
    m_picture->SetKeyboardCtrlMode(KeyboardMode::Assignment);
    m_picture->EnableKBTips(true);
    m_picker = Add<KeyFuncControl>(m_page, ID_KEY_PICKER, CRect(), 1);
    m_picker->SetTextColor(0xFFFFFFFF);
    m_picker->SetImage(L"img_customkey.png", 4);
    m_picker->SetFont(nullptr, 10, FontStyleRegular);
    m_picker->InitItemInfo();
    // LoadKeys fills m_picture, so it runs only after the picture has been made.
    LoadKeys();
}

// Without a controller the picture is left as it was.
void KeyboardPage::LoadKeys() {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    const KeyPictureInfo& info = controller->KeyPicture();
    // The picture is cleared first, so calling LoadKeys again does not add the keys twice.
    m_picture->ClearItem();
    if (!info.m_image.empty()) m_picture->SetKeyboardImage(MRender::FromUtf8(info.m_image));
    m_picture->SetWidthAndHeight(info.m_width, info.m_height);
    for (const LayoutKey& key : controller->LayoutKeys()) {
        const auto at = info.m_keyRects.find(key.m_code);
        // A layout key with no rectangle in the picture info is still added, with a
        // default-constructed LayoutRect.
        const LayoutRect r = at == info.m_keyRects.end() ? LayoutRect{} : at->second;
        m_picture->AddKeyItem(MRender::FromUtf8(key.m_name).c_str(),
                              MRender::FromUtf8(key.m_description).c_str(), static_cast<uint32_t>(key.m_code),
                              CRect(r.m_left, r.m_top, r.m_right, r.m_bottom), L"");
    }
}

// Example for an area of (0, 0, 1400, 800) and a picture 310 high: the picture spans 14–324 and
// the lower part starts at 342. The column runs 10–471, with buttons at x 20, 60, 100, 140 and
// 180. The list spans 16–465 by 392–746, the programs line starts at 754, and the picker sits at
// (487, 448).
void KeyboardPage::Layout(CRect area) {
    // The picture across the top; below it the profile column at the left and the picker beside it.
    const int left = area.left + 10, right = area.right - 10;
    // The picture is at least 310 high, also when there is no controller.
    const int pictureHeight =
        std::max(m_window.Controller() ? m_window.Controller()->KeyPicture().m_height : 0, 310);
    const int pictureTop = area.top + 14;
    m_page.GetControl(ID_KEY_AREA_BACKGROUND)
        ->SetRect(CRect(left, area.top + 6, right, pictureTop + pictureHeight + 8));
    m_picture->SetRect(CRect(left, pictureTop, right, pictureTop + pictureHeight));
    const int lowerTop = pictureTop + pictureHeight + 18;
    // The column's right edge leaves room for the picker's width and a 16-pixel gap.
    const int columnRight = right - kPickerWidth - 16;
    m_page.GetControl(ID_PROFILE_BACKGROUND)->SetRect(CRect(left, lowerTop, columnRight, area.bottom - 10));
    int x = left + 10;
    for (const ProfileButton& b : kProfileButtons) {
        m_page.GetControl(b.id)->SetRect(
            CRect(x, lowerTop + 10, x + kButtonSize, lowerTop + 10 + kButtonSize));
        x += kButtonSize + 10;
    }
    // The programs line ends 16 pixels above the area's bottom, and the list ends kProgramsLineGap
    // above the line.
    const int linesTop = area.bottom - 16 - kProgramsLineHeight;
    m_list->SetRect(
        CRect(left + 6, lowerTop + 10 + kButtonSize + 10, columnRight - 6, linesTop - kProgramsLineGap));
    // The button at the column's right, level with the line; the text takes the rest and ends in "…".
    const int editLeft = columnRight - 10 - kButtonSize;
    m_editPrograms->SetRect(CRect(editLeft, linesTop, editLeft + kButtonSize, linesTop + kButtonSize));
    m_programs->SetRect(CRect(left + 12, linesTop, editLeft - 6, linesTop + kProgramsLineHeight));
    // The line is fitted again here because its width has just changed.
    FitProgramsLine();
    const int pickerLeft = right - kPickerWidth;
    // The picker is centred in the height below the picture, or placed at its top when that height
    // is less than kPickerHeight.
    const int pickerTop = lowerTop + std::max(0, (area.bottom - 10 - lowerTop - kPickerHeight) / 2);
    m_picker->SetRect(CRect(pickerLeft, pickerTop, pickerLeft + kPickerWidth, pickerTop + kPickerHeight));
}

// Re-labels every text that depends on the language, then Show repaints the list and the keys with
// the new texts.
void KeyboardPage::ApplyTexts() {
    for (const ProfileButton& b : kProfileButtons)
        m_page.GetControl(b.id)->SetTooltip(Text(b.tooltip).c_str());
    m_editPrograms->SetTooltip(Text(TXT_PROGRAMS_EDIT).c_str());
    m_picture->SetTitle(Text(TXT_KEYBOARD).c_str());
    for (const MediaItemText& media : kMediaItemTexts)
        m_picker->SetItemDesc(media.value, Text(media.text));
    if (KeyboardController* controller = m_window.Controller()) {
        controller->Profiles().ApplyLanguage();
        // Tips of macros, mouse buttons and shortcuts are written in the language.
        if (controller->Profiles().CurrentProfile() > 0)
            controller->Keys().ShowProfileKeys(controller->Profiles().CurrentProfile());
    }
    Show();
}

void KeyboardPage::Show() {
    // Profiles come first; ShowProfiles also refreshes the programs line of the current profile.
    ShowProfiles();
    ShowProfileKeys();
}

// Rebuilds the list from the service. Any open rename editor is closed first, the rows are
// refilled with the profile ids as their data, and the service's selection is restored.
void KeyboardPage::ShowProfiles() {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    const ProfileService& profiles = controller->Profiles();
    if (m_list->GetEditRow() >= 0) m_list->HideEdit(false);
    m_list->DeleteAllItems();
    for (const ProfileListItem& item : profiles.Items())
        m_list->AddString(MRender::FromUtf8(item.m_shownName).c_str(), item.m_id, 0);
    m_list->SetCurSel(profiles.SelectedIndex());
    // Rename is enabled only while a row is selected.
    m_rename->SetEnabled(profiles.SelectedIndex() >= 0 ? 1 : 0);
    m_list->UpdateControl(1, 0);
    ShowPrograms();
}

// The current profile's programs are joined with ", " in place of the first "%s"; for example
// {"a.exe", "b.exe"} gives "a.exe, b.exe". With no profile or no programs the other text is used
// and the tooltip is empty.
void KeyboardPage::ShowPrograms() {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    const ProfileService& profiles = controller->Profiles();
    const int profile = profiles.CurrentProfile();
    // Read from the database each time: the command line may have changed the list meanwhile.
    std::string names;
    for (const std::string& program :
         profile > 0 ? profiles.ProfilePrograms(profile) : std::vector<std::string>{})
        names += (names.empty() ? "" : ", ") + program;
    std::wstring line = Text(names.empty() ? TXT_PROGRAMS_LINE_NONE : TXT_PROGRAMS_LINE);
    if (const auto at = line.find(L"%s"); at != std::wstring::npos)
        line.replace(at, 2, MRender::FromUtf8(names));
    // The line is kept whole, so FitProgramsLine can cut it again after each Layout.
    m_programsLine = line;
    FitProgramsLine();
    m_programs->SetTooltip(names.empty() ? L"" : MRender::FromUtf8(names).c_str());
    // Editing needs a current profile (an id above 0), as EditPrograms checks too.
    m_editPrograms->SetEnabled(profile > 0 ? 1 : 0);
}

void KeyboardPage::FitProgramsLine() {
    // The label draws one line as it is: a list too long for the column ends in "…" (the whole list is
    // in the tooltip and the dialog).
    const int width = m_programs->GetRect().Width();
    const TextFont font = m_programs->GetGDIFont();
    std::wstring shown = m_programsLine;
    // With no width yet, as before the first Layout, the whole text is set.
    if (width > 0 && MRender::GetTextBounds(shown, font).cx > width) {
        // The longest start that fits with the "…", found in a few measurements: a list may be long.
        size_t fits = 0, tooLong = std::min<size_t>(shown.size(), 400);
        // The search keeps `fits` as a length taken to fit and `tooLong` as one taken not to,
        // halving the gap until the two are neighbours. It covers at most the first 400
        // characters, so it takes about nine measurements. Example: if 37 characters and the "…"
        // fit but 38 do not, the line becomes the first 37 characters and "…".
        while (tooLong - fits > 1) {
            const size_t middle = (fits + tooLong) / 2;
            if (MRender::GetTextBounds(shown.substr(0, middle) + L"…", font).cx <= width)
                fits = middle;
            else
                tooLong = middle;
        }
        shown = shown.substr(0, fits) + L"…";
    }
    m_programs->SetTitle(shown.c_str());
}

// Sets each key's check and tip from the service's marks. A key with no mark is unchecked, and a
// tip is given only for a mark whose tip title is not 0.
void KeyboardPage::ShowProfileKeys() {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    const KeyAssignmentService& keys = controller->Keys();
    // Each key is told its state once, so only the keys whose marks changed are repainted.
    m_picture->ResetTipKey();
    for (const KEY_INFO* key : m_picture->GetKeyItems()) {
        const auto mark = keys.Marks().find(static_cast<int>(key->key_value));
        m_picture->SetKeyCheck(key->key_value, mark != keys.Marks().end() ? 1 : 0);
        if (mark != keys.Marks().end() && mark->second.m_tipTitle != 0)
            m_picture->SetTipKey(key->key_value, Text(mark->second.m_tipTitle),
                                 MRender::FromUtf8(mark->second.m_tipText));
    }
    // When no key is selected (code 0 or less), -1 selects nothing; a code that is not on the
    // picture also gives -1 through KeyIndex.
    m_picture->SetSelectItem(keys.SelectedKey() > 0 ? KeyIndex(keys.SelectedKey()) : -1);
    const PickerItem& check = keys.PickerCheck();
    // The picker's checked item follows the three values of the service's PickerCheck.
    m_picker->SetItemCheckByItemData(check.m_value, check.m_value2, check.m_value3);
}

// The position of a key in the picture's item list, found by its code with a linear search; -1
// when no item has that code.
int KeyboardPage::KeyIndex(int keyCode) const {
    const std::vector<KEY_INFO*> items = m_picture->GetKeyItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (static_cast<int>(items[i]->key_value) == keyCode) return static_cast<int>(i);
    return -1;
}

// The page claims every id from ID_PROFILE_ADD to ID_KEY_PICKER inclusive, so the ids of its
// controls must lie in that range.
bool KeyboardPage::Owns(unsigned id) const {
    return id >= ID_PROFILE_ADD && id <= ID_KEY_PICKER;
}

// A message box is shown whenever the outcome carries a title or a text, also on success; the
// return value tells only whether the action succeeded.
bool KeyboardPage::Tell(const ServiceOutcome& outcome) {
    if (outcome.m_title != 0 || outcome.m_text != 0)
        m_window.AskMessageBox(outcome.m_title, outcome.m_text, MessageBoxStyle::Ok);
    return outcome.Ok();
}

// The list, the picture and the picker take every notice, returning 1 even for codes they ignore;
// the buttons act only on clicks. For the list, wparam is the row clicked and lparam the row whose
// edit ended.
long KeyboardPage::OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    switch (id) {
    case ID_PROFILE_LIST:
        if (code == NOTIFY_CLICK) SelectProfile(static_cast<int>(wparam));
        if (code == NOTIFY_EDIT_END) EndRename(static_cast<int>(lparam));
        // A right click on a row selects that row before the menu opens, so the menu acts on it; a
        // right click off the rows (a negative row) does nothing.
        if (code == NOTIFY_RCLICK && static_cast<int>(wparam) >= 0) {
            SelectProfile(static_cast<int>(wparam));
            m_window.RunPopupMenu(WM_APP_PROFILE_MENU, {{PROFILE_MENU_DELETE, TXT_DELETE_PROFILE},
                                                        {PROFILE_MENU_RENAME, TXT_RENAME_PROFILE},
                                                        {PROFILE_MENU_IMPORT, TXT_IMPORT},
                                                        {PROFILE_MENU_EXPORT, TXT_EXPORT}});
        }
        return 1;
    case ID_KEY_PICTURE:
        // A right click passes contextMenu as true, which lets ClickKey open the key menu.
        if (code == NOTIFY_CLICK || code == NOTIFY_RCLICK)
            ClickKey(static_cast<int>(m_picture->GetCurrentKeyValue()), code == NOTIFY_RCLICK);
        return 1;
    case ID_KEY_PICKER:
        if (code == NOTIFY_PRESS) PickerChosen();
        return 1;
    default:
        break;
    }
    if (code != NOTIFY_CLICK) return 0;
    switch (id) {
    case ID_PROFILE_ADD:
        AddProfile();
        return 1;
    case ID_PROFILE_DELETE:
        DeleteProfile();
        return 1;
    case ID_PROFILE_RENAME:
        StartRename();
        return 1;
    case ID_PROFILE_IMPORT:
        ImportProfile();
        return 1;
    case ID_PROFILE_EXPORT:
        ExportProfile();
        return 1;
    case ID_PROFILE_PROGRAMS_EDIT:
        EditPrograms();
        return 1;
    default:
        return 0;
    }
}

// Commands of the profile menu that OnMessage opens; any other command is ignored.
void KeyboardPage::OnProfileMenu(int command) {
    switch (command) {
    case PROFILE_MENU_DELETE:
        DeleteProfile();
        return;
    case PROFILE_MENU_RENAME:
        StartRename();
        return;
    case PROFILE_MENU_IMPORT:
        ImportProfile();
        return;
    case PROFILE_MENU_EXPORT:
        ExportProfile();
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Profiles

void KeyboardPage::AddProfile() {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    // Show runs whatever the outcome, so after a refused add the list still matches the service.
    Tell(controller->Profiles().AddProfile());
    Show();
}

void KeyboardPage::DeleteProfile() {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    ProfileService& profiles = controller->Profiles();
    const int index = profiles.SelectedIndex();
    // The last profile stays, and nothing is asked about it.
    if (profiles.Items().size() <= 1 || index < 0) return;
    // Only the first button's answer deletes; any other answer keeps the profile, and the question
    // defaults to no.
    if (m_window.AskMessageBox(TXT_DELETE_PROFILE_TITLE, TXT_DELETE_PROFILE_CONFIRM,
                               MessageBoxStyle::YesNoDefaultNo) != MESSAGE_BOX_FIRST)
        return;
    // Deletes by the list index that was read before the question was asked.
    Tell(profiles.DeleteProfile(index));
    Show();
}

void KeyboardPage::SelectProfile(int index) {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    // A click off the rows only disables rename; the service's selection stays as it was.
    if (index < 0) {
        m_rename->SetEnabled(0);
        return;
    }
    Tell(controller->Profiles().SelectProfile(index));
    Show();
}

// The list's editor opens. When it closes, NOTIFY_EDIT_END brings its row to EndRename.
void KeyboardPage::StartRename() {
    m_list->ShowEdit();
}

void KeyboardPage::EndRename(int row) {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    // The row's text is the name as typed in the editor.
    const std::string text = MRender::ToUtf8(m_list->GetItemText(row));
    const ServiceOutcome outcome = controller->Profiles().RenameProfile(row, text);
    // A refused name goes back to the stored one before the message is shown.
    ShowProfiles();
    Tell(outcome);
}

void KeyboardPage::ImportProfile() {
    const FileRequest request = ExchangeFileRequest(ExchangeFileKind::ImportProfile);
    // The chooser answers later through the callback. A nullopt path means no file was chosen, and
    // the controller is checked again inside the callback.
    m_window.ChooseFile(request, [this](std::optional<std::string> path) {
        KeyboardController* controller = m_window.Controller();
        if (!path || !controller) return;
        m_window.ShowFileOutcome(*path, controller->Profiles().ImportProfile(*path, &controller->Macros()));
        Show();
    });
}

void KeyboardPage::ExportProfile() {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    const ProfileService& profiles = controller->Profiles();
    const int index = profiles.SelectedIndex();
    if (index < 0) {
        m_window.AskMessageBox(TXT_EXPORT_PROFILE_TITLE, TXT_SELECT_PROFILE_FIRST, MessageBoxStyle::Ok);
        return;
    }
    FileRequest request = ExchangeFileRequest(ExchangeFileKind::ExportProfile);
    // The suggested file name is the shown name plus ".xml", for example "Work.xml".
    request.m_suggestedName = profiles.Items()[static_cast<size_t>(index)].m_shownName + ".xml";
    const int profileId = profiles.Items()[static_cast<size_t>(index)].m_id;
    m_window.ChooseFile(request, [this, profileId](std::optional<std::string> path) {
        KeyboardController* controller = m_window.Controller();
        if (!path || !controller) return;
        // The list may have changed while the chooser was open: export the profile that was asked for.
        const int at = controller->Profiles().IndexOf(profileId);
        // A profile deleted in the meantime gives a negative index, and then nothing is exported
        // or shown.
        if (at >= 0) m_window.ShowFileOutcome(*path, controller->Profiles().ExportProfile(at, *path));
    });
}

void KeyboardPage::EditPrograms() {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    const int profile = controller->Profiles().CurrentProfile();
    // Needs a current profile; with none the dialog is not opened.
    if (profile <= 0) return;
    (void)m_window.RunProgramListDialog(profile);
    // Shown either way: the dialog may have found the list changed by the command line.
    ShowPrograms();
}

// ---------------------------------------------------------------------------------------------
// Keys

void KeyboardPage::ClickKey(int keyCode, bool contextMenu) {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    KeyAssignmentService& keys = controller->Keys();
    const ServiceOutcome outcome = keys.ClickKey(keyCode);
    // The picture is repainted before any message box, so it already shows the service's new
    // state.
    ShowProfileKeys();
    // The key menu opens only after a successful click on a real key (code 1 or more).
    if (!Tell(outcome) || keyCode < 1) return;
    if (contextMenu)
        m_window.RunPopupMenu(WM_APP_KEY_MENU, {{KEY_MENU_DEFAULT, TXT_RESTORE_DEFAULT},
                                                {KEY_MENU_MACRO, TXT_MACRO_FUNCTION},
                                                {KEY_MENU_FUNCTION, TXT_SHORTCUT_FUNCTION},
                                                {KEY_MENU_DISABLE, TXT_DISABLE_KEY}});
}

// For macro and shortcut commands, the service must answer Done before the assignment dialog opens
// for its current key. Only a dialog that ended with OK is reported back to the service and
// repainted.
void KeyboardPage::OnKeyMenu(int command) {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    KeyAssignmentService& keys = controller->Keys();
    const ServiceOutcome outcome = keys.MenuCommand(command);
    ShowProfileKeys();
    const bool dialog = command == KEY_MENU_MACRO || command == KEY_MENU_FUNCTION;
    if (!Tell(outcome) || !dialog || outcome.m_kind != OutcomeKind::Done) return;
    const KeyFunction kind = command == KEY_MENU_MACRO ? KeyFunction::Macro : KeyFunction::Shortcut;
    if (m_window.RunCustomKeyDialog(keys.CurrentKey(), kind)) {
        keys.AssignmentDialogApplied();
        ShowProfileKeys();
    }
}

void KeyboardPage::PickerChosen() {
    KeyboardController* controller = m_window.Controller();
    if (!controller) return;
    int first = 0, value = 0, value2 = 0, value3 = 0;
    std::wstring text;
    std::optional<PickerItem> chosen;
    // When the picker has no current item, the service is passed nullopt.
    if (m_picker->GetCurItemData(first, value, value2, value3, text))
        chosen = PickerItem{value, value2, value3, MRender::ToUtf8(text)};
    // The service decides from the chosen item, and the keys are repainted before its message is
    // shown.
    const ServiceOutcome outcome = controller->Keys().PickerChoice(chosen);
    ShowProfileKeys();
    Tell(outcome);
}
