// The lighting page's controls, their texts, their layout and what each of them asks the service.
#include "ui/pages/LightingPage.h"
#include "ui/UiParts.h"

#include "ui/LightPageIds.h"
#include "ui/WindowIds.h"

#include "lighting/LightingService.h"
#include "platform/LanguageText.h"
#include "platform/ServiceOutcome.h"
#include "platform/TextIds.h"

#include "TavikUI/CArea.h"
#include "TavikUI/CCheckButton.h"
#include "TavikUI/CColorButton.h"
#include "TavikUI/CRadioButton.h"
#include "TavikUI/CirclePalette.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/DListBox.h"
#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/MButton.h"
#include "TavikUI/MComboBox.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MSlider.h"
#include "TavikUI/MText.h"
#include "TavikUI/Manager.h"

#include <algorithm>
#include <cwchar>
#include <string>

using namespace TavikUI;

namespace {

// Backgrounds and labels of the page (ids the controls above leave free).
enum : unsigned {
    // The three backgrounds (effects, editors, colours) are found again by id through GetControl
    // in Layout and RefreshColours, and every label here gets its text by id in ApplyTexts, so
    // each value must stay distinct from the ids the page's controls use.
    kIdEffectsBack = 70,
    kIdEditorsBack = 73,
    kIdColoursBack = 115,
    kIdApply = 111,
    kIdEffectsLabel = 74,
    kIdBrightnessLabel = 76,
    kIdSpeedLabel = 78,
    kIdDirectionLabel = 83,
    kIdColourSetLabel = 92,
    kIdPaintHint = 101,
    kIdColourLabel = 114,
    kIdWheelLabel = 117,
    kIdPresetLabel = 118,
    kIdRedLabel = 119,
    kIdSlotLabel = 135,
    kIdGreenLabel = 137,
    kIdBlueLabel = 139,
    kIdMusicEffectLabel = 143,
    kIdSensitivityLabel = 145,
    kIdPeriodLabel = 147,
    kIdMusicColourLabel = 149,
    kIdAreaLabelFirst = 157, // 157, 165, ... 197: one below each option row
};

constexpr uint32_t kLabelColour = 0xFFFFFFFF;
constexpr uint32_t kDimColour = 0xFFB8C4CE;
// Swatches are 28 pixels square and start 36 apart, leaving an 8-pixel gap: swatch i of a row sits
// at cx + 36 * i, so the fourth one (i = 3) starts at cx + 108.
constexpr int kSwatch = 28;
constexpr int kSwatchStep = 36;
// The period combo lists these as "33ms", "66ms" and "99ms", with the number itself as each item's
// data, so SelectData(music.PeriodMs()) in RefreshMusic finds an item only when the stored period
// is one of these three.
constexpr int kMusicPeriods[] = {33, 66, 99};
// A wheel drag reports no release: its last colour is stored this long after the last move.
constexpr unsigned kWheelSettleMs = 250;

// Labels start with an empty title; ApplyTexts fills them later by id, and callers that need a
// bold heading change the font through the returned pointer.
MText* Label(MPanel& page, unsigned id) {
    auto* label = Add<MText>(page, id, CRect(), L"", 1);
    label->SetTextColor(kLabelColour);
    label->EnableVCenter(1);
    return label;
}

// A colour choice; its hover and checked rings need the borderless look.
CColorButton* Swatch(MPanel& page, unsigned id, int colour, const wchar_t* group) {
    // The multicolour sentinel gets an image instead of a flat colour; every other value is cast
    // straight to the button's colour. The group name is shared by all the swatches of one set,
    // option row or palette.
    auto* button = Add<CColorButton>(page, id, CRect(), 1, 1);
    if (colour == LightColours::kMulticolour)
        button->SetImage(L"btn_colorful.png", 4);
    else
        button->SetColor(static_cast<uint32_t>(colour));
    button->SetGroupName(group);
    button->SetTabStop(1);
    return button;
}

// Brightness and speed are created with a maximum of 0, because their ranges depend on the effect
// and RefreshEditors sets m_maxProgress from the model on each refresh; the RGB sliders use 255
// and hide their value, as the fields beside them show it.
MSlider* Slider(MPanel& page, unsigned id, int max, bool showValue) {
    auto* slider = Add<MSlider>(page, id, CRect(), 1, 1);
    slider->SetImage(L"img_slider_back.png", 1);
    slider->SetThumbImage(L"img_thumb.png");
    slider->SetTextColor(kDimColour);
    slider->m_maxProgress = max;
    slider->SetShowText(showValue ? 1 : 0);
    return slider;
}

// Combos are created empty: the slot and music-effect combos are filled in ApplyTexts, the period
// combo in BuildMusicPanel.
MComboBox* Combo(MPanel& page, unsigned id) {
    auto* combo = Add<MComboBox>(page, id, CRect(), 1, 1);
    combo->SetImage(L"img_combobox.png", 4);
    combo->SetTextColor(kLabelColour);
    combo->SetTabStop(1);
    return combo;
}

// SetVisible is called only when the state really changes, so the frequent refreshes leave
// unchanged controls alone; a null control, as GetControl can return, is skipped.
void Show(MControl* control, bool shown) {
    if (control && (control->IsVisible() != 0) != shown) control->SetVisible(shown ? 1 : 0);
}

// Width and height become the rectangle's right and bottom: Place(c, 10, 20, 40, 30) sets (10, 20,
// 50, 50). A null control is skipped.
void Place(MControl* control, int x, int y, int w, int h) {
    if (control) control->SetRect(CRect(x, y, x + w, y + h));
}

// Like Show, SetCheck runs only when the checked state differs.
void Check(CColorButton* button, bool checked) {
    if (button && (button->GetCheck() != 0) != checked) button->SetCheck(checked ? 1 : 0);
}

} // namespace

// The wheel-settle timer's callback captures this, so a timer still pending when the page goes
// away is killed here.
LightingPage::~LightingPage() {
    if (m_flushTimer) Manager::KillCallbackTimer(m_flushTimer);
}

// ---------------------------------------------------------------------------------------------
// Building

void LightingPage::Build() {
    // The three framed backgrounds are plain areas with the frame's transparency and colour; they
    // get no rectangle until Layout sizes them by id.
    for (unsigned id : {kIdEffectsBack, kIdEditorsBack, kIdColoursBack}) {
        auto* ground =
            static_cast<CArea*>(m_page.AddChild(std::make_unique<CArea>(&m_page, id, CRect(), 1, 1), 0));
        ground->SetTransparent(kFrameTransparency, kFrameTransparency, kFrameColour);
    }
    // The preview must exist before FillPreviewKeys, and every Build step must run before Layout,
    // ApplyTexts or Refresh, which dereference the stored control pointers without checking them.
    m_preview = Add<KeyboardCtrl>(m_page, kIdPreview, CRect(), 1);
    FillPreviewKeys();
    BuildEffectColumn();
    BuildEditors();
    BuildColourColumn();
    BuildCustomView();
    BuildMusicPanel();
}

void LightingPage::FillPreviewKeys() {
    const LightingLayout& layout = m_service.Layout();
    // Clearing first lets the keys be filled again without doubling them; the picture image is
    // only replaced when the layout names one.
    m_preview->ClearItem();
    if (!layout.m_picture.m_image.empty()) {
        m_preview->SetKeyboardImage(MRender::FromUtf8(layout.m_picture.m_image));
        m_preview->SetWidthAndHeight(layout.m_picture.m_width, layout.m_picture.m_height);
    }
    for (const LightKeyItem& key : layout.m_keys) {
        const LayoutRect& r = key.m_rect;
        const std::wstring name = MRender::FromUtf8(key.m_name);
        // The key code given here is what the picture later reports as key_value and lparam, and
        // what SetKeyColor takes, so the service's codes and the picture's must be the same
        // numbers.
        m_preview->AddKeyItem(name.c_str(), name.c_str(), static_cast<uint32_t>(key.m_code),
                              CRect(r.m_left, r.m_top, r.m_right, r.m_bottom), L"");
    }
}

void LightingPage::BuildEffectColumn() {
    auto* label = Label(m_page, kIdEffectsLabel);
    label->SetFont(nullptr, 14, FontStyleBold);
    m_effects = Add<DListBox>(m_page, kIdEffectList, CRect(), 1);
    m_effects->SetImage(L"icon//icon_circle.png", 2);
    m_effects->SetItemHeight(24);
    m_effects->SetTextColor(kLabelColour);
    m_effects->SetTabStop(1);
}

void LightingPage::BuildEditors() {
    Label(m_page, kIdBrightnessLabel);
    m_brightness = Slider(m_page, kIdBrightness, 0, true);
    Label(m_page, kIdSpeedLabel);
    m_speed = Slider(m_page, kIdSpeed, 0, true);
    Label(m_page, kIdDirectionLabel);
    // The order left, right, top, bottom fixes m_directions: RefreshEditors treats indices 0 and 1
    // as the horizontal pair and 2 and 3 as the vertical pair, and OnMessage turns id -
    // kIdDirectionLeft into the direction, which needs the four ids to be consecutive in this
    // order.
    const struct {
        unsigned id;
        const wchar_t* image;
        const wchar_t* group;
    } directions[] = {{kIdDirectionLeft, L"btn_direction_left.png", L"IDC_LIGHT_STC_DIRECTION1"},
                      {kIdDirectionRight, L"btn_direction_right.png", L"IDC_LIGHT_STC_DIRECTION1"},
                      {kIdDirectionTop, L"btn_direction_top.png", L"IDC_LIGHT_STC_DIRECTION2"},
                      {kIdDirectionBottom, L"btn_direction_bottom.png", L"IDC_LIGHT_STC_DIRECTION2"}};
    for (size_t i = 0; i < std::size(directions); ++i) {
        auto* radio = Add<CRadioButton>(m_page, directions[i].id, CRect(), L"", 1, 1);
        radio->SetImage(directions[i].image, 8);
        radio->SetGroupName(directions[i].group);
        radio->SetTabStop(1);
        m_directions[i] = radio;
    }
    Label(m_page, kIdColourSetLabel);
    const unsigned setFirst[] = {kIdColourSet1First, kIdColourSet2First, kIdColourSet3First};
    const wchar_t* setGroups[] = {L"IDC_LIGHT_STC_COLORS", L"IDC_LIGHT_STC_COLORSS",
                                  L"IDC_LIGHT_STC_COLORSSS"};
    // Swatch ids are setFirst[set] + i for i below kColourSetSize; OnMessage maps a click back to
    // (set, index) with the same arithmetic. Each set has its own group name.
    for (int set = 0; set < 3; ++set)
        for (int i = 0; i < kColourSetSize; ++i)
            m_colourSets[set].push_back(
                Swatch(m_page, setFirst[set] + i, LightColours::kColourSets[set][i], setGroups[set]));
    Label(m_page, kIdColourLabel);
    // The colour button starts red and is disabled because it only displays the colour;
    // RefreshEditors replaces the colour with the model's button colour.
    m_colourButton = Swatch(m_page, kIdColourButton, LightColours::kRed, L"IDC_CUSTOMLIGHT_STC_LIGHTCOLOR");
    m_colourButton->SetVisibleBorder(1);
    m_colourButton->SetEnabled(0); // it only shows the colour
    m_multicolour = Add<CCheckButton>(m_page, kIdMulticolour, CRect(), L"", 1, 1);
    m_multicolour->SetImage(L"btn_checkbox.png", 8);
    m_multicolour->SetTextColor(kLabelColour);
    m_multicolour->SetTabStop(1);
    // Each option row has its label at kIdAreaLabelFirst + row * stride and its swatches at
    // kIdOptionFirst + row * stride + choice. OnMessage decodes a swatch id with / and %, which
    // works only while kOptionChoices is below kOptionRowStride.
    for (int row = 0; row < kOptionRows; ++row) {
        Label(m_page, kIdAreaLabelFirst + row * kOptionRowStride);
        const std::wstring group = L"IDC_LIGHT_CUSTOM_STC_AREA" + std::to_wstring(row + 1);
        for (int choice = 0; choice < kOptionChoices; ++choice)
            m_options[row].push_back(Swatch(m_page, kIdOptionFirst + row * kOptionRowStride + choice,
                                            LightColours::kOptionRowColours[row][choice], group.c_str()));
    }
}

void LightingPage::BuildColourColumn() {
    Label(m_page, kIdWheelLabel)->SetFont(nullptr, 14, FontStyleBold);
    m_wheel = Add<CirclePalette>(m_page, kIdColourWheel, CRect(), 1, 1);
    m_wheel->SetImage(L"img_circlepalette.png", 1);
    const unsigned labels[] = {kIdRedLabel, kIdGreenLabel, kIdBlueLabel};
    // Sliders and fields use kIdRedSlider + channel and kIdRedField + channel, so red, green and
    // blue ids must be consecutive; OnMessage recovers the channel by subtracting the red id.
    for (int channel = 0; channel < 3; ++channel) {
        Label(m_page, labels[channel]);
        m_rgbSliders[channel] = Slider(m_page, kIdRedSlider + channel, 255, false);
        auto* field = Add<MEdit>(m_page, kIdRedField + channel, CRect(), L"", 1, 1);
        field->SetImage(L"img_edit.png", 4);
        field->SetTextColor(kLabelColour);
        // The field takes up to three digits, so up to 999 can be typed; OnFieldEdited clamps the
        // number to 0..255 when editing ends.
        field->m_numberOnly = 1;
        field->m_limitText = 3;
        field->SetTabStop(1);
        m_rgbFields[channel] = field;
    }
    Label(m_page, kIdPresetLabel);
    for (int i = 0; i < kPresetCount; ++i)
        m_presets.push_back(
            Swatch(m_page, kIdPresetFirst + i, LightColours::kPresets[i], L"IDC_LIGHT_STC_DEFAULTCOLOR"));
}

void LightingPage::BuildCustomView() {
    m_paintHint = Add<MText>(m_page, kIdPaintHint, CRect(), L"", 1);
    // The hint wraps over several lines; Layout gives it 44 pixels of height under the slot row.
    m_paintHint->EnableMultiLine(1);
    m_paintHint->SetTextColor(kDimColour);
    Label(m_page, kIdSlotLabel);
    m_customSlot = Combo(m_page, kIdCustomSlot);
    m_apply = Add<MButton>(m_page, kIdApply, CRect(), L"", 1, 1);
    m_apply->SetImage(L"btn_apply.png", 4);
    m_apply->SetTextColor(kLabelColour);
    m_apply->SetTabStop(1);
}

void LightingPage::BuildMusicPanel() {
    Label(m_page, kIdMusicEffectLabel);
    m_musicEffect = Combo(m_page, kIdMusicEffect);
    Label(m_page, kIdSensitivityLabel);
    // The sensitivity range comes from MusicRhythm, the same object that RefreshMusic asks for the
    // slider position.
    m_sensitivity = Slider(m_page, kIdMusicSensitivity, MusicRhythm::kSliderMax, true);
    Label(m_page, kIdPeriodLabel);
    m_musicPeriod = Combo(m_page, kIdMusicPeriod);
    // The period items are not language texts, so they are added once here, whereas the effect and
    // slot combos are rebuilt in ApplyTexts.
    for (int period : kMusicPeriods)
        m_musicPeriod->AddItem((std::to_wstring(period) + L"ms").c_str(), period);
    Label(m_page, kIdMusicColourLabel);
    for (int i = 0; i < kMusicColourCount; ++i)
        m_musicColours.push_back(Swatch(m_page, kIdMusicColourFirst + i, LightColours::kMusicColours[i],
                                        L"IDC_LIGHT_STC_MUSICCOLORS"));
}

// ---------------------------------------------------------------------------------------------
// Layout

void LightingPage::Layout(CRect area) {
    // The area is kept so Refresh can lay the page out again after visibility changes; an empty
    // area is stored but places nothing.
    m_area = area;
    if (area.IsRectEmpty()) return;
    const int left = area.left, top = area.top;
    const int bottom = area.bottom - 12;
    // The preview is at least 200 pixels tall: a picture 150 high still gets a 204-pixel preview
    // and puts y0 at top + 224.
    const int pictureHeight = std::max(m_service.Layout().m_picture.m_height, 200);
    Place(m_preview, left + 10, top + 10, area.Width() - 20, pictureHeight + 4);
    const int y0 = top + pictureHeight + 24;

    // The effect list.
    const int listLeft = left + 20, listWidth = 200;
    // The frames start 8 pixels above y0 and end at bottom + 4, since (y0 - 8) + (bottom - y0 +
    // 12) = bottom + 4, that is 8 pixels above the area's bottom edge.
    Place(m_page.GetControl(kIdEffectsBack), left + 10, y0 - 8, listWidth + 20, bottom - y0 + 12);
    Place(m_page.GetControl(kIdEffectsLabel), listLeft, y0, listWidth, 24);
    Place(m_effects, listLeft, y0 + 28, listWidth, bottom - y0 - 30);

    // The editors the effect offers, one under the other.
    const int x = listLeft + listWidth + 30, labelWidth = 132, width = 420;
    Place(m_page.GetControl(kIdEditorsBack), x - 10, y0 - 8, width + 20, bottom - y0 + 12);
    const int cx = x + labelWidth;
    int y = y0;
    // Each row places its label with a height of at most 36, moves y down by the full row height
    // and returns the row's top, so hidden editors take no space. Visibility must therefore be set
    // before Layout runs, which is why Refresh lays out last.
    auto row = [&](unsigned label, int height) {
        Place(m_page.GetControl(label), x, y, labelWidth - 6, std::min(height, 36));
        const int at = y;
        y += height;
        return at;
    };
    auto slider = [&](unsigned label, MSlider* s) {
        if (!s->IsVisible()) return;
        const int at = row(label, 52);
        Place(s, cx - 10, at, width - labelWidth + 10, 50);
    };
    slider(kIdBrightnessLabel, m_brightness);
    slider(kIdSpeedLabel, m_speed);
    // The direction row appears when either pair is shown, and only visible buttons take places,
    // 48 apart: with only the vertical pair shown, top and bottom sit at cx and cx + 48.
    if (m_directions[0]->IsVisible() || m_directions[2]->IsVisible()) {
        const int at = row(kIdDirectionLabel, 40);
        int dx = cx;
        for (CRadioButton* radio : m_directions) {
            if (!radio->IsVisible()) continue;
            Place(radio, dx, at + 3, 40, 30);
            dx += 48;
        }
    }
    // Only the first visible colour set gets the labelled row; each later one gets an unlabelled
    // 36-pixel row, where (y += 36) - 36 moves y down and yields the row's old top. Only a set's
    // first swatch is checked for visibility, as RefreshEditors shows or hides a whole set at
    // once.
    bool setLabelPlaced = false;
    for (const auto& set : m_colourSets) {
        if (!set[0]->IsVisible()) continue;
        const int at = setLabelPlaced ? (y += 36) - 36 : row(kIdColourSetLabel, 36);
        setLabelPlaced = true;
        for (size_t i = 0; i < set.size(); ++i)
            Place(set[i], cx + static_cast<int>(i) * kSwatchStep, at + 4, kSwatch, kSwatch);
    }
    if (m_colourButton->IsVisible()) {
        const int at = row(kIdColourLabel, 38);
        Place(m_colourButton, cx, at + 4, kSwatch, kSwatch);
        Place(m_multicolour, cx + 44, at + 4, width - labelWidth - 44, 28);
    }
    // All option rows share one visibility, so checking the first swatch of the first row decides
    // for the six rows.
    if (m_options[0][0]->IsVisible()) {
        for (int r = 0; r < kOptionRows; ++r) {
            const int at = row(kIdAreaLabelFirst + r * kOptionRowStride, 31);
            for (int c = 0; c < kOptionChoices; ++c)
                Place(m_options[r][c], cx + c * 34, at + 3, 25, 25);
        }
    }
    if (m_apply->IsVisible()) {
        const int at = row(kIdSlotLabel, 42);
        Place(m_customSlot, cx, at + 2, 130, 32);
        Place(m_apply, cx + 140, at + 2, width - labelWidth - 140, 32);
        // The hint goes 4 pixels below the slot row without moving y.
        Place(m_paintHint, x, y + 4, width, 44);
    }
    if (m_musicEffect->IsVisible()) {
        int at = row(kIdMusicEffectLabel, 42);
        Place(m_musicEffect, cx, at + 2, 160, 32);
        at = row(kIdSensitivityLabel, 52);
        Place(m_sensitivity, cx - 10, at, width - labelWidth + 10, 50);
        at = row(kIdPeriodLabel, 42);
        Place(m_musicPeriod, cx, at + 2, 160, 32);
        at = row(kIdMusicColourLabel, 36);
        for (size_t i = 0; i < m_musicColours.size(); ++i)
            Place(m_musicColours[i], cx + static_cast<int>(i) * kSwatchStep, at + 4, kSwatch, kSwatch);
    }

    // The colour editors: wheel, channels and presets.
    const int colLeft = x + width + 30, colRight = area.right - 20;
    Place(m_page.GetControl(kIdColoursBack), colLeft - 10, y0 - 8, colRight - colLeft + 20, bottom - y0 + 12);
    Place(m_page.GetControl(kIdWheelLabel), colLeft, y0, 300, 24);
    Place(m_wheel, colLeft, y0 + 30, 140, 140);
    const int rgbLeft = colLeft + 160;
    const unsigned labels[] = {kIdRedLabel, kIdGreenLabel, kIdBlueLabel};
    for (int channel = 0; channel < 3; ++channel) {
        // The channel rows are 46 pixels apart: red at y0 + 34, green at y0 + 80, blue at y0 +
        // 126.
        const int at = y0 + 34 + channel * 46;
        Place(m_page.GetControl(labels[channel]), rgbLeft, at, 60, 36);
        const int fieldLeft = colRight - 56;
        // The field is right-aligned, 56 wide, and the slider fills the gap: starting at rgbLeft +
        // 62 with width fieldLeft - rgbLeft - 70, it ends 8 pixels before the field.
        Place(m_rgbSliders[channel], rgbLeft + 62, at, fieldLeft - rgbLeft - 70, 36);
        Place(m_rgbFields[channel], fieldLeft, at + 3, 56, 30);
    }
    // The presets go under the wheel, which ends at y0 + 170.
    Place(m_page.GetControl(kIdPresetLabel), colLeft, y0 + 186, 300, 24);
    for (size_t i = 0; i < m_presets.size(); ++i)
        Place(m_presets[i], colLeft + static_cast<int>(i) * kSwatchStep, y0 + 216, kSwatch, kSwatch);
}

// ---------------------------------------------------------------------------------------------
// Texts

void LightingPage::ApplyTexts() {
    const struct {
        unsigned id;
        int text;
    } labels[] = {{kIdEffectsLabel, TXT_LIGHTING_EFFECTS},
                  {kIdBrightnessLabel, TXT_BRIGHTNESS},
                  {kIdSpeedLabel, TXT_SPEED},
                  {kIdDirectionLabel, TXT_DIRECTION},
                  {kIdColourSetLabel, TXT_COLOR},
                  {kIdColourLabel, TXT_COLOR},
                  {kIdWheelLabel, TXT_COLOR},
                  {kIdPresetLabel, TXT_PRESET_COLORS},
                  {kIdRedLabel, TXT_RED},
                  {kIdGreenLabel, TXT_GREEN},
                  {kIdBlueLabel, TXT_BLUE},
                  {kIdSlotLabel, TXT_CUSTOM_LIGHTING},
                  {kIdPaintHint, TXT_PAINT_KEYS_HINT},
                  {kIdMusicEffectLabel, TXT_MUSIC_EFFECT},
                  {kIdSensitivityLabel, TXT_SENSITIVITY},
                  {kIdPeriodLabel, TXT_REFRESH_INTERVAL},
                  {kIdMusicColourLabel, TXT_MUSIC_COLOR}};
    // The dynamic_cast skips any id that is missing or has no title; several labels share
    // TXT_COLOR.
    for (const auto& l : labels)
        if (auto* text = dynamic_cast<MControlFont*>(m_page.GetControl(l.id)))
            text->SetTitle(Text(l.text).c_str());
    // Each row's label text is TXT_AREA_1 + row, which needs the area text ids to be consecutive.
    for (int row = 0; row < kOptionRows; ++row)
        if (auto* text =
                dynamic_cast<MControlFont*>(m_page.GetControl(kIdAreaLabelFirst + row * kOptionRowStride)))
            text->SetTitle(Text(TXT_AREA_1 + row).c_str());
    m_multicolour->SetTitle(Text(TXT_MULTICOLOR).c_str());
    m_apply->SetTitle(Text(TXT_APPLY_COLORS).c_str());
    // The slot is read from the service before the combo is rebuilt and then selected again by
    // index; the items carry the data 1..kCustomSlotCount.
    const int slot = m_service.CustomSlotIndex();
    m_customSlot->DelAllItems();
    for (int i = 1; i <= kCustomSlotCount; ++i)
        m_customSlot->AddItem((Text(TXT_CUSTOM_SLOT) + L" " + std::to_wstring(i)).c_str(), i);
    m_customSlot->SetCurSel(slot);
    // The music effect is also taken from the service and restored by item data, 1 for pulse and 2
    // for wave, after the rebuild.
    const int effect = m_service.Music().Effect();
    m_musicEffect->DelAllItems();
    m_musicEffect->AddItem(Text(TXT_MUSIC_EFFECT_PULSE).c_str(), 1);
    m_musicEffect->AddItem(Text(TXT_MUSIC_EFFECT_WAVE).c_str(), 2);
    m_musicEffect->SelectData(effect);
    // Emptying the cached mode list makes RefreshEffectList rebuild the names in the new language
    // even when the modes are the same.
    m_listedModes.clear(); // the effect names are texts too
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Showing the model

void LightingPage::Refresh() {
    // The order matters only at the end: Layout runs last, because it places only the controls
    // that the steps before it left visible.
    RefreshEffectList();
    RefreshEditors();
    RefreshColours();
    RefreshMusic();
    RefreshPreview();
    Layout(m_area);
}

void LightingPage::RefreshEffectList() {
    const LightPageModel& model = m_service.Page();
    std::vector<int> modes;
    for (const LightEffectEntry& e : model.m_effects)
        modes.push_back(e.m_mode);
    // The list is rebuilt only when the sequence of modes changed, so ordinary refreshes keep the
    // list's items and state as they are.
    if (modes != m_listedModes) {
        m_effects->DeleteAllItems();
        for (const LightEffectEntry& e : model.m_effects)
            m_effects->AddString(Text(e.m_nameId).c_str(), e.m_mode, -1);
        m_listedModes = modes;
    }
    // m_selected is -1 when no effect is selected, and then RefreshEditors, RefreshColours and
    // RefreshMusic hide their controls.
    if (m_effects->GetCurSel() != model.m_selected) m_effects->SetCurSel(model.m_selected);
}

void LightingPage::RefreshEditors() {
    const LightPageModel& model = m_service.Page();
    const bool shown = model.m_selected >= 0;
    Show(m_brightness, shown && model.m_brightnessVisible);
    Show(m_page.GetControl(kIdBrightnessLabel), shown && model.m_brightnessVisible);
    // Each effect has its own ranges, so the maximum is taken from the model on every refresh,
    // before the progress.
    m_brightness->m_maxProgress = model.m_brightnessMax;
    m_brightness->SetProgress(model.m_brightness);
    Show(m_speed, shown && model.m_speedVisible);
    Show(m_page.GetControl(kIdSpeedLabel), shown && model.m_speedVisible);
    m_speed->m_maxProgress = model.m_speedMax;
    m_speed->SetProgress(model.m_speed);

    const bool horizontal = shown && model.m_horizontalVisible, vertical = shown && model.m_verticalVisible;
    Show(m_page.GetControl(kIdDirectionLabel), horizontal || vertical);
    Show(m_directions[0], horizontal);
    Show(m_directions[1], horizontal);
    Show(m_directions[2], vertical);
    Show(m_directions[3], vertical);
    // One button of each pair is checked from the model whether or not the pair is visible.
    m_directions[model.m_leftChecked ? 0 : 1]->SetCheck(1);
    m_directions[model.m_topChecked ? 2 : 3]->SetCheck(1);

    bool anySet = false;
    for (int set = 0; set < 3; ++set) {
        const bool visible = shown && model.m_colourSetVisible[set];
        anySet = anySet || visible;
        for (size_t i = 0; i < m_colourSets[set].size(); ++i) {
            Show(m_colourSets[set][i], visible);
            // The same m_colourIndex is compared in all three sets, so an index of 2 checks the
            // third swatch of every set, hidden ones included, and unchecks the rest.
            Check(m_colourSets[set][i], static_cast<int>(i) == model.m_colourIndex);
        }
    }
    Show(m_page.GetControl(kIdColourSetLabel), anySet);

    const bool button = shown && model.m_colourButtonVisible;
    Show(m_page.GetControl(kIdColourLabel), button);
    Show(m_colourButton, button);
    Show(m_multicolour, button);
    m_colourButton->SetColor(static_cast<uint32_t>(model.m_buttonColour));
    m_multicolour->SetCheck(model.m_multicolour ? 1 : 0);

    // All rows share m_optionsVisible, while each row's checked swatch comes from its own
    // m_optionChoice entry.
    for (int row = 0; row < kOptionRows; ++row) {
        const bool visible = shown && model.m_optionsVisible;
        Show(m_page.GetControl(kIdAreaLabelFirst + row * kOptionRowStride), visible);
        for (int c = 0; c < kOptionChoices; ++c) {
            Show(m_options[row][c], visible);
            Check(m_options[row][c], model.m_optionChoice[row] == c);
        }
    }

    const bool custom = shown && model.m_customVisible;
    for (MControl* c : {static_cast<MControl*>(m_customSlot), static_cast<MControl*>(m_apply),
                        static_cast<MControl*>(m_paintHint), m_page.GetControl(kIdSlotLabel)})
        Show(c, custom);
    if (m_customSlot->GetCurSel() != model.m_customSlot) m_customSlot->SetCurSel(model.m_customSlot);
}

void LightingPage::RefreshColours() {
    const LightPageModel& model = m_service.Page();
    // The whole colour column, background included, is shown only when an effect is selected and
    // the model asks for RGB editing.
    const bool shown = model.m_selected >= 0 && model.m_rgbVisible;
    for (unsigned id :
         {kIdColoursBack, kIdWheelLabel, kIdPresetLabel, kIdRedLabel, kIdGreenLabel, kIdBlueLabel})
        Show(m_page.GetControl(id), shown);
    Show(m_wheel, shown);
    // The ring follows the colour whichever editor changed it.
    m_wheel->SetSelectColor(
        static_cast<uint32_t>(model.m_rgb[0] | (model.m_rgb[1] << 8) | (model.m_rgb[2] << 16)));
    for (int channel = 0; channel < 3; ++channel) {
        Show(m_rgbSliders[channel], shown);
        Show(m_rgbFields[channel], shown);
        m_rgbSliders[channel]->SetProgress(model.m_rgb[channel]);
        // A field being typed in keeps its text until the typing ends; one already showing the value
        // is left alone, as setting a title repaints the field.
        const std::wstring value = std::to_wstring(model.m_rgb[channel]);
        if (!m_rgbFields[channel]->IsEditFocused() && m_rgbFields[channel]->GetEditText() != value)
            m_rgbFields[channel]->SetTitle(value.c_str());
    }
    // Presets are always shown unchecked.
    for (size_t i = 0; i < m_presets.size(); ++i) {
        Show(m_presets[i], shown);
        Check(m_presets[i], false);
    }
}

void LightingPage::RefreshMusic() {
    const LightPageModel& model = m_service.Page();
    // Visibility comes from the page model, but the values come from MusicRhythm, which holds the
    // music settings.
    const bool shown = model.m_selected >= 0 && model.m_musicPanelVisible;
    for (unsigned id : {kIdMusicEffectLabel, kIdSensitivityLabel, kIdPeriodLabel, kIdMusicColourLabel})
        Show(m_page.GetControl(id), shown);
    Show(m_musicEffect, shown);
    Show(m_sensitivity, shown);
    Show(m_musicPeriod, shown);
    MusicRhythm& music = m_service.Music();
    m_sensitivity->SetProgress(music.SliderPosition());
    m_musicEffect->SelectData(music.Effect());
    m_musicPeriod->SelectData(music.PeriodMs());
    for (size_t i = 0; i < m_musicColours.size(); ++i) {
        Show(m_musicColours[i], shown);
        // The swatch whose index equals music.Colour() is checked; every other one is unchecked.
        Check(m_musicColours[i], static_cast<int>(i) == music.Colour());
    }
}

// Band selection on the picture is enabled only in custom mode, which is where OnMessage paints
// the keys it covers.
void LightingPage::RefreshPreview() {
    const LightPageModel& model = m_service.Page();
    const LightPreview& preview = model.m_preview;
    m_preview->SetKeyboardCtrlMode(preview.m_mode);
    m_preview->EnableFrameSelect(preview.m_mode == kPreviewCustom ? 1 : 0);
    if (preview.m_mode == kPreviewCustom) {
        // Every stored key colour is written, then the colour used for painting.
        for (const auto& [code, colour] : model.m_keyColours)
            m_preview->SetKeyColor(static_cast<uint32_t>(code), static_cast<uint32_t>(colour));
        m_preview->SetCustomColor(static_cast<uint32_t>(model.m_paintColour));
    } else if (preview.m_mode == kPreviewStill) {
        // On entering the still mode the keys get level 0 once; later levels arrive through
        // ShowMusicLevel.
        if (m_shownPreviewMode != kPreviewStill) ShowMusicLevel(0);
    } else {
        m_preview->SetLightModeColor(preview.m_colorful ? 1 : 0, static_cast<uint32_t>(preview.m_colour));
        m_preview->SetLightSpeed(preview.m_speed);
    }
    // Remembering the shown mode is what lets the next refresh tell that the still mode was just
    // entered.
    m_shownPreviewMode = preview.m_mode;
    // The picture's setters repaint what they change: a refresh that changed nothing repaints nothing.
}

void LightingPage::SelectEffectMode(int mode) {
    Done(m_service.SelectEffectMode(mode));
}

void LightingPage::ShowMusicLevel(int level) {
    // Calls outside the still mode are ignored, and a negative level is treated as 0.
    if (m_service.Page().m_preview.m_mode != kPreviewStill) return;
    for (const auto& [code, colour] : m_service.MusicPreview(std::max(level, 0)))
        m_preview->SetKeyColor(static_cast<uint32_t>(code), static_cast<uint32_t>(colour));
}

// ---------------------------------------------------------------------------------------------
// What the controls ask

bool LightingPage::Owns(unsigned id) const {
    // The page claims every id from the effect list up to the last choice of option row 5, the
    // sixth row; any control id outside that range is not routed here.
    return (id >= kIdEffectList && id <= kIdOptionFirst + 5 * kOptionRowStride + kOptionChoices - 1);
}

// The outcome's message is ignored; after the refresh the owner's music callback runs if one was
// set.
void LightingPage::Done(const ServiceOutcome&) {
    // Whatever the service did or refused, the page shows its model as it is now.
    Refresh();
    if (m_musicShown) m_musicShown();
}

// Each wheel move restarts the timer, so only the last move is flushed: moves at 0, 100 and 200 ms
// lead to EndDrag at 450 ms.
void LightingPage::ArmDragFlush() {
    if (m_flushTimer) Manager::KillCallbackTimer(m_flushTimer);
    m_flushTimer = Manager::SetCallbackTimer(kWheelSettleMs, [this] { EndDrag(); });
}

void LightingPage::EndDrag() {
    // The timer is killed and zeroed before the service is asked, so it cannot fire a second time;
    // EndDrag also serves slider releases, which have no timer.
    if (m_flushTimer) Manager::KillCallbackTimer(m_flushTimer);
    m_flushTimer = 0;
    if (m_service.DragPending()) Done(m_service.OnDragEnd());
}

void LightingPage::OnFieldEdited(int channel) {
    // An empty field counts as 0 and wcstol stops at the first non-digit; typed 300 is stored as
    // 255.
    const std::wstring text = m_rgbFields[channel]->GetControlTitle();
    const long value = text.empty() ? 0 : std::wcstol(text.c_str(), nullptr, 10);
    Done(m_service.OnRgbChannel(channel, static_cast<int>(std::clamp(value, 0L, 255L))));
    // The clamped value goes back into the field even when it equals the stored one.
    m_rgbFields[channel]->SetTitle(std::to_wstring(m_service.Page().m_rgb[channel]).c_str());
}

void LightingPage::PaintSelection() {
    const int paint = m_service.Page().m_paintColour;
    // Every key checked in the picture gets the paint colour, and the outcome of each call is
    // ignored. The checks are then cleared and a single Done refreshes the page once for all the
    // keys.
    for (KEY_INFO* key : m_preview->GetKeyItems())
        if (key->check) (void)m_service.SetKeyColour(static_cast<int>(key->key_value), paint);
    m_preview->ResetAllItemCheck();
    Done(ServiceOutcome::Done());
}

bool LightingPage::OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    // One time stamp serves every service call made for this message.
    const auto now = LightingService::Clock::now();
    // A scroll is a move with the slider value in wparam and returns at once. A click ends the
    // drag: if no move is pending but the slider differs from the model (an arrow key or wheel
    // step), that value is first reported as a move, then EndDrag stores what is pending and
    // Refresh puts the slider back to the model's value.
    auto drag = [&](LightDrag control, MSlider* slider, int modelValue) {
        if (code == NOTIFY_SCROLL) {
            Done(m_service.OnDragMove(control, static_cast<int>(wparam), now));
            return true;
        }
        if (code != NOTIFY_CLICK) return false;
        // The release, a wheel step or an arrow key: the last value is stored now.
        if (!m_service.DragPending() && slider->GetProgress() != modelValue)
            (void)m_service.OnDragMove(control, slider->GetProgress(), now);
        EndDrag();
        Refresh();
        return true;
    };
    const LightPageModel& model = m_service.Page();
    switch (id) {
    case kIdEffectList:
        // Clicking the effect that is already selected is handled without asking the service;
        // other notifications are not handled.
        if (code != NOTIFY_CLICK || static_cast<int>(wparam) == model.m_selected) return code == NOTIFY_CLICK;
        Done(m_service.OnEffectListSelection(static_cast<int>(wparam)));
        return true;
    case kIdBrightness:
        return drag(LightDrag::Brightness, m_brightness, model.m_brightness);
    case kIdSpeed:
        return drag(LightDrag::Speed, m_speed, model.m_speed);
    case kIdRedSlider:
    case kIdGreenSlider:
    case kIdBlueSlider: {
        const int channel = static_cast<int>(id - kIdRedSlider);
        return drag(static_cast<LightDrag>(static_cast<int>(LightDrag::Red) + channel), m_rgbSliders[channel],
                    model.m_rgb[channel]);
    }
    case kIdRedField:
    case kIdGreenField:
    case kIdBlueField:
        // Fields act only when editing ends, not on each keystroke.
        if (code != NOTIFY_EDIT_END) return false;
        OnFieldEdited(static_cast<int>(id - kIdRedField));
        return true;
    case kIdColourWheel:
        // The wheel's colour arrives in lparam; with no release notification, each move is stored
        // through the settle timer.
        if (code != NOTIFY_COLOR) return false;
        Done(m_service.OnDragMove(LightDrag::Wheel, static_cast<int>(lparam), now));
        ArmDragFlush();
        return true;
    case kIdMulticolour:
        // Both the click and the check notification are handled, and the button's current check
        // state is passed on.
        if (code != NOTIFY_CLICK && code != NOTIFY_CHECK) return false;
        Done(m_service.OnMulticolour(m_multicolour->GetCheck() != 0, true));
        return true;
    case kIdDirectionLeft:
    case kIdDirectionRight:
    case kIdDirectionTop:
    case kIdDirectionBottom:
        if (code != NOTIFY_CLICK) return false;
        Done(m_service.OnDirection(static_cast<LightDirection>(id - kIdDirectionLeft)));
        return true;
    case kIdCustomSlot:
        if (code != NOTIFY_CLICK) return false;
        Done(m_service.OnCustomSlot(static_cast<int>(wparam)));
        return true;
    case kIdApply:
        if (code != NOTIFY_CLICK) return false;
        Done(m_service.SaveKeyColours());
        return true;
    case kIdPreview:
        // The picture's notifications are tried in order: a finished band, a click while keys are
        // checked, a click on one key in custom mode; any other click is swallowed.
        if (code == NOTIFY_FRAME_SELECTED) {
            PaintSelection();
            return true;
        }
        // A band drawn with the left button ends in a click: it paints the keys it covers too.
        if (code == NOTIFY_CLICK && model.m_customVisible && m_preview->GetCheckItemCount() > 0) {
            PaintSelection();
            return true;
        }
        // The picture toggled the clicked key's colour itself; the service keeps what it shows.
        if (code == NOTIFY_CLICK && lparam != 0 && model.m_customVisible) {
            const uint32_t key = static_cast<uint32_t>(lparam);
            Done(
                m_service.SetKeyColour(static_cast<int>(key), static_cast<int>(m_preview->GetKeyColor(key))));
            return true;
        }
        return code == NOTIFY_CLICK;
    case kIdMusicEffect:
        // Music settings go straight to MusicRhythm, and their outcomes are ignored; Refresh is
        // used instead of Done, so the music callback does not run.
        if (code != NOTIFY_CLICK) return false;
        (void)m_service.Music().OnMusicEffect(static_cast<int>(m_musicEffect->GetCurData()));
        Refresh();
        return true;
    case kIdMusicPeriod:
        if (code != NOTIFY_CLICK) return false;
        (void)m_service.Music().OnPeriod(static_cast<int>(m_musicPeriod->GetCurData()));
        Refresh();
        return true;
    case kIdMusicSensitivity:
        if (code != NOTIFY_SCROLL && code != NOTIFY_CLICK) return false;
        // Sensitivity changes reach MusicRhythm on every scroll and click, without a refresh.
        m_service.Music().OnSensitivity(m_sensitivity->GetProgress());
        return true;
    default:
        break;
    }
    // The remaining ids are swatches, and only their clicks are handled.
    if (code != NOTIFY_CLICK) return false;
    const unsigned setFirst[] = {kIdColourSet1First, kIdColourSet2First, kIdColourSet3First};
    for (int set = 0; set < 3; ++set)
        if (id >= setFirst[set] && id < setFirst[set] + kColourSetSize) {
            Done(m_service.OnColourSetButton(set, static_cast<int>(id - setFirst[set])));
            return true;
        }
    if (id >= kIdPresetFirst && id < kIdPresetFirst + kPresetCount) {
        Done(m_service.OnPreset(static_cast<int>(id - kIdPresetFirst)));
        return true;
    }
    if (id >= kIdMusicColourFirst && id < kIdMusicColourFirst + kMusicColourCount) {
        (void)m_service.Music().OnMusicColour(static_cast<int>(id - kIdMusicColourFirst));
        Refresh();
        return true;
    }
    // An option id is split into row and choice: with a stride of 8, offset 19 gives row 2, choice
    // 3. Offsets beyond the six rows, or in the gap between a row's last choice and the next row,
    // fall through unhandled.
    if (id >= kIdOptionFirst) {
        const int offset = static_cast<int>(id - kIdOptionFirst);
        const int row = offset / kOptionRowStride, choice = offset % kOptionRowStride;
        if (row < kOptionRows && choice < kOptionChoices) {
            Done(m_service.OnOptionChoice(row, choice));
            return true;
        }
    }
    return false;
}
