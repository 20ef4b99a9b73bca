// Drags of the lighting page's sliders and wheel, and the music preview, against the shipped MK71
// layout, a real database and the emulated keyboard.
#include "LightingTestSupport.h"

#include "lighting/LightEffectBits.h"

namespace {
using Clock = LightingService::Clock;
using std::chrono::milliseconds;
} // namespace

// Catches a drag queueing one upload per move (the worker keeps up, so a waiting upload never absorbs
// the moves), and a drag whose last value is never stored or sent.
TEST_F(LightingTest, DragUploadsAFewTimesAndEndsWithItsLastValue) {
    const struct {
        const char* what;
        int mode;
        LightDrag control;
        int last;      // the value of the last move
        int sentByte;  // index into the effect report's m c d s b o
        int sentValue; // what that byte carries for `last`
    } cases[] = {
        {"brightness", kModeStatic, LightDrag::Brightness, 2, 4, 1},
        {"speed", kModeWave, LightDrag::Speed, 4, 3, 3},
        {"red channel", kModeStatic, LightDrag::Red, 99, 2, 99},
        {"green channel", kModeStatic, LightDrag::Green, 77, 3, 77},
    };
    for (const auto& c : cases) {
        ShowMode(c.mode);
        ASSERT_EQ(RunJobs(), 0);
        const Clock::time_point start = Clock::now();
        int uploads = 0;
        // 100 moves 16 ms apart (a 60 Hz pointer), the last one to `last`; the worker runs between moves.
        for (int i = 0; i < 100; ++i) {
            const int value = i == 99 ? c.last : (c.last + 1 + i) % 6;
            ASSERT_EQ(m_service.OnDragMove(c.control, value, start + milliseconds(16 * i)),
                      ServiceOutcome::Done());
            uploads += RunJobs();
        }
        ASSERT_EQ(m_service.OnDragEnd(), ServiceOutcome::Done());
        uploads += RunJobs();
        EXPECT_GE(uploads, 2) << c.what << ": the keyboard follows the drag while it lasts";
        EXPECT_LE(uploads, 4) << c.what;
        EXPECT_EQ(m_jobs.m_waitDialogs, 0) << c.what << ": no modal dialog in the middle of a drag";
        const EmulatorState state = m_emulator->State();
        ASSERT_TRUE(state.featureEffect) << c.what;
        EXPECT_EQ((*state.featureEffect)[c.sentByte], c.sentValue) << c.what;
        EXPECT_FALSE(m_service.DragPending());
    }
}

// Catches a move of one control dropping the value another control's drag still held, and a drag
// of an editor the effect does not offer being stored.
TEST_F(LightingTest, DragOfAnotherControlKeepsThePendingValue) {
    ShowMode(kModeStatic);
    const Clock::time_point t = Clock::now();
    ASSERT_EQ(m_service.OnDragMove(LightDrag::Red, 10, t), ServiceOutcome::Done());
    ASSERT_EQ(m_service.OnDragMove(LightDrag::Red, 20, t + milliseconds(10)), ServiceOutcome::Done());
    EXPECT_EQ(Stored(kModeStatic).m_colorValue & 0xFF, 255) << "the moves wait";
    EXPECT_EQ(m_service.Page().m_rgb[0], 20) << "but are shown at once";
    ASSERT_EQ(m_service.OnDragMove(LightDrag::Brightness, 3, t + milliseconds(20)), ServiceOutcome::Done());
    EXPECT_EQ(Stored(kModeStatic).m_colorValue & 0xFF, 20);
    ASSERT_EQ(m_service.OnDragEnd(), ServiceOutcome::Done());
    EXPECT_EQ(Stored(kModeStatic).m_brightness, 3);

    EXPECT_EQ(m_service.OnDragMove(LightDrag::Speed, 1, t + milliseconds(500)),
              ServiceOutcome::Ignored(kLightNotOffered));
    EXPECT_FALSE(m_service.DragPending());
}

// Catches a wheel drag on the custom effect uploading (it only sets the paint colour), and the paint
// colour not following the drag.
TEST_F(LightingTest, WheelDragOnTheCustomEffectOnlyPaints) {
    ShowMode(kModeCustom);
    const Clock::time_point t = Clock::now();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(m_service.OnDragMove(LightDrag::Wheel, 0x100 * i, t + milliseconds(i)),
                  ServiceOutcome::Done());
    ASSERT_EQ(m_service.OnDragEnd(), ServiceOutcome::Done());
    EXPECT_EQ(m_jobs.m_queue.size(), 0u);
    EXPECT_EQ(m_service.Page().m_paintColour, 0x900);
    EXPECT_EQ(Stored(kModeCustom).m_colorValue, 0x900);
}

// Catches a music preview that lights keys at level 0, leaves keys dark at full scale, or ignores
// the chosen music colour.
TEST_F(LightingTest, MusicPreviewLightsKeysFromTheLeft) {
    const int esc = 0x29, numMinus = 0x56;
    ASSERT_TRUE(m_service.Music().OnMusicColour(2)); // blue
    const struct {
        int level;
        bool escLit, numMinusLit;
    } cases[] = {{0, false, false}, {40, true, false}, {255, true, true}};
    for (const auto& c : cases) {
        const std::map<int, int> colours = m_service.MusicPreview(c.level);
        EXPECT_EQ(colours.size(), m_service.Layout().m_keys.size());
        EXPECT_EQ(colours.at(esc) == LightColours::kBlue, c.escLit) << "level " << c.level;
        EXPECT_EQ(colours.at(numMinus) == LightColours::kBlue, c.numMinusLit) << "level " << c.level;
    }
}
