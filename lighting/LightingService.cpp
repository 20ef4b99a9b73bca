// The lighting page without a window: effects and their parameters, per-key colours, music settings.
#include "lighting/LightingService.h"

#include <algorithm>
#include <cstdlib>

#include "device/KeyboardLayout.h"
#include "store/ProfileDatabase.h"
#include "store/SQLiteAutoTransaction.h"

namespace {

constexpr int kMaxChannel = 255;
constexpr int kColourMask = 0xFFFFFF;
// The highest button index of a colour set: 7 with eight buttons per set.
constexpr int kLastColourIndex = kColourSetSize - 1;

// Which field and nibble each option row writes. Every row has a nibble of its own, so no row
// overwrites another's choice.
enum class OptionField { Speed, Direction, ColourIndex };
// The field a row writes and the bit shift of its 4-bit choice within that field.
struct OptionSlot {
    OptionField m_field;
    int m_shift;
};
// Row i uses slot i. For example, row 2 keeps its choice in bits 4-7 of m_direction and row 5 in
// bits 4-7 of m_speed.
constexpr std::array<OptionSlot, kOptionRows> kOptionSlots{{
    {OptionField::Speed, 0},
    {OptionField::Direction, 0},
    {OptionField::Direction, 4},
    {OptionField::ColourIndex, 0},
    {OptionField::ColourIndex, 4},
    {OptionField::Speed, 4},
}};

// Returns a reference into `record`. ColourIndex leaves the switch and reaches the final return,
// as would any value outside the three cases.
int& OptionTarget(LightModeRecord& record, OptionField field) {
    switch (field) {
    case OptionField::Speed:
        return record.m_speed;
    case OptionField::Direction:
        return record.m_direction;
    case OptionField::ColourIndex:
        break;
    }
    return record.m_colorIndex;
}

// Works on a copy because OptionTarget needs a non-const record. With m_direction 0x31, row 2
// gives (0x31 >> 4) & 0xF = 3.
int OptionValue(const LightModeRecord& record, int row) {
    LightModeRecord copy = record;
    const OptionSlot slot = kOptionSlots[row];
    return (OptionTarget(copy, slot.m_field) >> slot.m_shift) & 0xF;
}

// Clears the row's nibble, then writes the low 4 bits of `value`. With m_speed 0x25, row 5 and
// value 3: (0x25 & ~0xF0) | 0x30 = 0x35. A value of 17 is stored as 1. `row` must be 0-5, which
// every caller checks or loops within.
void SetOptionValue(LightModeRecord& record, int row, int value) {
    const OptionSlot slot = kOptionSlots[row];
    int& field = OptionTarget(record, slot.m_field);
    field = (field & ~(0xF << slot.m_shift)) | ((value & 0xF) << slot.m_shift);
}

// Index i is colour set i, as used by OnColourSetButton and m_colourSetVisible.
constexpr std::array<int, 3> kColourSetBits{kLightColourSet1, kLightColourSet2, kLightColourSet3};

// Splits a COLORREF 0x00BBGGRR into {red, green, blue}. For example, 0x00FF8040 gives {0x40, 0x80,
// 0xFF}.
std::array<int, 3> Channels(int colour) {
    return {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
}

// The reverse of Channels. It expects each channel to be 0-255, which the callers clamp first; a
// larger value would spill into the next channel.
int ColourOf(const std::array<int, 3>& rgb) {
    return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}

// Replaces the shared set with one row per key item, in one transaction: a failure keeps the old set.
bool WriteKeyColours(ProfileDatabase& db, const std::vector<KeyLightRecord>& rows) {
    SQLiteAutoTransaction transaction(&db);
    // Every row of the custom light id goes first. A save that writes fewer rows than given counts
    // as failure and rolls the delete back too.
    if (!db.DeleteKeyLights(ProfileDatabase::kCustomLightId) ||
        db.SaveKeyLights(rows) != static_cast<int>(rows.size())) {
        transaction.Rollback();
        return false;
    }
    // A failed commit is reported as false as well.
    return transaction.End();
}

} // namespace

// Fills everything but m_picture; LightingLayoutCapture::Layout sets that afterwards.
LightingLayout LightingLayout::From(const KeyboardDef& def, int brightnessMax, int speedMax,
                                    std::vector<LightKeyItem> keys) {
    LightingLayout layout;
    layout.m_effects = def.m_lightModes;
    layout.m_defaultMode = def.m_defaultLightMode;
    layout.m_defaultBrightness = def.m_defaultBrightness;
    layout.m_defaultSpeed = def.m_defaultSpeed;
    layout.m_brightnessMax = brightnessMax;
    layout.m_speedMax = speedMax;
    layout.m_keys = std::move(keys);
    return layout;
}

LightingService::LightingService(ProfileDatabase& database, ILightingJobs& jobs)
    : m_db(database), m_jobs(jobs) {}

void LightingService::SetLayout(LightingLayout layout) {
    m_layout = std::move(layout);
    // Negative maxima become 0. Every std::clamp(value, 0, max) below needs max >= 0, since a
    // clamp whose upper bound is below its lower bound is undefined.
    m_layout.m_brightnessMax = std::max(m_layout.m_brightnessMax, 0);
    m_layout.m_speedMax = std::max(m_layout.m_speedMax, 0);
    m_page.m_brightnessMax = m_layout.m_brightnessMax;
    m_page.m_speedMax = m_layout.m_speedMax;
}

// ---- Page ------------------------------------------------------------------------------------

bool LightingService::InitialiseEffects() {
    // A profile that already has any effect rows keeps them as they are, even if they differ from
    // the layout's list.
    if (m_db.CountLightModes(m_profile) >= 1) return true;
    if (m_layout.m_effects.empty()) return false;
    // All rows or none: a partly created set would never be completed, as only an empty set is.
    SQLiteAutoTransaction transaction(&m_db);
    for (const LightModeRecord& entry : m_layout.m_effects) {
        // Every new row starts from the layout's default brightness and speed, multicolour on and
        // red.
        LightModeRecord record;
        record.m_profile = m_profile;
        record.m_name = entry.m_name;
        record.m_mode = entry.m_mode;
        record.m_brightness = m_layout.m_defaultBrightness;
        record.m_speed = m_layout.m_defaultSpeed;
        record.m_colorful = 1;
        record.m_colorValue = LightColours::kRed;
        record.m_configFunc = entry.m_configFunc;
        // Any insert result of 0 or below counts as failure and undoes the rows already added.
        if (m_db.InsertLightMode(record) <= 0) {
            transaction.Rollback();
            return false;
        }
    }
    // Marking the layout's default effect as selected belongs to the same transaction, so a fresh
    // profile never ends up with rows but no selection.
    if (!m_db.SelectLightMode(m_profile, m_layout.m_defaultMode)) {
        transaction.Rollback();
        return false;
    }
    return transaction.End();
}

ServiceOutcome LightingService::LoadLightPage() {
    // The list and the selection are reset first, so each early return leaves an empty list with
    // nothing selected.
    m_page.m_effects.clear();
    m_page.m_selected = -1;
    if (m_profile <= 0) return ServiceOutcome::Ignored(kLightNoEffect);
    if (!InitialiseEffects()) return ServiceOutcome::Failed(m_db.Problem());
    std::vector<LightModeRecord> records;
    // The load's result is not checked; an empty result ends with kLightNoEffect below.
    m_db.LoadLightModes(m_profile, records);
    const bool wireless = IsWireless(m_connectionMode);
    for (const LightModeRecord& record : records) {
        // On a wireless connection, music effects are left out of the list but stay in the
        // database.
        if (wireless && (record.m_configFunc & kLightMusic)) continue;
        // The stored name is text holding a language text id; atoi turns text that is not a number
        // into 0.
        m_page.m_effects.push_back({record.m_mode, std::atoi(record.m_name.c_str()), record.m_configFunc});
    }
    if (m_page.m_effects.empty()) return ServiceOutcome::Ignored(kLightNoEffect);
    // Selecting an effect clears the mark of every other profile, so a profile shown again may have
    // none (or one the list leaves out): it then shows the layout's default effect, else the first.
    auto find = [this](int mode) {
        return std::find_if(m_page.m_effects.begin(), m_page.m_effects.end(),
                            [mode](const LightEffectEntry& e) { return e.m_mode == mode; });
    };
    auto it = find(m_db.GetSelectedLightMode(m_profile));
    if (it == m_page.m_effects.end()) it = find(m_layout.m_defaultMode);
    if (it == m_page.m_effects.end()) it = m_page.m_effects.begin();
    m_page.m_selected = static_cast<int>(it - m_page.m_effects.begin());
    // ShowEffect also marks the chosen mode as selected in the database, so the fallback becomes
    // the stored selection.
    return ShowEffect();
}

ServiceOutcome LightingService::ShowEffect() {
    // A drag still waiting belongs to the effect shown until now.
    if (m_drag) (void)OnDragEnd();
    if (m_page.m_selected < 0 || m_page.m_selected >= static_cast<int>(m_page.m_effects.size()))
        return ServiceOutcome::Ignored(kLightNoEffect);
    const int mode = m_page.m_effects[m_page.m_selected].m_mode;
    LightModeRecord record;
    // When the record is missing, the page keeps its previous m_currentMode and m_configFunc.
    if (!m_db.LoadLightMode(m_profile, mode, record)) return ServiceOutcome::Ignored(kLightNoEffect);
    m_page.m_currentMode = mode;
    m_page.m_configFunc = record.m_configFunc;
    // At this point the page already holds the new mode, even if marking it selected fails.
    if (!m_db.SelectLightMode(m_profile, mode)) return ServiceOutcome::Failed(m_db.Problem());
    return ShowRecord(record);
}

// A current mode of 0 means no effect has been shown yet, and it is never looked up.
bool LightingService::CurrentRecord(LightModeRecord& record) const {
    return m_page.m_currentMode != 0 && m_db.LoadLightMode(m_profile, m_page.m_currentMode, record);
}

ServiceOutcome LightingService::LoadCurrent(LightModeRecord& record) const {
    return CurrentRecord(record) ? ServiceOutcome::Done() : ServiceOutcome::Ignored(kLightNoEffect);
}

// The order matters. ShowEditors sets the editors. The custom view then overrides the preview mode
// and shows the RGB editors. A screen effect finally forces the still preview.
ServiceOutcome LightingService::ShowRecord(const LightModeRecord& record) {
    m_page.m_preview = LightPreview{};
    m_page.m_preview.m_mode = kPreviewEffect;
    ShowEditors(record);
    if (record.m_configFunc & kLightCustomKeys)
        ShowCustomView(record);
    else
        m_page.m_customVisible = false;
    const bool music = (record.m_configFunc & kLightMusic) != 0;
    m_page.m_musicPanelVisible = music;
    m_music.SetMusicEffectShown(music);
    m_page.m_preview.m_screenEffect = (record.m_configFunc & kLightScreen) != 0;
    if (m_page.m_preview.m_screenEffect) m_page.m_preview.m_mode = kPreviewStill;
    return ServiceOutcome::Done();
}

void LightingService::ShowEditors(const LightModeRecord& record) {
    const int bits = record.m_configFunc;
    // Each bit test is stored as a bool. A hidden slider shows 0, and the preview speed changes
    // only while the speed slider is shown.
    m_page.m_brightnessVisible = bits & kLightBrightness;
    m_page.m_brightness =
        m_page.m_brightnessVisible ? std::clamp(record.m_brightness, 0, m_layout.m_brightnessMax) : 0;
    m_page.m_speedVisible = bits & kLightSpeed;
    m_page.m_speed = m_page.m_speedVisible ? std::clamp(record.m_speed, 0, m_layout.m_speedMax) : 0;
    if (m_page.m_speedVisible) m_page.m_preview.m_speed = m_page.m_speed;
    m_page.m_horizontalVisible = bits & kLightDirectionHorizontal;
    // Direction 1 checks left and 2 checks top. A hidden pair shows its first button checked. With
    // direction 2 and both pairs shown, right and top are checked.
    m_page.m_leftChecked = !m_page.m_horizontalVisible || record.m_direction == 1;
    m_page.m_verticalVisible = bits & kLightDirectionVertical;
    m_page.m_topChecked = !m_page.m_verticalVisible || record.m_direction == 2;
    // The custom effect shows the RGB editors even without kLightRgbEditors.
    m_page.m_rgbVisible = bits & (kLightRgbEditors | kLightCustomKeys);
    ShowColour(record.m_colorValue & kColourMask);
    m_page.m_colourButtonVisible = bits & kLightColourButton;
    m_page.m_multicolour = record.m_colorful == 1;
    m_page.m_preview.m_colorful = record.m_colorful == 1;
    m_page.m_preview.m_colour = record.m_colorValue & kColourMask;
    for (size_t i = 0; i < kColourSetBits.size(); ++i)
        m_page.m_colourSetVisible[i] = bits & kColourSetBits[i];
    m_page.m_colourIndex = record.m_colorIndex;
    m_page.m_optionsVisible = bits & kLightOptionGroups;
    for (int row = 0; row < kOptionRows; ++row) {
        const int value = OptionValue(record, row);
        // -1 when the options are hidden or the stored nibble is 7-15, a value that no button
        // matches.
        m_page.m_optionChoice[row] = m_page.m_optionsVisible && value < kOptionChoices ? value : -1;
    }
}

void LightingService::ShowColour(int colour) {
    m_page.m_buttonColour = colour;
    m_page.m_rgb = Channels(colour);
}

void LightingService::ShowCustomView(const LightModeRecord& record) {
    m_page.m_preview.m_mode = kPreviewCustom;
    m_page.m_customVisible = true;
    m_page.m_customLabel = kTextPaintKeys;
    m_page.m_rgbVisible = true;
    m_page.m_keyColours.clear();
    // Every key of the picture starts black (0). Stored colours apply only to keys on the picture,
    // and stored codes the picture lacks are dropped.
    for (const LightKeyItem& key : m_layout.m_keys)
        m_page.m_keyColours[key.m_code] = 0;
    for (const auto& [code, colour] : StoredKeyColours())
        if (m_page.m_keyColours.count(code)) m_page.m_keyColours[code] = colour;
    m_page.m_paintColour = record.m_colorValue & kColourMask;
}

// ---- Effect selection and parameters ----------------------------------------------------------

ServiceOutcome LightingService::OnEffectListSelection(int index) {
    if (index < 0 || index >= static_cast<int>(m_page.m_effects.size()))
        return ServiceOutcome::Ignored(kLightNotOffered);
    m_page.m_selected = index;
    if (ServiceOutcome result = ShowEffect(); !result.Ok()) return result;
    const int bits = m_page.m_configFunc;
    // A music effect without custom keys takes over the music controls and shows the still
    // preview. It uploads nothing here, and neither does a screen effect. Any other effect queues
    // an upload behind the wait dialog.
    if (!(bits & kLightCustomKeys) && (bits & kLightMusic)) {
        m_music.TakeControls();
        m_page.m_preview.m_mode = kPreviewStill;
        return ServiceOutcome::Done();
    }
    if (!(bits & kLightCustomKeys) && (bits & kLightScreen)) return ServiceOutcome::Done();
    m_jobs.QueueLightingUpload();
    m_jobs.ShowWaitDialog();
    return ServiceOutcome::Done();
}

ServiceOutcome LightingService::SelectEffectMode(int mode) {
    // Only modes in the shown list can be chosen, so a music effect hidden on a wireless
    // connection is refused.
    for (size_t i = 0; i < m_page.m_effects.size(); ++i)
        if (m_page.m_effects[i].m_mode == mode) return OnEffectListSelection(static_cast<int>(i));
    return ServiceOutcome::Ignored(kLightNotOffered);
}

ServiceOutcome LightingService::StoreAndUpload(const LightModeRecord& record, bool withWaitDialog) {
    // The database is written first. A failed write queues no upload, and the page values the
    // caller already set stay shown.
    if (!m_db.UpdateLightMode(m_profile, record.m_mode, record))
        return ServiceOutcome::Failed(m_db.Problem());
    // An upload that has not started yet reads the record when it runs and so carries this change.
    if (m_jobs.LightingUploadWaiting()) return ServiceOutcome::Done();
    m_jobs.QueueLightingUpload();
    if (withWaitDialog) m_jobs.ShowWaitDialog();
    return ServiceOutcome::Done();
}

ServiceOutcome LightingService::OnBrightness(int value) {
    return StoreBrightness(value, true);
}

ServiceOutcome LightingService::StoreBrightness(int value, bool withWaitDialog) {
    LightModeRecord record;
    if (!Offers(kLightBrightness)) return ServiceOutcome::Ignored(kLightNotOffered);
    if (ServiceOutcome result = LoadCurrent(record); !result.Ok()) return result;
    // The value is clamped to the layout's range: with a maximum of 4, a value of 9 stores 4.
    record.m_brightness = std::clamp(value, 0, m_layout.m_brightnessMax);
    m_page.m_brightness = record.m_brightness;
    return StoreAndUpload(record, withWaitDialog);
}

ServiceOutcome LightingService::OnSpeed(int value) {
    return StoreSpeed(value, true);
}

ServiceOutcome LightingService::StoreSpeed(int value, bool withWaitDialog) {
    LightModeRecord record;
    if (!Offers(kLightSpeed)) return ServiceOutcome::Ignored(kLightNotOffered);
    if (ServiceOutcome result = LoadCurrent(record); !result.Ok()) return result;
    // The preview follows the stored speed, as it does while dragging.
    record.m_speed = std::clamp(value, 0, m_layout.m_speedMax);
    m_page.m_speed = record.m_speed;
    m_page.m_preview.m_speed = record.m_speed;
    return StoreAndUpload(record, withWaitDialog);
}

// ---- Drags ------------------------------------------------------------------------------------

bool LightingService::DragOffered(LightDrag control) const {
    // The colour drags (every control other than brightness and speed) need the RGB editors shown
    // and an effect loaded.
    switch (control) {
    case LightDrag::Brightness:
        return Offers(kLightBrightness);
    case LightDrag::Speed:
        return Offers(kLightSpeed);
    default:
        return m_page.m_rgbVisible && m_page.m_currentMode != 0;
    }
}

void LightingService::ShowDragValue(LightDrag control, int value) {
    switch (control) {
    // Brightness and speed return at once and leave every colour as it is.
    case LightDrag::Brightness:
        m_page.m_brightness = std::clamp(value, 0, m_layout.m_brightnessMax);
        return;
    case LightDrag::Speed:
        m_page.m_speed = std::clamp(value, 0, m_layout.m_speedMax);
        m_page.m_preview.m_speed = m_page.m_speed;
        return;
    case LightDrag::Wheel:
        ShowColour(value & kColourMask);
        break;
    default: {
        std::array<int, 3> rgb = m_page.m_rgb;
        // m_rgb is indexed by the control's offset from LightDrag::Red, so Red changes the red
        // channel.
        rgb[static_cast<int>(control) - static_cast<int>(LightDrag::Red)] = std::clamp(value, 0, kMaxChannel);
        ShowColour(ColourOf(rgb));
        break;
    }
    }
    // On the custom effect the dragged colour becomes the paint colour. Otherwise it goes to the
    // preview, which stops showing multicolour when the effect has the colour button.
    if (Offers(kLightCustomKeys)) {
        m_page.m_paintColour = m_page.m_buttonColour;
    } else {
        m_page.m_preview.m_colour = m_page.m_buttonColour;
        if (Offers(kLightColourButton)) m_page.m_preview.m_colorful = false;
    }
}

ServiceOutcome LightingService::OnDragMove(LightDrag control, int value, Clock::time_point now) {
    if (!DragOffered(control)) return ServiceOutcome::Ignored(kLightNotOffered);
    // Another control's value still waiting goes out first, so no move is lost.
    if (m_drag && m_drag->m_control != control)
        if (ServiceOutcome result = StoreDrag(); !result.Ok()) return result;
    // The page shows every move, but only the latest value waits in m_drag.
    ShowDragValue(control, value);
    m_drag = PendingDrag{control, value};
    // The first store waits an interval too: a short drag, or a click on the track, stores once, at its end.
    if (!m_lastDragStore) m_lastDragStore = now;
    // The first move starts the timer and returns, unless the interval is zero. A later move
    // stores only once a full kDragStoreInterval has passed since the last store, then restarts
    // the timer from that move.
    if (now - *m_lastDragStore < kDragStoreInterval) return ServiceOutcome::Done();
    m_lastDragStore = now;
    return StoreDrag();
}

ServiceOutcome LightingService::OnDragEnd() {
    // Resetting the timer makes the next drag wait a full interval before its first store.
    m_lastDragStore.reset();
    return m_drag ? StoreDrag() : ServiceOutcome::Done();
}

ServiceOutcome LightingService::StoreDrag() {
    const PendingDrag drag = *m_drag;
    // m_drag is cleared before storing, so a failed store drops the value instead of retrying it.
    m_drag.reset();
    switch (drag.m_control) {
    case LightDrag::Brightness:
        // Drag stores upload without the wait dialog, so it does not pop up during a drag.
        return StoreBrightness(drag.m_value, false);
    case LightDrag::Speed:
        return StoreSpeed(drag.m_value, false);
    default:
        // The page already shows the moved colour; storing it turns a checked multicolour box off.
        return SetEffectColour(m_page.m_buttonColour);
    }
}

ServiceOutcome LightingService::OnDirection(LightDirection direction) {
    const bool horizontal = direction == LightDirection::Left || direction == LightDirection::Right;
    const bool vertical = !horizontal;
    // A button is refused unless its own pair is offered, so Top on an effect that has only the
    // horizontal pair is ignored.
    if ((!horizontal || !Offers(kLightDirectionHorizontal)) &&
        (!vertical || !Offers(kLightDirectionVertical)))
        return ServiceOutcome::Ignored(kLightNotOffered);
    LightModeRecord record;
    if (ServiceOutcome result = LoadCurrent(record); !result.Ok()) return result;
    // The pairs read the value the other way round: left is 1, top is 2.
    if (horizontal)
        record.m_direction = direction == LightDirection::Left ? 1 : 2;
    else
        record.m_direction = direction == LightDirection::Top ? 2 : 1;
    // Both pairs read the same m_direction, so each button refreshes both check marks.
    m_page.m_leftChecked = !m_page.m_horizontalVisible || record.m_direction == 1;
    m_page.m_topChecked = !m_page.m_verticalVisible || record.m_direction == 2;
    return StoreAndUpload(record, true);
}

ServiceOutcome LightingService::OnColourSetButton(int set, int index) {
    // `set` must be 0-2 and `index` 0-7, and that set must be offered by the effect.
    if (set < 0 || set >= static_cast<int>(kColourSetBits.size()) || index < 0 || index > kLastColourIndex ||
        !Offers(kColourSetBits[set]))
        return ServiceOutcome::Ignored(kLightNotOffered);
    LightModeRecord record;
    if (ServiceOutcome result = LoadCurrent(record); !result.Ok()) return result;
    record.m_colorIndex = index;
    m_page.m_colourIndex = index;
    return StoreAndUpload(record, true);
}

ServiceOutcome LightingService::OnOptionChoice(int row, int choice) {
    if (row < 0 || row >= kOptionRows || choice < 0 || choice >= kOptionChoices ||
        !Offers(kLightOptionGroups))
        return ServiceOutcome::Ignored(kLightNotOffered);
    LightModeRecord record;
    if (ServiceOutcome result = LoadCurrent(record); !result.Ok()) return result;
    // Only the row's nibble changes; the other rows sharing the field keep their choices. It
    // uploads without the wait dialog.
    SetOptionValue(record, row, choice);
    m_page.m_optionChoice[row] = choice;
    return StoreAndUpload(record, false);
}

ServiceOutcome LightingService::OnCustomSlot(int index) {
    if (index < 0 || index >= kCustomSlotCount) return ServiceOutcome::Ignored(kLightNotOffered);
    // The slot is kept on the page even when the effect is not the custom one, and no wait dialog
    // is shown.
    m_page.m_customSlot = index;
    // Only the custom effect's upload carries the slot, so only then does the keyboard need it again.
    if (!Offers(kLightCustomKeys) || m_jobs.LightingUploadWaiting()) return ServiceOutcome::Done();
    m_jobs.QueueLightingUpload();
    return ServiceOutcome::Done();
}

// ---- Colours ----------------------------------------------------------------------------------

ServiceOutcome LightingService::SetEffectColour(int colour) {
    // Any one of the three colour bits is enough.
    if (!Offers(kLightRgbEditors | kLightColourButton | kLightCustomKeys))
        return ServiceOutcome::Ignored(kLightNotOffered);
    LightModeRecord record;
    if (ServiceOutcome result = LoadCurrent(record); !result.Ok()) return result;
    return StoreColour(record, colour & kColourMask);
}

// Shows and stores `colour`; the custom effect only paints with it, any other effect is uploaded.
// A colour chosen while multicolour is on turns multicolour off in the same store.
ServiceOutcome LightingService::StoreColour(LightModeRecord& record, int colour) {
    ShowColour(colour);
    record.m_colorValue = colour;
    // On the custom effect the colour is only stored as the paint colour; no upload is queued.
    if (record.m_configFunc & kLightCustomKeys) {
        m_page.m_paintColour = colour;
        return m_db.UpdateLightMode(m_profile, record.m_mode, record)
                   ? ServiceOutcome::Done()
                   : ServiceOutcome::Failed(m_db.Problem());
    }
    if (record.m_configFunc & kLightColourButton) {
        record.m_colorful = 0;
        m_page.m_multicolour = false;
    }
    m_page.m_preview.m_colorful = record.m_colorful == 1;
    m_page.m_preview.m_colour = colour;
    return StoreAndUpload(record, false);
}

ServiceOutcome LightingService::OnColourWheel(int colour) {
    // A wheel colour is refused while the RGB editors are hidden, even when the effect has the
    // colour button.
    if (!m_page.m_rgbVisible) return ServiceOutcome::Ignored(kLightNotOffered);
    return SetEffectColour(colour);
}

ServiceOutcome LightingService::OnPreset(int index) {
    // Index 0-8; presets 0 and 8 are both black.
    if (!m_page.m_rgbVisible || index < 0 || index >= kPresetCount)
        return ServiceOutcome::Ignored(kLightNotOffered);
    return SetEffectColour(LightColours::kPresets[index]);
}

// Channel 0 is red, 1 green and 2 blue. From {255, 0, 0}, channel 2 with 300 clamps to 255 and
// stores 0xFF00FF.
ServiceOutcome LightingService::OnRgbChannel(int channel, int value) {
    if (channel < 0 || channel > 2 || !m_page.m_rgbVisible) return ServiceOutcome::Ignored(kLightNotOffered);
    std::array<int, 3> rgb = m_page.m_rgb;
    rgb[channel] = std::clamp(value, 0, kMaxChannel);
    return SetEffectColour(ColourOf(rgb));
}

ServiceOutcome LightingService::OnMulticolour(bool checked, bool byUserClick) {
    if (!Offers(kLightColourButton)) return ServiceOutcome::Ignored(kLightNotOffered);
    LightModeRecord record;
    if (ServiceOutcome result = LoadCurrent(record); !result.Ok()) return result;
    record.m_colorful = checked ? 1 : 0;
    // Only a click that unchecks the box resets the colour to red; an uncheck made by the program
    // keeps the stored colour.
    if (!checked && byUserClick) record.m_colorValue = LightColours::kRed;
    const int colour = record.m_colorValue & kColourMask;
    ShowColour(colour);
    m_page.m_multicolour = checked;
    if (record.m_configFunc & kLightCustomKeys) {
        m_page.m_paintColour = colour;
    } else {
        m_page.m_preview.m_colorful = checked;
        m_page.m_preview.m_colour = colour;
    }
    return StoreAndUpload(record, false);
}

// ---- Several parameters at once ---------------------------------------------------------------

std::string LightingService::CheckChange(const LightSettingsChange& change) const {
    // Each pair is a requested field and the bits that offer it. The first field the effect lacks
    // is returned by name, in this order, then option rows as option1 to option6. An empty result
    // means every field is offered.
    const std::pair<bool, int> needs[] = {
        {change.m_brightness.has_value(), kLightBrightness},
        {change.m_speed.has_value(), kLightSpeed},
        {change.m_direction.has_value(), kLightDirectionHorizontal | kLightDirectionVertical},
        {change.m_colour.has_value(), kLightRgbEditors | kLightColourButton | kLightCustomKeys},
        {change.m_colorful.has_value(), kLightColourButton},
        {change.m_colourIndex.has_value(), kLightColourSet1 | kLightColourSet2 | kLightColourSet3},
    };
    const char* names[] = {"brightness", "speed", "direction", "color", "colorful", "colorindex"};
    for (size_t i = 0; i < std::size(needs); ++i)
        if (needs[i].first && !Offers(needs[i].second)) return names[i];
    for (int row = 0; row < kOptionRows; ++row)
        if (change.m_options[row] && !Offers(kLightOptionGroups)) return "option" + std::to_string(row + 1);
    return {};
}

ServiceOutcome LightingService::ApplySettings(const LightSettingsChange& change) {
    // One unoffered field refuses the whole change before anything is loaded or written.
    if (std::string why = CheckChange(change); !why.empty()) return ServiceOutcome::Refused(why);
    LightModeRecord record;
    if (ServiceOutcome result = LoadCurrent(record); !result.Ok()) return result;
    ApplyChange(change, record);
    if (!m_db.UpdateLightMode(m_profile, record.m_mode, record))
        return ServiceOutcome::Failed(m_db.Problem());
    // The editors are refreshed from the stored record only after a successful write.
    ShowEditors(record);
    if (Offers(kLightCustomKeys)) m_page.m_paintColour = record.m_colorValue & kColourMask;
    // On the custom effect a colour only paints; anything else the keyboard must hear about.
    const bool onlyPaintColour = Offers(kLightCustomKeys) && change.m_colour && !change.m_brightness &&
                                 !change.m_speed && !change.m_direction && !change.m_colourIndex &&
                                 !change.m_colorful &&
                                 std::none_of(change.m_options.begin(), change.m_options.end(),
                                              [](const std::optional<int>& o) { return o.has_value(); });
    // Music and screen effects without custom keys are only stored; selecting them never uploads
    // either.
    if (onlyPaintColour || (Offers(kLightMusic | kLightScreen) && !Offers(kLightCustomKeys)))
        return ServiceOutcome::Done();
    return StoreAndUpload(record, true);
}

void LightingService::ApplyChange(const LightSettingsChange& change, LightModeRecord& record) const {
    // Out-of-range values are clamped instead of refused: direction to 1-2, colour index to 0-7,
    // option choices to 0-6.
    if (change.m_brightness)
        record.m_brightness = std::clamp(*change.m_brightness, 0, m_layout.m_brightnessMax);
    if (change.m_speed) record.m_speed = std::clamp(*change.m_speed, 0, m_layout.m_speedMax);
    if (change.m_direction) record.m_direction = std::clamp(*change.m_direction, 1, 2);
    if (change.m_colourIndex) record.m_colorIndex = std::clamp(*change.m_colourIndex, 0, kLastColourIndex);
    for (int row = 0; row < kOptionRows; ++row)
        if (change.m_options[row])
            SetOptionValue(record, row, std::clamp(*change.m_options[row], 0, kOptionChoices - 1));
    // The colour is applied before m_colorful, so an explicit colorful value wins. A colour plus
    // colorful true on an effect with the colour button stores multicolour on.
    if (change.m_colour) {
        record.m_colorValue = *change.m_colour & kColourMask;
        if (Offers(kLightColourButton)) record.m_colorful = 0;
    }
    if (change.m_colorful) record.m_colorful = *change.m_colorful ? 1 : 0;
}

// ---- Per-key colours --------------------------------------------------------------------------

ServiceOutcome LightingService::PaintKey(int keyCode) {
    // Paints with the colour the page last showed for painting.
    return SetKeyColour(keyCode, m_page.m_paintColour);
}

// Only the page's map changes; nothing is stored until SaveKeyColours. A code not on the picture
// is ignored.
ServiceOutcome LightingService::SetKeyColour(int keyCode, int colour) {
    if (!m_page.m_customVisible) return ServiceOutcome::Refused(kLightNoKeyColours);
    auto it = m_page.m_keyColours.find(keyCode);
    if (it == m_page.m_keyColours.end()) return ServiceOutcome::Ignored(kLightNotOffered);
    it->second = colour & kColourMask;
    return ServiceOutcome::Done();
}

std::map<int, int> LightingService::StoredKeyColours() const {
    std::vector<KeyLightRecord> rows;
    // The load's result is not checked. When two rows share a key code, the later row's colour is
    // kept.
    m_db.LoadKeyLights(ProfileDatabase::kCustomLightId, rows);
    std::map<int, int> colours;
    for (const KeyLightRecord& row : rows)
        colours[row.m_keyCode] = row.m_keyRgb & kColourMask;
    return colours;
}

ServiceOutcome LightingService::SaveKeyColours() {
    if (!Offers(kLightCustomKeys) || !m_page.m_customVisible || m_layout.m_keys.empty())
        return ServiceOutcome::Refused(kLightNoKeyColours);
    std::vector<KeyLightRecord> rows;
    // One row per layout key. A layout key missing from the page map is written as 0, and
    // operator[] adds it to the map.
    for (const LightKeyItem& key : m_layout.m_keys) {
        KeyLightRecord row;
        row.m_profile = m_profile;
        row.m_lightId = ProfileDatabase::kCustomLightId;
        row.m_keyCode = key.m_code;
        row.m_keyRgb = m_page.m_keyColours[key.m_code];
        rows.push_back(row);
    }
    if (!WriteKeyColours(m_db, rows)) return ServiceOutcome::Failed(m_db.Problem());
    // The wait dialog is shown only after the set has been written.
    m_jobs.QueueKeyColourUpload();
    m_jobs.ShowWaitDialog();
    return ServiceOutcome::Done();
}

ServiceOutcome LightingService::StoreKeyColours(const std::map<int, int>& colours) {
    if (m_layout.m_keys.empty()) return ServiceOutcome::Refused(kLightNoKeyColours);
    // Given colours override the stored ones. Codes not on the layout are dropped when the rows
    // are built, and layout keys without any colour are written as 0.
    std::map<int, int> merged = StoredKeyColours();
    for (const auto& [code, colour] : colours)
        merged[code] = colour & kColourMask;
    std::vector<KeyLightRecord> rows;
    for (const LightKeyItem& key : m_layout.m_keys) {
        KeyLightRecord row;
        row.m_profile = m_profile;
        row.m_lightId = ProfileDatabase::kCustomLightId;
        row.m_keyCode = key.m_code;
        row.m_keyRgb = merged.count(key.m_code) ? merged[key.m_code] : 0;
        rows.push_back(row);
    }
    if (!WriteKeyColours(m_db, rows)) return ServiceOutcome::Failed(m_db.Problem());
    // Nothing is uploaded here. The page map is refreshed only while the custom view is shown.
    if (m_page.m_customVisible)
        for (auto& [code, colour] : m_page.m_keyColours)
            colour = merged.count(code) ? merged[code] : 0;
    return ServiceOutcome::Done();
}

// ---- Music preview ----------------------------------------------------------------------------

std::map<int, int> LightingService::MusicPreview(int level) const {
    constexpr int kDark = 0x303030;
    constexpr int kFullLevel = 255;
    int width = m_layout.m_picture.m_width;
    // The width spans the picture and every key's right edge, so no key's middle lies beyond it.
    for (const LightKeyItem& key : m_layout.m_keys)
        width = std::max(width, key.m_rect.m_right);
    // An out-of-range music colour index is clamped to 0-6 rather than refused.
    const int colourIndex = std::clamp(m_music.Colour(), 0, kMusicColourCount - 1);
    const int colour = LightColours::kMusicColours[colourIndex];
    // A key lights once the level reaches its middle, so level 0 lights none and full scale all.
    const long long reach = static_cast<long long>(std::clamp(level, 0, kFullLevel)) * width;
    std::map<int, int> colours;
    for (const LightKeyItem& key : m_layout.m_keys) {
        // With width 1000 and level 128, reach is 128000. A key whose middle is 500 gives 127500
        // and lights; one at 510 gives 130050 and stays dark. At level 255 every middle up to
        // width lights.
        const long long middle = (key.m_rect.m_left + key.m_rect.m_right) / 2;
        colours[key.m_code] = level > 0 && middle * kFullLevel <= reach ? colour : kDark;
    }
    return colours;
}
