// The macro page's controls, their texts and layout, and the handlers that pass the user's
// actions to the macro editor and show its answer.
#include "ui/pages/MacroPage.h"
#include "ui/IPageHost.h"
#include "ui/UiParts.h"

#include "ui/WindowIds.h"

#include "app/KeyboardController.h"
#include "device/KeyUsageNames.h"
#include "device/KeyboardLayoutView.h"
#include "keys/MacroEditor.h"
#include "keys/NameRules.h"
#include "platform/LanguageText.h"
#include "platform/NumberText.h"
#include "platform/TextIds.h"
#include "store/ProfileDatabase.h"

#include "TavikUI/CArea.h"
#include "TavikUI/CImageButton.h"
#include "TavikUI/CRadioButton.h"
#include "TavikUI/CRecordList.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/DListBox.h"
#include "TavikUI/KeyTranslation.h"
#include "TavikUI/MButton.h"
#include "TavikUI/MComboBox.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MScroll.h"
#include "TavikUI/MText.h"
#include "TavikUI/Manager.h"
#include "TavikUI/Messages.h"
#include "TavikUI/PaintManager.h"

#include <cstdio>
#include <cstdlib>

using namespace TavikUI;

namespace {

// Text colour for the captions, buttons, fields and radio buttons; the column titles and the delay
// unit use kDim instead.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kDim = 0xFFB8C4CE;
// Height in pixels of one standard row (captions, buttons, fields, combo). Layout also steps by
// kRow + 10 between stacked rows.
constexpr int kRow = 32;
// The event list is sized to show this many rows. With kEventRowHeight that is 10 * 41 = 410
// pixels between eventsTop and eventsBottom in Layout.
constexpr int kEventRows = 10;
constexpr int kEventRowHeight = 41;

// Names past this many stand for the rest with an ellipsis, so the question keeps a size that fits.
constexpr int kMostKeysNamed = 12;

// The keys that play macro `macroId`, one line per profile: "Profile 1: A, F5".
std::wstring KeysPlaying(KeyboardController& controller, int macroId) {
    // Reads every profile and its layer-0 assignments straight from the database. The result
    // reflects what is stored, not any unsaved edits.
    ProfileDatabase& db = controller.Database();
    std::vector<ProfileRecord> profiles;
    db.LoadProfiles(profiles);
    std::wstring lines;
    // The count runs across all profiles, not per profile. `more` is set only when a further match
    // turns up after kMostKeysNamed names, so exactly 12 matching keys show no ellipsis.
    int named = 0;
    bool more = false;
    for (const ProfileRecord& profile : profiles) {
        std::vector<KeyAssignmentRecord> rows;
        // The window assigns keys on layer 0 only.
        db.LoadKeyAssignments(profile.m_profileId, 0, rows);
        std::wstring keys;
        for (const KeyAssignmentRecord& row : rows) {
            if (row.m_macroType != KeyFunction::Macro || row.m_macroValue != macroId) continue;
            // Checked before counting. The 13th match sets `more` and stops, and the outer loop
            // stops too.
            if (named == kMostKeysNamed) {
                more = true;
                break;
            }
            ++named;
            std::string name;
            // The layout's own name wins, and the last layout key with that code is the one kept.
            // Otherwise the usage name is used, then "#" and the code, so code 58 with no name
            // reads "#58".
            for (const LayoutKey& key : controller.LayoutKeys())
                if (key.m_code == row.m_keyCode) name = key.m_name;
            if (name.empty()) name = GetKeyName(row.m_keyCode);
            if (name.empty()) name = "#" + std::to_string(row.m_keyCode);
            keys += (keys.empty() ? L"" : L", ") + MRender::FromUtf8(name);
        }
        // A profile with no key playing the macro adds no line. Lines after the first are joined
        // with a newline.
        if (!keys.empty()) {
            if (!lines.empty()) lines += L"\n";
            lines += MRender::FromUtf8(DisplayName(NamedList::Profiles, profile.m_name)) + L": " + keys;
        }
        if (more) break;
    }
    // The ellipsis is appended to the end of the last line, after a space.
    if (more) lines += L" \u2026";
    return lines;
}

// The macro-editing controls: everything a recording or an empty list disables.
constexpr unsigned kEditingIds[] = {
    ID_INSERT_WHERE, ID_ENTRY_KEY,   ID_ENTRY_DELAY,  ID_KEY_FIELD,       ID_NUMBER_FIELD, ID_INSERT_EVENT,
    ID_DELETE_MACRO, ID_COPY_MACRO,  ID_EXPORT_MACRO, ID_RENAME_MACRO,    ID_PLAY_TIMES,   ID_DELAY_RECORDED,
    ID_DELAY_NONE,   ID_DELAY_FIXED, ID_FIXED_DELAY,  ID_START_RECORDING, ID_EVENT_UP,     ID_EVENT_DOWN,
    ID_EVENT_DELETE, ID_EVENT_LIST,  ID_SAVE_EVENTS};
// Controls that stay usable without a selected macro but not while recording.
constexpr unsigned kListIds[] = {ID_MACRO_LIST, ID_NEW_MACRO, ID_IMPORT_MACRO};

// Any id other than the "none" and "fixed" radios, including unrelated ids, maps to
// DELAY_RECORDED.
int DelayTypeOfRadio(unsigned id) {
    return id == ID_DELAY_NONE ? DELAY_NONE : id == ID_DELAY_FIXED ? DELAY_FIXED : DELAY_RECORDED;
}

} // namespace

// Keeps references only. The page panel, editor and host must outlive this object.
MacroPage::MacroPage(MPanel& page, MacroEditor& editor, IPageHost& host)
    : m_page(page), m_editor(editor), m_host(host) {}

// ---------------------------------------------------------------------------------------------
// Building

void MacroPage::Build() {
    // The frame behind all three columns. Layout places it with a 10-pixel side margin and 20
    // pixels short of the area's bottom.
    auto* ground = static_cast<CArea*>(
        m_page.AddChild(std::make_unique<CArea>(&m_page, ID_MACRO_BACKGROUND, CRect(), 1, 1), 0));
    ground->SetTransparent(kFrameTransparency, kFrameTransparency, kFrameColour);
    // The two lists sit on a darker well, so their rows read as one group.
    for (unsigned id : {ID_MACRO_LIST_GROUND, ID_EVENT_LIST_GROUND}) {
        auto* well =
            static_cast<CArea*>(m_page.AddChild(std::make_unique<CArea>(&m_page, id, CRect(), 1, 1), 0));
        // Both wells get the same translucent dark fill.
        well->SetTransparent(60, 60, 0x1A140C);
    }
    for (unsigned id : {ID_MACRO_LIST_LABEL, ID_EVENTS_LABEL, ID_INSERT_LABEL, ID_PLAY_TIMES_LABEL}) {
        auto* label = Add<MText>(m_page, id, CRect(), L"", 1);
        label->SetTextColor(kWhite);
        label->SetFont(nullptr, 14, FontStyleBold);
    }
    for (unsigned id : {ID_COLUMN_EVENT, ID_COLUMN_ACTION, ID_COLUMN_DELAY, ID_FIXED_DELAY_UNIT}) {
        auto* label = Add<MText>(m_page, id, CRect(), L"", 1);
        label->SetTextColor(kDim);
        // The three column titles take alignment 1. The millisecond unit beside the fixed-delay
        // field keeps the default.
        if (id != ID_FIXED_DELAY_UNIT) label->SetAlignment(1);
    }
    // Shown only while a recording takes keys from the window itself (see EnableEditing). It is
    // multi-line because its text sits in a 60-pixel box.
    m_note = Add<MText>(m_page, ID_RECORDING_NOTE, CRect(), L"", 0);
    m_note->SetTextColor(0xFFFFC857);
    m_note->EnableMultiLine(1);

    // In-place editing on this list is how a rename happens. The edit's end comes back as
    // NOTIFY_EDIT_END in OnNotify.
    m_list = Add<DListBox>(m_page, ID_MACRO_LIST, CRect(), 1);
    m_list->SetImage(L"icon//icon_circle.png", 2);
    m_list->SetEditImage(L"img_edit.png", 4);
    m_list->SetTextColor(kWhite);
    m_list->EnableShowEdit(1);
    m_list->SetTabStop(1);

    for (unsigned id :
         {ID_NEW_MACRO, ID_DELETE_MACRO, ID_COPY_MACRO, ID_RENAME_MACRO, ID_IMPORT_MACRO, ID_EXPORT_MACRO,
          ID_SAVE_EVENTS, ID_INSERT_EVENT, ID_START_RECORDING, ID_STOP_RECORDING}) {
        // All ten buttons share one image and style. Only the stop button differs in the fifth
        // argument.
        auto* button = Add<MButton>(m_page, id, CRect(), L"", id != ID_STOP_RECORDING, 1);
        button->SetImage(L"btn_apply.png", 4);
        button->SetTextColor(kWhite);
        button->SetTabStop(1);
    }
    // The loop keeps no pointers, so start and stop are fetched back by id. EnableEditing swaps
    // their visibility, and StartRecording focuses the stop button.
    m_start = static_cast<MButton*>(m_page.GetControl(ID_START_RECORDING));
    m_stop = static_cast<MButton*>(m_page.GetControl(ID_STOP_RECORDING));

    // The item height must stay equal to kEventRowHeight, since Layout sizes the list as
    // kEventRows rows of that height.
    m_events = Add<CRecordList>(m_page, ID_EVENT_LIST, CRect(), 1);
    m_events->SetFont(nullptr, 12, FontStyleBold);
    m_events->SetItemHeight(kEventRowHeight);
    m_events->SetTabStop(1);
    const struct {
        unsigned id;
        const wchar_t* image;
    } eventButtons[] = {{ID_EVENT_UP, L"btn_record_up.png"},
                        {ID_EVENT_DOWN, L"btn_record_down.png"},
                        {ID_EVENT_DELETE, L"btn_record_del.png"}};
    for (const auto& b : eventButtons) {
        auto* button = Add<CImageButton>(m_page, b.id, CRect(), L"", 1, 1);
        button->SetImage(b.image, 4);
        button->SetTabStop(1);
    }

    // These starting texts are replaced by the editor's values when Reload runs ShowSettings at
    // the end of Build.
    m_playTimes = Add<MEdit>(m_page, ID_PLAY_TIMES, CRect(), L"1", 1, 1);
    m_fixedDelay = Add<MEdit>(m_page, ID_FIXED_DELAY, CRect(), L"10", 1, 0);
    m_numberField = Add<MEdit>(m_page, ID_NUMBER_FIELD, CRect(), L"", 0, 1);
    m_keyField = Add<MEdit>(m_page, ID_KEY_FIELD, CRect(), L"", 1, 1);
    for (MEdit* edit : {m_playTimes, m_fixedDelay, m_numberField, m_keyField}) {
        edit->SetImage(L"img_edit.png", 4);
        edit->SetTextColor(kWhite);
        edit->SetTabStop(1);
    }
    // The key field is left out: it shows a key name from the editor, not a typed number.
    for (MEdit* edit : {m_playTimes, m_fixedDelay, m_numberField}) {
        edit->SetNumberOnly(1);
        edit->SetLimitText(5);
    }
    // Room for a count above 99, so the editor clamps it to 99 instead of the field cutting it to two digits.
    m_playTimes->SetLimitText(3);

    // The order here matters. ShowSettings checks radio i when the editor's delay type equals i +
    // 1, and Layout stacks them top to bottom in this order.
    const unsigned delayIds[] = {ID_DELAY_RECORDED, ID_DELAY_NONE, ID_DELAY_FIXED};
    for (int i = 0; i < 3; ++i) {
        m_delayRadios[i] = Add<CRadioButton>(m_page, delayIds[i], CRect(), L"", 1, 1);
        m_delayRadios[i]->SetGroupName(L"DELAY_TIME");
    }
    m_entryKey = Add<CRadioButton>(m_page, ID_ENTRY_KEY, CRect(), L"", 1, 1);
    m_entryDelay = Add<CRadioButton>(m_page, ID_ENTRY_DELAY, CRect(), L"", 1, 1);
    for (CRadioButton* radio : {m_entryKey, m_entryDelay})
        radio->SetGroupName(L"MACRO_EVENT");
    for (CRadioButton* radio :
         {m_delayRadios[0], m_delayRadios[1], m_delayRadios[2], m_entryKey, m_entryDelay}) {
        radio->SetImage(L"btn_radiobox.png", 8);
        radio->SetTextColor(kWhite);
        radio->SetTabStop(1);
    }
    // Item 0 means insert after the selected event and item 1 means before. Insert reads selection
    // 1 as "before", and ApplyTexts names the items in that order.
    m_where = Add<MComboBox>(m_page, ID_INSERT_WHERE, CRect(), 1, 1);
    m_where->SetImage(L"img_combobox.png", 4);
    m_where->SetTextColor(kWhite);
    m_where->SetTabStop(1);
    m_where->AddItem(L"", 0);
    m_where->AddItem(L"", 1);
    // Starts as "after" with key entry chosen. ShowEntryKind later keeps the key and number
    // fields' visibility in step with the two radios.
    m_where->SetCurSel(0);
    m_entryKey->SetCheck(1);
    // Fills the macro list, settings, events and enabled states from the editor. Build must
    // therefore run after the editor holds its data.
    Reload();
}

void MacroPage::Layout(CRect area) {
    // Ids with no control are skipped, so Layout is harmless before Build or for a missing
    // control.
    auto place = [this](unsigned id, CRect rect) {
        if (MControl* c = m_page.GetControl(id)) c->SetRect(rect);
    };
    const int top = area.top + 20;
    // Three columns on one panel: the macros, the events, the macro's settings and recording. The panel
    // keeps the keyboard and lighting pages' 10-pixel side margins, its content 20 pixels inside it.
    const int margin = 10;
    // With area.left = 0: listLeft = 30, eventsLeft = 330, and the settings column starts
    // eventsWidth + 40 pixels after eventsLeft.
    const int listLeft = area.left + margin + 20;
    const int eventsLeft = listLeft + 300;
    constexpr int kGroundBorder = 4; // a list's ground frames it by this much on each side
    // The record list's last column edge plus 20 pixels, plus room for its vertical scrollbar.
    const int eventsWidth = CRecordList::kDelayRight + 20 + MPanel::kScrollThickness;
    const int rightLeft = eventsLeft + eventsWidth + 40;
    // At most 300 pixels wide; it shrinks when the area is too narrow to keep 30 pixels on the
    // right.
    const int rightWidth = std::min(300, area.right - margin - 20 - rightLeft);
    place(ID_MACRO_BACKGROUND, CRect(area.left + margin, top, area.right - margin, area.bottom - 20));

    // Macro list and its buttons.
    const int listWidth = 260;
    place(ID_MACRO_LIST_LABEL, CRect(listLeft, top + 16, listLeft + listWidth, top + 16 + kRow));
    // 13 rows of kRow below top + 60, so listBottom = top + 476.
    const int listBottom = top + 60 + 13 * kRow;
    // The ground's frame lines up with the caption and the buttons; the list sits inside its border.
    place(ID_MACRO_LIST_GROUND, CRect(listLeft, top + 56, listLeft + listWidth, listBottom + 4));
    place(ID_MACRO_LIST,
          CRect(listLeft + kGroundBorder, top + 60, listLeft + listWidth - kGroundBorder, listBottom));
    // Three buttons with two 10-pixel gaps across the 260-pixel list: (260 - 20) / 3 = 80 pixels
    // each.
    const int buttonWidth = (listWidth - 2 * 10) / 3;
    const unsigned rows[2][3] = {{ID_NEW_MACRO, ID_DELETE_MACRO, ID_COPY_MACRO},
                                 {ID_RENAME_MACRO, ID_IMPORT_MACRO, ID_EXPORT_MACRO}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            // Row 0 starts 16 pixels under the list and row 1 another kRow + 10 = 42 pixels below
            // it.
            const int x = listLeft + c * (buttonWidth + 10), y = listBottom + 16 + r * (kRow + 10);
            place(rows[r][c], CRect(x, y, x + buttonWidth, y + kRow));
        }

    // Event list with its column titles and buttons.
    place(ID_EVENTS_LABEL, CRect(eventsLeft, top + 16, eventsLeft + eventsWidth, top + 16 + kRow));
    const int columnsTop = top + 52;
    // As with the macro list, the ground's frame takes the caption's edges and the rows and their
    // column titles sit inside its border.
    const int rowsLeft = eventsLeft + kGroundBorder;
    // The titles use CRecordList's own cell offsets from the rows' left edge, so they stand over
    // the matching cells. The delay title is widened by 10 pixels on each side.
    place(ID_COLUMN_EVENT, CRect(rowsLeft + CRecordList::kTextLeft, columnsTop,
                                 rowsLeft + CRecordList::kTextRight, columnsTop + 24));
    place(ID_COLUMN_ACTION, CRect(rowsLeft + CRecordList::kTypeLeft, columnsTop,
                                  rowsLeft + CRecordList::kTypeRight, columnsTop + 24));
    place(ID_COLUMN_DELAY, CRect(rowsLeft + CRecordList::kDelayLeft - 10, columnsTop,
                                 rowsLeft + CRecordList::kDelayRight + 10, columnsTop + 24));
    const int eventsTop = columnsTop + 28;
    // eventsBottom = top + 52 + 28 + 410 = top + 490.
    const int eventsBottom = eventsTop + kEventRows * kEventRowHeight;
    place(ID_EVENT_LIST, CRect(rowsLeft, eventsTop, eventsLeft + eventsWidth - kGroundBorder, eventsBottom));
    // The ground reaches 4 pixels above the column titles and below the last row, framing both.
    place(ID_EVENT_LIST_GROUND,
          CRect(eventsLeft, columnsTop - 4, eventsLeft + eventsWidth, eventsBottom + 4));
    int x = eventsLeft;
    // Up, down and delete as 30-pixel squares, 40 pixels apart.
    for (unsigned id : {ID_EVENT_UP, ID_EVENT_DOWN, ID_EVENT_DELETE}) {
        place(id, CRect(x, eventsBottom + 16, x + 30, eventsBottom + 46));
        x += 40;
    }
    // Right-aligned with the event list and 120 pixels wide. Its top is one pixel above the small
    // buttons'.
    place(ID_SAVE_EVENTS, CRect(eventsLeft + eventsWidth - 120, eventsBottom + 15, eventsLeft + eventsWidth,
                                eventsBottom + 15 + kRow));

    // Play count, pauses, recording.
    int y = top + 16;
    // The label leaves 90 pixels at the right for the 80-pixel play-count field.
    place(ID_PLAY_TIMES_LABEL, CRect(rightLeft, y, rightLeft + rightWidth - 90, y + kRow));
    place(ID_PLAY_TIMES, CRect(rightLeft + rightWidth - 80, y, rightLeft + rightWidth, y + kRow));
    y += 48;
    // Each delay radio is 28 pixels tall on a 34-pixel step. The fixed-delay field follows,
    // indented 28 pixels under the last radio.
    for (int i = 0; i < 3; ++i) {
        place(m_delayRadios[i]->GetControlID(), CRect(rightLeft, y, rightLeft + rightWidth, y + 28));
        y += 34;
    }
    place(ID_FIXED_DELAY, CRect(rightLeft + 28, y, rightLeft + 128, y + kRow));
    place(ID_FIXED_DELAY_UNIT, CRect(rightLeft + 138, y, rightLeft + 200, y + kRow));
    y += 52;
    // Start and stop share one rectangle; EnableEditing shows exactly one of them.
    place(ID_START_RECORDING, CRect(rightLeft, y, rightLeft + rightWidth, y + 36));
    place(ID_STOP_RECORDING, CRect(rightLeft, y, rightLeft + rightWidth, y + 36));
    y += 44;
    place(ID_RECORDING_NOTE, CRect(rightLeft, y, rightLeft + rightWidth, y + 60));

    // Insertion into the event list, at the bottom of the column.
    y = eventsBottom + 15 - (kRow + 10) * 3 - 36;
    place(ID_INSERT_LABEL, CRect(rightLeft, y, rightLeft + rightWidth, y + kRow));
    y += 36;
    place(ID_INSERT_WHERE, CRect(rightLeft, y, rightLeft + rightWidth, y + kRow));
    y += kRow + 10;
    place(ID_ENTRY_KEY, CRect(rightLeft, y, rightLeft + rightWidth / 2 - 5, y + kRow));
    place(ID_ENTRY_DELAY, CRect(rightLeft + rightWidth / 2 + 5, y, rightLeft + rightWidth, y + kRow));
    y += kRow + 10;
    // The key and number fields share one rectangle; ShowEntryKind shows one of them.
    place(ID_KEY_FIELD, CRect(rightLeft, y, rightLeft + rightWidth - 130, y + kRow));
    place(ID_NUMBER_FIELD, CRect(rightLeft, y, rightLeft + rightWidth - 130, y + kRow));
    place(ID_INSERT_EVENT, CRect(rightLeft + rightWidth - 120, y, rightLeft + rightWidth, y + kRow));
}

void MacroPage::ApplyTexts() {
    const struct {
        unsigned id;
        int text;
    } captions[] = {{ID_MACRO_LIST_LABEL, TXT_MACRO_LIST},
                    {ID_EVENTS_LABEL, TXT_MACRO_EVENTS},
                    {ID_INSERT_LABEL, TXT_INSERT_EVENT},
                    {ID_PLAY_TIMES_LABEL, TXT_PLAY_COUNT},
                    {ID_COLUMN_EVENT, TXT_COLUMN_EVENT},
                    {ID_COLUMN_ACTION, TXT_COLUMN_ACTION},
                    {ID_COLUMN_DELAY, TXT_COLUMN_DELAY},
                    {ID_FIXED_DELAY_UNIT, TXT_MILLISECONDS},
                    {ID_RECORDING_NOTE, TXT_RECORDING_WINDOW_KEYS},
                    {ID_NEW_MACRO, TXT_NEW},
                    {ID_DELETE_MACRO, TXT_DELETE},
                    {ID_COPY_MACRO, TXT_COPY},
                    {ID_IMPORT_MACRO, TXT_IMPORT},
                    {ID_EXPORT_MACRO, TXT_EXPORT},
                    {ID_RENAME_MACRO, TXT_RENAME},
                    {ID_SAVE_EVENTS, TXT_SAVE},
                    {ID_INSERT_EVENT, TXT_INSERT},
                    {ID_START_RECORDING, TXT_START_RECORDING},
                    {ID_STOP_RECORDING, TXT_STOP_RECORDING},
                    {ID_DELAY_RECORDED, TXT_RECORD_DELAYS},
                    {ID_DELAY_NONE, TXT_NO_DELAYS},
                    {ID_DELAY_FIXED, TXT_FIXED_DELAY},
                    {ID_ENTRY_KEY, TXT_KEYBOARD},
                    {ID_ENTRY_DELAY, TXT_EVENT_DELAY}};
    // Controls that are not MControlFont, and ids with no control, are skipped silently.
    for (const auto& c : captions)
        if (auto* control = dynamic_cast<MControlFont*>(m_page.GetControl(c.id)))
            control->SetTitle(Text(c.text).c_str());
    // Item order must match Build and Insert: 0 is "after", 1 is "before".
    m_where->SetItemText(0, Text(TXT_INSERT_AFTER));
    m_where->SetItemText(1, Text(TXT_INSERT_BEFORE));
    // The editor is told first, so the shown names read back next are in the new language.
    m_editor.ApplyLanguage();
    const auto& items = m_editor.Items();
    // Bounded by both counts, so a list and editor that differ in length renames only the common
    // rows.
    for (int i = 0; i < static_cast<int>(items.size()) && i < m_list->GetItemCount(); ++i)
        m_list->ModifyItemString(i, MRender::FromUtf8(items[i].m_shownName).c_str());
}

// ---------------------------------------------------------------------------------------------
// Showing the editor's state

void MacroPage::Reload() {
    // Order matters: the list and settings first, then the events, then enabling, which reads the
    // editor's mode and delay type.
    FillList();
    ShowSettings();
    LoadEvents();
    EnableEditing();
}

void MacroPage::FillList() {
    m_list->DeleteAllItems();
    for (const MacroListItem& item : m_editor.Items())
        m_list->AddString(MRender::FromUtf8(item.m_shownName).c_str(), item.m_id, -1);
    // The list's selection follows the editor's selected index, not any earlier click.
    m_list->SetCurSel(m_editor.SelectedIndex());
}

void MacroPage::ShowSettings() {
    m_playTimes->SetTitle(MRender::FromUtf8(m_editor.PlayTimesField()).c_str());
    const int type = m_editor.DelayType();
    // Exactly one radio is checked for a type from 1 to 3; any other value unchecks all three.
    for (int i = 0; i < 3; ++i)
        m_delayRadios[i]->SetCheck(type == i + 1 ? 1 : 0);
    m_fixedDelay->SetTitle(MRender::FromUtf8(m_editor.DelayTimeField()).c_str());
}

void MacroPage::LoadEvents() {
    m_events->DeleteAllItems();
    // Rebuilds every row from the editor. ShowRecordedEvents and the move/delete buttons avoid
    // this for long lists.
    for (const MacroEventRecord& event : m_editor.Events())
        m_events->AddString(MRender::FromUtf8(event.m_description), event.m_type, event.m_value,
                            event.m_delayTime);
    // A shown macro starts at its first event; a recording keeps the newest in view.
    if (m_editor.Mode() != RecordingMode::Recording) m_events->GetScrollVertical()->SetPos(0);
    m_events->SetCurSel(m_editor.SelectedEvent());
    m_events->UpdateControl(1, 0);
}

void MacroPage::EnableEditing() {
    const bool recording = m_editor.Mode() == RecordingMode::Recording;
    // Editing needs the editor's consent and no recording. The list, new and import controls only
    // need no recording.
    const bool editing = m_editor.EditingEnabled() && !recording;
    for (unsigned id : kEditingIds)
        if (MControl* c = m_page.GetControl(id)) c->SetEnabled(editing ? 1 : 0);
    for (unsigned id : kListIds)
        if (MControl* c = m_page.GetControl(id)) c->SetEnabled(recording ? 0 : 1);
    // The fixed-delay field is usable only while editing with the fixed delay type chosen,
    // overriding the enable given by the loop above.
    m_fixedDelay->SetEnabled(editing && m_editor.DelayType() == DELAY_FIXED ? 1 : 0);
    m_start->SetVisible(recording ? 0 : 1);
    m_stop->SetVisible(recording ? 1 : 0);
    m_note->SetVisible(recording && m_editor.RecordsWindowKeys() ? 1 : 0);
    // One repaint of the page after all the state changes.
    m_page.UpdateControl(1, 0);
}

void MacroPage::ShowSelected() {
    ShowSettings();
    LoadEvents();
    EnableEditing();
}

void MacroPage::ShowRecordedEvents() {
    // Recording only appends and sets the pause of the event before the new ones: only those are
    // fetched and shown, so each recorded key costs the same however long the macro grows.
    const auto shown = static_cast<size_t>(m_events->GetItemCount());
    const MacroEventTail tail = m_editor.EventsAfter(shown);
    // The editor holds fewer events than are shown, so the rows no longer match. A full reload
    // puts them back in step.
    if (tail.m_total < shown) {
        LoadEvents();
        return;
    }
    if (tail.m_added.empty()) return;
    // With 5 rows shown and a tail of total 7, row 4's pause is updated first, then the two new
    // events are appended.
    if (shown > 0) m_events->UpdateDelayTime(tail.m_lastShownDelay);
    for (const MacroEventRecord& event : tail.m_added)
        m_events->AddString(MRender::FromUtf8(event.m_description), event.m_type, event.m_value,
                            event.m_delayTime);
}

// Every action's outcome goes to the host to show.
void MacroPage::Run(const ServiceOutcome& outcome) {
    m_host.ShowOutcome(outcome);
}

void MacroPage::AfterEventEdit(const ServiceOutcome& outcome) {
    // A failed save put the stored list back into the editor: show that one.
    if (outcome.m_kind == OutcomeKind::Failed) LoadEvents();
    Run(outcome);
}

// ---------------------------------------------------------------------------------------------
// Handlers

bool MacroPage::OnNotify(unsigned id, unsigned code, unsigned wparam, long lparam) {
    // The first switch takes the notifications other than plain clicks of buttons. Ids it does not
    // claim fall through to the click switch below.
    switch (id) {
    case ID_MACRO_LIST:
        if (code == NOTIFY_CLICK) {
            const int index = static_cast<int>(wparam);
            // Clicking the already selected macro reshows it only when editing is disabled.
            // Otherwise it does nothing, so unsaved event edits are not reloaded away.
            if (index != m_editor.SelectedIndex() || !m_editor.EditingEnabled()) {
                m_editor.SelectIndex(index);
                ShowSelected();
            }
            return true;
        }
        if (code == NOTIFY_RCLICK) {
            // The menu's choice comes back through OnMenuCommand.
            if (m_editor.CanPaste()) m_host.RunPopupMenu(kMacroMenuMessage, {{MENU_PASTE_MACRO, TXT_PASTE}});
            return true;
        }
        if (code == NOTIFY_EDIT_END) {
            const int row = static_cast<int>(lparam);
            // Only the selected macro's rename is applied. Other rows' in-place edits are dropped.
            if (row != m_editor.SelectedIndex()) return true;
            const ServiceOutcome outcome = m_editor.EndMacroRename(MRender::ToUtf8(m_list->GetItemText(row)));
            // The row shows the editor's name afterwards, which may differ from what was typed if
            // the rename was changed or refused.
            m_list->ModifyItemString(row, MRender::FromUtf8(m_editor.Items()[row].m_shownName).c_str());
            Run(outcome);
            return true;
        }
        return false;
    case ID_EVENT_LIST:
        // A press or right click keeps the editor's selected event equal to the list's.
        if (code == NOTIFY_PRESS || code == NOTIFY_RCLICK) {
            m_editor.SelectEvent(m_events->GetCurSel());
            return true;
        }
        if (code == NOTIFY_EDIT_END) {
            const int row = static_cast<int>(lparam);
            const std::vector<RecordItem*> rows = m_events->GetRecordItems();
            // A row index outside the list is ignored.
            if (row < 0 || row >= static_cast<int>(rows.size())) return true;
            const ServiceOutcome outcome = m_editor.SetEventDelay(row, rows[row]->delay);
            // The editor keeps the pause within its bounds; show what was stored.
            const int stored = m_editor.EventDelay(row);
            if (stored != rows[row]->delay) {
                rows[row]->delay = stored;
                m_events->UpdateControl(1, 0);
            }
            AfterEventEdit(outcome);
            return true;
        }
        return false;
    case ID_KEY_FIELD:
        // While the field is being edited, window keys go to the editor as a captured key (see
        // OnWindowKey), so the field starts empty.
        if (code == NOTIFY_EDIT_BEGIN) {
            m_editor.StartKeyCapture();
            m_keyField->SetTitle(L"");
            m_keyField->GetEditor().SetText(L"");
            return true;
        }
        if (code == NOTIFY_EDIT_END) {
            // The field's title shows the editor's name for the captured key.
            m_editor.StopKeyCapture();
            m_keyField->SetTitle(MRender::FromUtf8(m_editor.KeyField()).c_str());
            return true;
        }
        return false;
    // Either field saves both settings once its editing ends.
    case ID_PLAY_TIMES:
    case ID_FIXED_DELAY:
        if (code == NOTIFY_EDIT_END) {
            SaveSettings();
            return true;
        }
        return false;
    default:
        break;
    }
    // Everything below reacts only to clicks.
    if (code != NOTIFY_CLICK) return false;
    switch (id) {
    case ID_NEW_MACRO:
        // A new macro changes the list, the selection and the events, so the whole page is
        // reloaded.
        Run(m_editor.NewMacro());
        Reload();
        return true;
    case ID_DELETE_MACRO:
        DeleteAfterAsking();
        return true;
    case ID_COPY_MACRO:
        // Only the list is refreshed; the selected macro and its events stay as shown.
        Run(m_editor.CopyMacro());
        FillList();
        return true;
    case ID_RENAME_MACRO:
        // Renaming opens the in-place edit on the focused list. The result arrives as
        // ID_MACRO_LIST's NOTIFY_EDIT_END.
        if (m_list->GetCurSel() >= 0) {
            m_page.GetManager()->SetFocusControl(m_list);
            m_list->ShowEdit();
        }
        return true;
    case ID_IMPORT_MACRO:
        Import();
        return true;
    case ID_EXPORT_MACRO:
        Export();
        return true;
    case ID_DELAY_RECORDED:
    case ID_DELAY_NONE:
    case ID_DELAY_FIXED:
        // The fixed-delay field is enabled at once from the clicked radio; SaveSettings then
        // stores and reshows the clamped values.
        m_editor.SetDelayType(DelayTypeOfRadio(id));
        m_fixedDelay->SetEnabled(id == ID_DELAY_FIXED ? 1 : 0);
        SaveSettings();
        return true;
    case ID_ENTRY_KEY:
    case ID_ENTRY_DELAY:
        ShowEntryKind(id == ID_ENTRY_KEY);
        return true;
    case ID_INSERT_EVENT:
        Insert();
        return true;
    case ID_START_RECORDING:
        StartRecording();
        return true;
    case ID_STOP_RECORDING:
        StopRecording();
        return true;
    case ID_EVENT_UP:
    case ID_EVENT_DOWN:
    case ID_EVENT_DELETE: {
        // The list's row becomes the editor's selected event before the editor moves or deletes
        // it.
        m_editor.SelectEvent(m_events->GetCurSel());
        const ServiceOutcome outcome = id == ID_EVENT_UP     ? m_editor.MoveEventUp()
                                       : id == ID_EVENT_DOWN ? m_editor.MoveEventDown()
                                                             : m_editor.DeleteEvent();
        // An ignored request, such as moving the first event up, changes nothing on screen.
        if (outcome.m_kind == OutcomeKind::Ignored) return true;
        // The row as it was before the change. For a move of row 3 up the editor selects 2, so
        // rows 3 and 2 are swapped in the list.
        const int selected = m_events->GetCurSel();
        if (outcome.Ok()) {
            // The same change on the shown rows: reloading 10 000 rows for one swap would be slow.
            if (id == ID_EVENT_DELETE)
                m_events->DeleteItem(selected);
            else
                m_events->SwapItem(selected, m_editor.SelectedEvent());
            m_events->SetCurSel(m_editor.SelectedEvent());
            m_events->UpdateControl(1, 0);
        }
        AfterEventEdit(outcome);
        return true;
    }
    case ID_SAVE_EVENTS:
        AfterEventEdit(m_editor.SaveEventList());
        return true;
    default:
        return false;
    }
}

void MacroPage::DeleteAfterAsking() {
    const int index = m_editor.SelectedIndex();
    const int id = m_editor.SelectedMacroId();
    // Nothing is asked without a selected macro with a positive id.
    if (index < 0 || id <= 0) return;
    // The deletion takes the macro's events and every key that plays it with it, and cannot be undone.
    std::wstring question = Text(TXT_DELETE_MACRO_CONFIRM);
    // Only the first "%s" in the translated text is replaced with the macro's name.
    if (const auto at = question.find(L"%s"); at != std::wstring::npos)
        question.replace(at, 2, MRender::FromUtf8(m_editor.Items()[index].m_shownName));
    // Without a controller the question just leaves out the list of keys.
    if (KeyboardController* controller = m_host.Controller()) {
        const std::wstring keys = KeysPlaying(*controller, id);
        if (!keys.empty()) question += L"\n" + Text(TXT_DELETE_MACRO_KEYS) + L"\n" + keys;
    }
    // Only the first button goes on; the default answer is no.
    if (m_host.AskTextQuestion(TXT_DELETE_MACRO_TITLE, question, MessageBoxStyle::YesNoDefaultNo) !=
        MESSAGE_BOX_FIRST)
        return;
    Run(m_editor.DeleteSelectedMacro());
    // Deletion changes the list and the selection, so everything is reloaded.
    Reload();
}

void MacroPage::OnMenuCommand(unsigned command) {
    // The paste item is the only command this page's popup offers.
    if (command != MENU_PASTE_MACRO) return;
    Run(m_editor.PasteMacro());
    FillList();
}

// Sets both radios itself and shows only the field that matches the entry kind.
void MacroPage::ShowEntryKind(bool key) {
    m_entryKey->SetCheck(key ? 1 : 0);
    m_entryDelay->SetCheck(key ? 0 : 1);
    m_keyField->SetVisible(key ? 1 : 0);
    m_numberField->SetVisible(key ? 0 : 1);
}

void MacroPage::SaveSettings() {
    // Both fields go to the editor on every save, so editing one also stores what the other holds.
    m_editor.SetPlayTimesField(MRender::ToUtf8(m_playTimes->GetEditText()));
    m_editor.SetDelayTimeField(MRender::ToUtf8(m_fixedDelay->GetEditText()));
    Run(m_editor.SaveMacroSettings());
    ShowSettings(); // the clamped values
}

void MacroPage::Insert() {
    // Insertion is relative to the list's selected row, so the editor's selection is synced first.
    m_editor.SelectEvent(m_events->GetCurSel());
    const bool before = m_where->GetCurSel() == 1;
    // Stays Ignored only if neither branch runs, which cannot happen here. The key branch inserts
    // the captured key events; the delay branch parses the number field.
    ServiceOutcome outcome = ServiceOutcome::Ignored();
    if (m_entryKey->GetCheck())
        outcome = m_editor.InsertKeyEvents(before);
    else
        outcome =
            m_editor.InsertDelay(before, ParseDecimalInt(MRender::ToUtf8(m_numberField->GetEditText())));
    if (outcome.Ok()) {
        // Reloading resets the scroll for a shown macro (see LoadEvents), so the position is saved
        // and put back.
        const int scroll = m_events->GetScrollVertical()->GetPos();
        LoadEvents();
        m_events->GetScrollVertical()->SetPos(scroll);
    }
    AfterEventEdit(outcome);
}

void MacroPage::StartRecording() {
    // The typed play count and fixed delay reach the editor first, so the recording uses them.
    m_editor.SetPlayTimesField(MRender::ToUtf8(m_playTimes->GetEditText()));
    m_editor.SetDelayTimeField(MRender::ToUtf8(m_fixedDelay->GetEditText()));
    // If the editor refuses to start, the page stays in its editing state.
    if (!m_editor.StartRecording().Ok()) return;
    // No row is selected while events are appended.
    m_events->SetCurSel(-1);
    EnableEditing();
    // Page switching stays locked until StopRecording unlocks it.
    m_host.LockPageSwitching(true);
    // The window's keys reach the page only while it has the focus; keep it off the fields.
    if (PaintManager* pm = m_page.GetManager()) pm->SetFocusControl(m_stop);
}

void MacroPage::StopRecording() {
    const ServiceOutcome outcome = m_editor.StopRecording();
    // The rows recorded since the last key are shown before the controls are re-enabled.
    ShowRecordedEvents();
    EnableEditing();
    m_host.LockPageSwitching(false);
    AfterEventEdit(outcome);
}

void MacroPage::Import() {
    // The callback may run after this returns, so it reads the editor's state at that time.
    m_host.ChooseFile(ExchangeFileRequest(ExchangeFileKind::ImportMacro),
                      [this](std::optional<std::string> path) {
                          // An empty optional means the choice was cancelled.
                          if (!path) return; // cancelled
                          const ServiceOutcome outcome = m_editor.ImportMacro(*path);
                          m_host.ShowFileOutcome(*path, outcome);
                          // On failure the list is left as it was.
                          if (!outcome.Ok()) return;
                          FillList();
                          EnableEditing();
                      });
}

void MacroPage::Export() {
    // Export asks for a selection first instead of opening the file chooser.
    if (m_editor.SelectedMacroId() <= 0) {
        m_host.AskMessageBox(TXT_EXPORT_MACRO_TITLE, TXT_SELECT_MACRO_FIRST, MessageBoxStyle::Ok);
        return;
    }
    FileRequest request = ExchangeFileRequest(ExchangeFileKind::ExportMacro);
    // The suggested file name is the macro's stored name with ".xml" appended.
    request.m_suggestedName = m_editor.Items()[m_editor.SelectedIndex()].m_storedName + ".xml";
    // The macro id is captured, not the index, since the list may change before the answer comes.
    const int id = m_editor.SelectedMacroId();
    m_host.ChooseFile(request, [this, id](std::optional<std::string> path) {
        if (!path) return;
        // The answer comes later: export the macro that was asked for, even if another is selected now.
        const int index = m_editor.IndexOf(id);
        if (index < 0) return;
        if (index != m_editor.SelectedIndex()) {
            m_editor.SelectIndex(index);
            m_list->SetCurSel(index);
            ShowSelected();
        }
        const ServiceOutcome outcome = m_editor.ExportSelectedMacro(*path);
        m_host.ShowFileOutcome(*path, outcome);
    });
}

bool MacroPage::OnWindowKey(unsigned msg, unsigned wparam, long lparam) {
    // Window keys are taken while capturing one key or while a recording takes keys from the
    // window; otherwise only Delete on the list is handled.
    const RecordingMode mode = m_editor.Mode();
    const bool capture = mode == RecordingMode::SingleKeyCapture;
    const bool recording = mode == RecordingMode::Recording && m_editor.RecordsWindowKeys();
    if (!capture && !recording) {
        // Delete on the focused list (not while a name is edited in place) is the delete button.
        if (msg != WM_KEYDOWN || wparam != VK_DELETE || !m_page.IsVisible() || !m_list->IsEnabled() ||
            !m_list->IsFocusControl() || m_list->GetEditRow() >= 0)
            return false;
        DeleteAfterAsking();
        return true;
    }
    // A character message during capture or recording is swallowed.
    if (msg == WM_CHAR) return true; // the key was taken: its character must not reach a field
    const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    // Messages other than key down or up go on to normal handling.
    if (!down && msg != WM_KEYUP && msg != WM_SYSKEYUP) return false;
    (void)wparam;
    WindowKeyEvent event;
    event.usage = UsageOfScanCode(GetKeyScanCode(lparam), IsExtendedKey(lparam));
    event.released = !down;
    // Bit 30 of a key message's lParam is set when the key was already down, so a held key's
    // auto-repeats are marked as repeats.
    event.repeat = down && (static_cast<uint32_t>(lparam) & (1u << 30)) != 0;
    // A key with no usage is swallowed without reaching the editor.
    if (event.usage == 0) return true;
    (void)m_editor.OnWindowKey(event);
    // During capture the field's text and title both show the key's name. A recording appends rows
    // instead.
    if (capture) {
        const std::wstring name = MRender::FromUtf8(m_editor.KeyField());
        m_keyField->GetEditor().SetText(name);
        m_keyField->SetTitle(name.c_str());
    } else {
        ShowRecordedEvents();
    }
    return true;
}

void MacroPage::OnAutomation(const std::string& command) {
    // The command is a verb and an optional argument after the first space; with no space the
    // argument is empty.
    const auto space = command.find(' ');
    const std::string verb = command.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : command.substr(space + 1);
    // Any id is treated as a button click; a non-number argument gives id 0.
    if (verb == "click") {
        (void)OnNotify(static_cast<unsigned>(std::atoi(arg.c_str())), NOTIFY_CLICK, 0, 0);
    } else if (verb == "select") {
        // The list row is set before the simulated click, as a real click would leave it.
        const int index = std::atoi(arg.c_str());
        m_list->SetCurSel(index);
        (void)OnNotify(ID_MACRO_LIST, NOTIFY_CLICK, static_cast<unsigned>(index), 0);
    } else if (verb == "event") {
        m_events->SetCurSel(std::atoi(arg.c_str()));
        m_editor.SelectEvent(m_events->GetCurSel());
    } else if (verb == "type") {
        // Letters and digits as the window system delivers their keys, press and release.
        for (char c : arg) {
            // Lower-case letters, digits and nothing else map to keyboard usages: 'a' is 4, so 'c'
            // is 6; '1' is 30; '0' is 39. Other characters are skipped.
            int usage = c >= 'a' && c <= 'z'   ? 4 + (c - 'a')
                        : c >= '1' && c <= '9' ? 30 + (c - '1')
                        : c == '0'             ? 39
                                               : 0;
            if (!usage) continue;
            const KeyStroke key = TranslateKey(c, usage);
            // Each character is posted as a key down then a key up to the window, so it goes
            // through OnWindowKey like real typing.
            for (bool down : {true, false})
                Manager::PostMessage(m_page.GetManager()->GetHwnd(), down ? WM_KEYDOWN : WM_KEYUP, key.vk,
                                     MakeKeyLParam(key.scan, key.extended, down, false));
        }
    } else if (verb == "state") {
        // Writes one summary line and then one line per event row to the file named by the
        // argument; the file is overwritten.
        FILE* f = std::fopen(arg.c_str(), "w");
        if (!f) return;
        std::fprintf(f, "mode=%d windowkeys=%d macros=%zu selected=%d events=%d note=%d\n",
                     static_cast<int>(m_editor.Mode()), m_editor.RecordsWindowKeys() ? 1 : 0,
                     m_editor.Items().size(), m_editor.SelectedMacroId(), m_events->GetItemCount(),
                     m_note->IsVisible());
        for (const RecordItem* row : m_events->GetRecordItems())
            std::fprintf(f, "%s %d %d %d\n", MRender::ToUtf8(row->text).c_str(), row->type, row->value,
                         row->delay);
        std::fclose(f);
    }
}
