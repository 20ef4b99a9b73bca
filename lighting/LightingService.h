// The lighting page without a window: effects and their parameters, per-key colours, music settings.
// Every change is stored in the profile database first; uploads go through ILightingJobs.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "device/KeyboardLayoutView.h"
#include "lighting/ILightingJobs.h"
#include "lighting/LightPageModel.h"
#include "lighting/MusicRhythm.h"
#include "platform/ServiceOutcome.h"
#include "store/ProfileRecords.h"

class ProfileDatabase;
struct KeyboardDef;

// Why an action of the page did nothing: Ignored with the first two, Refused with the last.
inline constexpr char kLightNoEffect[] = "no effect is shown"; // no record for it, or no profile
inline constexpr char kLightNotOffered[] = "the effect has no such setting"; // or no such effect in the list
inline constexpr char kLightNoKeyColours[] = "per-key colours need the custom effect and its keys";

// One key of the lighting picture.
struct LightKeyItem {
    int m_code = 0;
    std::string m_name;
    LayoutRect m_rect; // inside the picture
};

// The lighting picture as the layout gives it: a skin image and its size in pixels.
struct LightPicture {
    std::string m_image;
    int m_width = 0;
    int m_height = 0;
};

// What a layout load gives the lighting page.
struct LightingLayout {
    std::vector<LightModeRecord> m_effects; // the layout's effect list, in file order
    int m_defaultMode = 0;
    int m_defaultBrightness = 0;
    int m_defaultSpeed = 0;
    int m_brightnessMax = 0;
    int m_speedMax = 0;
    std::vector<LightKeyItem> m_keys; // the lighting picture's key items
    LightPicture m_picture;

    // The effect list and defaults of `def` with the two slider maxima and the picture's keys.
    static LightingLayout From(const KeyboardDef& def, int brightnessMax, int speedMax,
                               std::vector<LightKeyItem> keys);
};

// What a drag moves: the two parameter sliders, the three colour channels, the colour wheel.
enum class LightDrag { Brightness, Speed, Red, Green, Blue, Wheel };

// Several parameters of the selected effect changed at once (the command line): all are checked
// before any is stored, then stored together with one upload.
struct LightSettingsChange {
    std::optional<int> m_brightness;
    std::optional<int> m_speed;
    std::optional<int> m_direction; // 1 or 2
    std::optional<int> m_colour;    // COLORREF
    std::optional<bool> m_colorful;
    std::optional<int> m_colourIndex;
    std::array<std::optional<int>, kOptionRows> m_options; // 0-6 per option row
};

class LightingService {
public:
    LightingService(ProfileDatabase& database, ILightingJobs& jobs);

    void SetLayout(LightingLayout layout);
    const LightingLayout& Layout() const { return m_layout; }
    // Connection modes 1 and 2 (wireless) leave the music effect out of the list.
    void SetConnectionMode(ConnectionModeCode mode) { m_connectionMode = mode; }
    void SetProfile(int profile) { m_profile = profile; }
    int Profile() const { return m_profile; }

    // Creates the profile's effect records if it has none, fills the effect list, selects the stored
    // effect (the layout's default, or the first, when none is stored) and shows it.
    ServiceOutcome LoadLightPage();
    // Shows the editors and preview of the effect selected in the list and marks it selected.
    ServiceOutcome ShowEffect();
    const LightPageModel& Page() const { return m_page; }
    // The stored record of the current effect.
    bool CurrentRecord(LightModeRecord& record) const;

    // The effect list: shows the effect at list `index`, then uploads it unless it is the music or screen
    // effect.
    ServiceOutcome OnEffectListSelection(int index);
    // The same by mode number; NotOffered when the mode is not in the list.
    ServiceOutcome SelectEffectMode(int mode);

    // Parameter handlers: each stores at once and queues an upload unless one waits already.
    ServiceOutcome OnBrightness(int value);
    ServiceOutcome OnSpeed(int value);
    // The direction button that was checked.
    ServiceOutcome OnDirection(LightDirection direction);
    // Button `index` (0-7) of colour set `set` (0-2).
    ServiceOutcome OnColourSetButton(int set, int index);
    // The multicolour box. Unchecking by the user's click resets the colour to red; otherwise it stays.
    ServiceOutcome OnMulticolour(bool checked, bool byUserClick);
    // The colour wheel and the presets (0-8).
    ServiceOutcome OnColourWheel(int colour);
    ServiceOutcome OnPreset(int index);
    // One channel (0 red, 1 green, 2 blue) from its slider or field, clamped to 0-255 (the field shows
    // the clamped value).
    ServiceOutcome OnRgbChannel(int channel, int value);
    // Choice `choice` (0-6) of option row `row` (0-5).
    ServiceOutcome OnOptionChoice(int row, int choice);
    // Where every colour editor ends: the paint colour of the custom effect, else the effect's colour.
    ServiceOutcome SetEffectColour(int colour);
    // Dragging a slider or the wheel. Every move is shown at once, but stored and uploaded only when
    // kDragStoreInterval has passed since the drag last stored, so a drag queues a few uploads instead
    // of one per pixel. No wait dialog opens meanwhile: a modal dialog would take the pointer away.
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kDragStoreInterval{500};
    ServiceOutcome OnDragMove(LightDrag control, int value, Clock::time_point now);
    // The drag ended (button released, or the page noticed it stopped moving): stores and uploads the
    // last value unless that was stored already, so the keyboard always ends with it.
    ServiceOutcome OnDragEnd();
    bool DragPending() const { return m_drag.has_value(); }
    // The custom slot 0-2 that the lighting upload carries.
    ServiceOutcome OnCustomSlot(int index);
    int CustomSlotIndex() const { return m_page.m_customSlot; }
    // The settings page's restore: back to the first slot, sending nothing.
    void ResetCustomSlot() { m_page.m_customSlot = 0; }
    // The command line's combined change; refused with the first refused parameter's name as the reason.
    ServiceOutcome ApplySettings(const LightSettingsChange& change);

    // Per-key colours (custom effect): painting changes the picture only, until applied.
    ServiceOutcome PaintKey(int keyCode);
    ServiceOutcome SetKeyColour(int keyCode, int colour);
    // The keyboard picture's apply: stores every key item's colour as the shared set and uploads it.
    ServiceOutcome SaveKeyColours();
    // Stores `colours` over the shared set (keys not named keep their stored colour) without uploading.
    ServiceOutcome StoreKeyColours(const std::map<int, int>& colours);
    // The shared set as stored: key code -> colour.
    std::map<int, int> StoredKeyColours() const;

    // Music settings and the packet handler of the capture thread.
    MusicRhythm& Music() { return m_music; }
    // The music preview for a sent level (0-255): keys light up from the left in the chosen music
    // colour as far as the level reaches, the others stay dark. Key code -> COLORREF.
    std::map<int, int> MusicPreview(int level) const;
    // The page is shown or left: music levels go out only while it is shown.
    void SetPageShown(bool shown) { m_music.SetPageShown(shown); }

private:
    ServiceOutcome ShowRecord(const LightModeRecord& record);
    void ShowEditors(const LightModeRecord& record);
    void ShowCustomView(const LightModeRecord& record);
    bool InitialiseEffects();
    bool Offers(int bits) const { return (m_page.m_configFunc & bits) != 0; }
    ServiceOutcome LoadCurrent(LightModeRecord& record) const;
    ServiceOutcome StoreAndUpload(const LightModeRecord& record, bool withWaitDialog);
    ServiceOutcome StoreBrightness(int value, bool withWaitDialog);
    ServiceOutcome StoreSpeed(int value, bool withWaitDialog);
    bool DragOffered(LightDrag control) const;
    void ShowDragValue(LightDrag control, int value);
    ServiceOutcome StoreDrag();
    ServiceOutcome StoreColour(LightModeRecord& record, int colour);
    void ShowColour(int colour);
    std::string CheckChange(const LightSettingsChange& change) const;
    void ApplyChange(const LightSettingsChange& change, LightModeRecord& record) const;

    ProfileDatabase& m_db;
    ILightingJobs& m_jobs;
    LightingLayout m_layout;
    ConnectionModeCode m_connectionMode = ConnectionModeCode::Cable;
    int m_profile = 0;
    LightPageModel m_page;
    MusicRhythm m_music;
    struct PendingDrag {
        LightDrag m_control;
        int m_value;
    };
    std::optional<PendingDrag> m_drag;                // a moved value not stored yet
    std::optional<Clock::time_point> m_lastDragStore; // or when the drag began
};
