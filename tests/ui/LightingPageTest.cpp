// The lighting page in the window on the offscreen backend: which editors each effect shows, colours
// kept in step between the editors, per-key painting and apply, what the page shows after a profile
// switch, a language change or a device reload, and when the music capture runs.
#include "WindowTestSupport.h"

#include "lighting/LightEffectBits.h"
#include "platform/TextIds.h"
#include "ui/LightPageIds.h"
#include "ui/pages/LightingPage.h"

#include "TavikUI/CColorButton.h"
#include "TavikUI/CirclePalette.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/DListBox.h"
#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MSlider.h"

#include <set>
#include <thread>

using namespace TavikUI;

namespace {

// Effect modes of the shipped MK71 layout.
constexpr int kModeOff = 1, kModeBreathing = 2, kModeSpectrum = 3, kModeStatic = 4, kModeWave = 5,
              kModeRipple = 6, kModeSnake = 8, kModeAreas = 9, kModeCustom = 11, kModeMusic = 12;
constexpr unsigned kIdApply = 111;
constexpr int kKeyEsc = 0x29, kKeyF1 = 0x3A, kKeyF2 = 0x3B, kKeyF5 = 0x3E;

class LightingPageTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_window->m_countWaitDialogs = true;
        m_window->OpenPage(PageTab::Lighting);
        Pump();
    }

    LightingService& Service() { return m_controller->Lighting(); }
    MControl* Control(unsigned id) { return m_window->GetControl(ID_PAGE_LIGHTING)->GetControl(id); }
    template <class T> T* As(unsigned id) { return dynamic_cast<T*>(Control(id)); }
    bool Shown(unsigned id) { return Control(id) && Control(id)->IsVisible(); }
    KeyboardCtrl* Picture() { return As<KeyboardCtrl>(kIdPreview); }

    void Notify(unsigned id, unsigned code, unsigned wparam = 0, long lparam = 0) {
        m_window->OnMessage(id, code, wparam, lparam);
        Pump();
    }
    // Selects `mode` in the effect list as a click on its row does.
    void Select(int mode) {
        auto* list = As<DListBox>(kIdEffectList);
        const int row = list->FindItemData(mode);
        ASSERT_GE(row, 0) << "mode " << mode << " not listed";
        Notify(kIdEffectList, NOTIFY_CLICK, static_cast<unsigned>(row));
        ASSERT_EQ(Service().Page().m_currentMode, mode);
    }
    LightModeRecord Stored(int mode) {
        LightModeRecord record;
        EXPECT_TRUE(m_db.LoadLightMode(m_db.GetSelectedProfile(), mode, record));
        return record;
    }
    std::array<int, 3> ShownRgb() {
        std::array<int, 3> rgb{};
        for (int c = 0; c < 3; ++c) {
            const int slider = As<MSlider>(kIdRedSlider + c)->GetProgress();
            const std::wstring field = As<MEdit>(kIdRedField + c)->GetControlTitle();
            EXPECT_EQ(field, std::to_wstring(slider)) << "channel " << c << " field and slider differ";
            rgb[c] = slider;
        }
        return rgb;
    }
    // The centre of key `code` in window coordinates.
    CPoint KeyCentre(int code) {
        for (KEY_INFO* key : Picture()->GetKeyItems())
            if (static_cast<int>(key->key_value) == code) {
                const CPoint offset = Picture()->GetPictureOffset();
                const CRect at = Picture()->GetRect();
                return {at.left + offset.x + key->rect.CenterPoint().x,
                        at.top + offset.y + key->rect.CenterPoint().y};
            }
        ADD_FAILURE() << "no key " << code;
        return {};
    }
};

std::array<int, 3> Channels(int colour) {
    return {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
}

} // namespace

// Catches an editor shown for an effect that does not offer it (or hidden for one that does), and a
// list selection that uploads the music effect.
TEST_F(LightingPageTest, EditorsFollowTheEffectsParameterBits) {
    enum Editor : unsigned {
        Bright = kIdBrightness,
        Speed = kIdSpeed,
        Horizontal = kIdDirectionLeft,
        Vertical = kIdDirectionTop,
        Set1 = kIdColourSet1First,
        Set2 = kIdColourSet2First,
        Set3 = kIdColourSet3First,
        Button = kIdColourButton,
        Multi = kIdMulticolour,
        Wheel = kIdColourWheel,
        Rgb = kIdRedSlider,
        Field = kIdRedField,
        Preset = kIdPresetFirst,
        Options = kIdOptionFirst,
        Slot = kIdCustomSlot,
        Apply = kIdApply,
        Music = kIdMusicEffect,
    };
    const std::vector<unsigned> all = {Bright, Speed,   Horizontal, Vertical, Set1, Set2,
                                       Set3,   Button,  Multi,      Wheel,    Rgb,  Field,
                                       Preset, Options, Slot,       Apply,    Music};
    const struct {
        int mode;
        std::set<unsigned> shown;
    } cases[] = {
        {kModeOff, {}},
        {kModeBreathing, {Bright, Speed, Button, Multi}},
        {kModeSpectrum, {Bright, Speed, Set1}},
        {kModeStatic, {Bright, Wheel, Rgb, Field, Preset}},
        {kModeWave, {Bright, Speed, Horizontal, Set2}},
        {kModeRipple, {Bright, Speed, Set3}},
        {kModeSnake, {Bright, Speed, Vertical}},
        {kModeAreas, {Bright, Options}},
        {kModeCustom, {Bright, Wheel, Rgb, Field, Preset, Slot, Apply}},
        {kModeMusic, {Music}},
    };
    for (const auto& c : cases) {
        Select(c.mode);
        for (unsigned id : all)
            EXPECT_EQ(Shown(id), c.shown.count(id) == 1) << "mode " << c.mode << " control " << id;
    }
    // Only the music effect is chosen without an upload.
    const int before = m_window->m_waitDialogs;
    Select(kModeStatic);
    EXPECT_EQ(m_window->m_waitDialogs, before + 1);
    Select(kModeMusic);
    EXPECT_EQ(m_window->m_waitDialogs, before + 1);
}

// Catches the wheel, a slider, a field or a preset changing the colour without the other editors (the
// wheel's ring included) following, a typed value outside 0-255 stored or shown unclamped, and a colour not
// stored.
TEST_F(LightingPageTest, ColourEditorsStayInStep) {
    Select(kModeStatic);
    auto* wheel = As<CirclePalette>(kIdColourWheel);
    const CRect w = wheel->GetRect();
    wheel->OnControlLButtonDown(MK_LBUTTON, CPoint(w.CenterPoint().x + 40, w.CenterPoint().y + 10));
    Pump();
    const std::array<int, 3> picked = Channels(static_cast<int>(wheel->GetSelectColor()));
    EXPECT_NE(picked, Channels(LightColours::kRed)) << "the pick must change the colour";
    EXPECT_EQ(ShownRgb(), picked) << "the wheel's colour";

    const struct {
        const char* what;
        std::function<void()> act;
        std::array<int, 3> rgb;
    } cases[] = {
        {"preset blue", [&] { Notify(kIdPresetFirst + 3, NOTIFY_CLICK); }, {0, 0, 255}},
        {"red slider dragged to 40",
         [&] {
             As<MSlider>(kIdRedSlider)->SetProgress(40);
             Notify(kIdRedSlider, NOTIFY_SCROLL, 40);
             Notify(kIdRedSlider, NOTIFY_CLICK);
         },
         {40, 0, 255}},
        {"green field typed 300",
         [&] {
             As<MEdit>(kIdGreenField)->SetTitle(L"300");
             Notify(kIdGreenField, NOTIFY_EDIT_END);
         },
         {40, 255, 255}},
        {"blue field typed 7",
         [&] {
             As<MEdit>(kIdBlueField)->SetTitle(L"7");
             Notify(kIdBlueField, NOTIFY_EDIT_END);
         },
         {40, 255, 7}},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(ShownRgb(), c.rgb) << c.what;
        EXPECT_EQ(Channels(Stored(kModeStatic).m_colorValue), c.rgb) << c.what << ": stored";
        EXPECT_EQ(Channels(static_cast<int>(wheel->GetSelectColor())), c.rgb)
            << c.what << ": the wheel's ring";
    }
}

// Catches a right-button band not painting the keys it covers with the chosen colour, a click not
// toggling its key, and apply not storing every key and queueing the colour table to the keyboard.
TEST_F(LightingPageTest, BandPaintsKeysAndApplySendsTheColourTable) {
    PlugKeyboard();
    Select(kModeCustom);
    ASSERT_TRUE(m_controller->WaitUntilIdle(std::chrono::seconds(10)));
    const size_t reportsBefore = m_emulator.State().log.size();
    Notify(kIdPresetFirst + 2, NOTIFY_CLICK); // green paint
    EXPECT_EQ(Service().Page().m_paintColour, LightColours::kGreen);
    ASSERT_TRUE(m_controller->WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(m_emulator.State().log.size(), reportsBefore) << "a paint colour alone sends nothing";

    // A band from the middle of Esc to the middle of F2 covers Esc, F1 and F2 (F1 sits between).
    KeyboardCtrl* picture = Picture();
    // A band needs height as well as width: one lower than 6 pixels selects nothing.
    CPoint from = KeyCentre(kKeyEsc), to = KeyCentre(kKeyF2);
    from.y -= 10;
    to.y += 10;
    picture->OnControlRButtonDown(MK_RBUTTON, from);
    picture->OnControlMouseMove(MK_RBUTTON, CPoint((from.x + to.x) / 2, to.y));
    picture->OnControlMouseMove(MK_RBUTTON, to);
    picture->OnControlRButtonUp(0, to);
    Pump();
    for (int key : {kKeyEsc, kKeyF1, kKeyF2}) {
        EXPECT_EQ(picture->GetKeyColor(key), static_cast<uint32_t>(LightColours::kGreen)) << "key " << key;
        EXPECT_EQ(Service().Page().m_keyColours.at(key), LightColours::kGreen) << "key " << key;
    }
    EXPECT_EQ(picture->GetKeyColor(kKeyF5), 0u);
    EXPECT_EQ(picture->GetCheckItemCount(), 0) << "the band's keys stay selected for the next band";

    // A left click paints one key; a second click on it takes the colour off again.
    const CPoint f5 = KeyCentre(kKeyF5);
    for (uint32_t expected : {static_cast<uint32_t>(LightColours::kGreen), 0u}) {
        picture->OnControlLButtonDown(MK_LBUTTON, f5);
        picture->OnControlLButtonUp(0, f5);
        Pump();
        EXPECT_EQ(Service().Page().m_keyColours.at(kKeyF5), static_cast<int>(expected));
    }
    // A band drawn with the left button paints as well (F5 to F6, F5 included even though its press
    // toggles it).
    const CPoint f6 = KeyCentre(kKeyF5 + 1);
    picture->OnControlLButtonDown(MK_LBUTTON, CPoint(f5.x, f5.y - 10));
    picture->OnControlMouseMove(MK_LBUTTON, CPoint(f6.x, f6.y + 10));
    picture->OnControlLButtonUp(0, CPoint(f6.x, f6.y + 10));
    Pump();
    for (int key : {kKeyF5, kKeyF5 + 1})
        EXPECT_EQ(Service().Page().m_keyColours.at(key), LightColours::kGreen) << "left band, key " << key;
    EXPECT_EQ(Service().Page().m_keyColours.at(kKeyF5 + 2), 0);
    EXPECT_TRUE(Service().StoredKeyColours().empty()) << "painting stores nothing before apply";

    Notify(kIdApply, NOTIFY_CLICK);
    ASSERT_TRUE(m_controller->WaitUntilIdle(std::chrono::seconds(10)));
    const std::map<int, int> stored = Service().StoredKeyColours();
    EXPECT_EQ(stored.size(), Service().Layout().m_keys.size());
    EXPECT_EQ(stored.at(kKeyEsc), LightColours::kGreen);
    EXPECT_EQ(stored.at(kKeyF2), LightColours::kGreen);
    EXPECT_EQ(stored.at(kKeyF5), LightColours::kGreen);
    EXPECT_EQ(stored.at(kKeyF5 + 2), 0);
    const EmulatorState state = m_emulator.State();
    // Esc and F1 are light positions 0 and 1; green is 00 FF 00 with the lit byte.
    for (int position : {0, 1, 2})
        EXPECT_EQ(std::vector<uint8_t>(state.colours.begin() + 4 * position,
                                       state.colours.begin() + 4 * position + 4),
                  (std::vector<uint8_t>{0x00, 0xFF, 0x00, 0xFF}))
            << "position " << position;
}

// Catches the page showing the old profile's effect after a switch, old-language effect names after a
// language change, and stale values after the device read reloaded the pages.
TEST_F(LightingPageTest, PageFollowsProfileLanguageAndReload) {
    Select(kModeStatic);
    ASSERT_EQ(m_controller->Profiles().AddProfile("Second"), ServiceOutcome::Done());
    Pump();
    m_window->OpenPage(PageTab::Lighting);
    Pump();
    Select(kModeSnake);
    const int second = m_db.GetSelectedProfile();
    std::vector<ProfileRecord> profiles;
    m_db.LoadProfiles(profiles);
    ASSERT_GE(profiles.size(), 2u);
    const int first = profiles.front().m_profileId;
    ASSERT_NE(first, second);

    ASSERT_EQ(m_controller->Profiles().SwitchToProfile(first), ServiceOutcome::Done());
    m_window->OpenPage(PageTab::Lighting);
    Pump();
    auto* list = As<DListBox>(kIdEffectList);
    EXPECT_EQ(list->GetCurData(), kModeStatic);
    EXPECT_TRUE(Shown(kIdColourWheel));
    EXPECT_FALSE(Shown(kIdDirectionTop));

    m_window->OnLanguageChosen(2052);
    Pump();
    const int row = list->FindItemData(kModeStatic);
    EXPECT_EQ(MRender::ToUtf8(list->GetItemText(row)), LoadText(TXT_EFFECT_STATIC));
    EXPECT_NE(LoadText(TXT_EFFECT_STATIC), "Static") << "the Chinese catalogue is loaded";
    m_window->OnLanguageChosen(1033);
    Pump();
    EXPECT_EQ(MRender::ToUtf8(list->GetItemText(row)), "Static");

    // The device read changed the stored brightness behind the page.
    LightModeRecord record = Stored(kModeStatic);
    record.m_brightness = 2;
    ASSERT_TRUE(m_db.UpdateLightMode(first, kModeStatic, record));
    m_window->ReloadPages(LOAD_LIGHTING);
    Pump();
    EXPECT_EQ(As<MSlider>(kIdBrightness)->GetProgress(), 2);
}

// Catches the capture running while the music effect is not shown (another effect, another page) or
// not running while it is, and the levels not reaching the keyboard.
TEST_F(LightingPageTest, MusicCaptureRunsOnlyWhileTheMusicEffectIsShown) {
    PlugKeyboard();
    Select(kModeStatic);
    ASSERT_TRUE(m_controller->WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_FALSE(m_window->AudioCaptureOpen());
    Select(kModeMusic);
    EXPECT_TRUE(m_window->AudioCaptureOpen());
    // A full-scale tone at the slider's full sensitivity sends 255.
    for (int i = 0; i < 200 && m_emulator.State().musicLevels.empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(m_emulator.State().musicLevels.empty());
    EXPECT_EQ(m_emulator.State().musicLevels.back().level, 255);

    m_window->SwitchPage(PageTab::Keys);
    Pump();
    EXPECT_FALSE(m_window->AudioCaptureOpen()) << "another page";
    m_window->OpenPage(PageTab::Lighting);
    Pump();
    EXPECT_TRUE(m_window->AudioCaptureOpen()) << "back on the page with the music effect";
    Select(kModeWave);
    EXPECT_FALSE(m_window->AudioCaptureOpen()) << "another effect";
    EXPECT_EQ(m_host.m_audioOpens, 2);
}

// Catches a slider drag queueing one upload per move, or losing its last value.
TEST_F(LightingPageTest, SliderDragQueuesFewUploadsAndEndsWithTheLastValue) {
    PlugKeyboard();
    Select(kModeStatic);
    ASSERT_TRUE(m_controller->WaitUntilIdle(std::chrono::seconds(10)));
    const size_t before = m_emulator.State().log.size();
    const auto started = LightingService::Clock::now();
    for (int i = 0; i < 100; ++i)
        Notify(kIdRedSlider, NOTIFY_SCROLL, static_cast<unsigned>(i * 2));
    const auto took = LightingService::Clock::now() - started;
    Notify(kIdRedSlider, NOTIFY_CLICK);
    ASSERT_TRUE(m_controller->WaitUntilIdle(std::chrono::seconds(10)));
    int effectReports = 0;
    const EmulatorState state = m_emulator.State();
    for (size_t i = before; i < state.log.size(); ++i)
        effectReports += state.log[i].kind == EmulatedReport::Kind::FeatureWrite &&
                         state.log[i].bytes.size() > 1 && state.log[i].bytes[1] == 0xF7;
    // How many depends on how long the moves took on this machine: a store per interval at most, and
    // the end's. The benchmark measures the count for a 60 Hz drag.
    EXPECT_LE(effectReports, took / LightingService::kDragStoreInterval + 2)
        << "moves took " << took.count() << " ns";
    EXPECT_GE(effectReports, 1);
    EXPECT_EQ(Stored(kModeStatic).m_colorValue & 0xFF, 198);
    ASSERT_TRUE(state.featureEffect);
    EXPECT_EQ((*state.featureEffect)[2], 198) << "the static effect's red travels in the direction byte";
}
