// Slider, colour wheel, GIF picture, text label and picture: values, notifications and drawing.
#include "ToolkitTestSupport.h"

#include "TavikUI/CGifPicture.h"
#include "TavikUI/CirclePalette.h"
#include "TavikUI/MPicture.h"
#include "TavikUI/MSlider.h"
#include "TavikUI/MText.h"
#include "TavikUI/WheelGeometry.h"

#include <gif_lib.h>

namespace toolkit_test {
namespace {

class BasicControls : public ToolkitTest {
public:
    uint32_t At(int x, int y) { return Pixel(Dialog().m_pm, x, y); }
    // A 2 x 2 GIF of `frames` solid frames (red, green, blue, ...).
    void WriteGif(const std::string& name, int frames) {
        int error = 0;
        GifFileType* gif = EGifOpenFileName((m_dir / "skins" / "theme1" / name).c_str(), false, &error);
        ASSERT_NE(gif, nullptr);
        GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
        ColorMapObject* map = GifMakeMapObject(4, colours);
        EGifSetGifVersion(gif, true);
        EGifPutScreenDesc(gif, 2, 2, 2, 0, map);
        for (int f = 0; f < frames; ++f) {
            GraphicsControlBlock gcb{};
            gcb.DelayTime = 5;
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            GifByteType ext[4];
            size_t len = EGifGCBToExtension(&gcb, ext);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
            EGifPutImageDesc(gif, 0, 0, 2, 2, false, nullptr);
            GifPixelType line[2] = {static_cast<GifPixelType>(f % 3), static_cast<GifPixelType>(f % 3)};
            EGifPutLine(gif, line, 2);
            EGifPutLine(gif, line, 2);
        }
        GifFreeMapObject(map);
        EGifCloseFile(gif, &error);
    }
};

// Catches SetProgress accepting negatives, overshooting the maximum, or notifying.
TEST_F(BasicControls, SliderSetProgressClampsAndIgnores) {
    auto* s = AddOnBlack<MSlider>(75, CRect(0, 100, 236, 156));
    EXPECT_EQ(s->SetProgress(4), 4);
    EXPECT_EQ(s->SetProgress(-1), 4);
    EXPECT_EQ(s->SetProgress(99), 10);
    EXPECT_TRUE(Dialog().notes.empty());
    s->m_maxProgress = 5; // assigned directly, as the pages do: nothing moves until the next change
    EXPECT_EQ(s->GetProgress(), 10);
}

// Catches a thumb drawn away from the value's share of the free width.
TEST_F(BasicControls, SliderThumbSitsAtTheValuesShare) {
    WriteSkin("thumb.png", 4, 20, 36, {0xFF00FF00, 0xFF00FFFF, 0xFF0000FF, 0xFF808080});
    auto* s = AddOnBlack<MSlider>(75, CRect(0, 100, 220, 156));
    ASSERT_TRUE(s->SetThumbImage(L"thumb.png"));
    s->SetShowText(0);
    const struct { int value, thumb_left; } cases[] = {{0, 0}, {5, 100}, {10, 200}, {1, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        s->SetProgress(c.value);
        Repaint();
        EXPECT_EQ(s->GetThumbRect(), CRect(c.thumb_left, 0, c.thumb_left + 20, 36));
        EXPECT_EQ(At(c.thumb_left + 10, 118), 0xFF00FF00u);
        EXPECT_NE(At(c.thumb_left + 30 > 219 ? c.thumb_left - 10 : c.thumb_left + 30, 101), 0xFF00FF00u);
    }
}

// Catches a filled track that sticks out past the empty track's end near the maximum, or past the control
// itself with a narrow thumb: the track's upper half is red (filled), the lower blue (empty), the thumb
// see-through, so every red pixel must lie inside the empty track's span.
TEST_F(BasicControls, SliderFillEndsWithTheTrack) {
    cairo_surface_t* track = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 12);
    cairo_t* cr = cairo_create(track);
    MRender::DrawColor(cr, CRect(0, 0, 200, 6), 0xFFFF0000);
    MRender::DrawColor(cr, CRect(0, 6, 200, 12), 0xFF0000FF);
    cairo_destroy(cr);
    cairo_surface_write_to_png(track, (m_dir / "skins" / "theme1" / "track.png").c_str());
    cairo_surface_destroy(track);
    for (int thumbWidth : {20, 10}) {
        SCOPED_TRACE(thumbWidth);
        WriteSkin("thumb.png", 4, thumbWidth, 36, {0x00000000});
        auto* s = AddOnBlack<MSlider>(75, CRect(0, 100, 220, 156));
        ASSERT_TRUE(s->SetImage(L"track.png", 1));
        ASSERT_TRUE(s->SetThumbImage(L"thumb.png"));
        s->SetShowText(0);
        for (int value : {0, 5, 10}) {
            SCOPED_TRACE(value);
            s->SetProgress(value);
            Repaint();
            int lastRed = -1;
            for (int x = 0; x < 240; ++x)
                if (At(x, 117) == 0xFFFF0000u) lastRed = x;
            EXPECT_LT(lastRed, 212) << "the empty track ends at 212";
            if (value == 10) {
                EXPECT_GE(lastRed, 205) << "the filled track reaches the thumb";
            }
        }
        Dialog().m_pm.RemoveControl(s);
    }
}

// Catches a division by zero or a stray thumb when the range is empty or the thumb fills the control.
TEST_F(BasicControls, SliderWithoutRangeOrRoomStaysAtTheStart) {
    const struct { int min, max, width; } cases[] = {{3, 3, 200}, {0, 10, 36}, {0, 10, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        auto* s = AddOnBlack<MSlider>(75, CRect(0, 100, c.width, 156));
        s->m_minProgress = c.min;
        s->m_maxProgress = c.max;
        s->SetProgress(c.max);
        Click(Dialog(), c.width - 1, 110);
        Click(Dialog(), 1, 110);
        EXPECT_EQ(s->GetThumbRect().left, 0);
        Dialog().m_pm.RemoveControl(s);
    }
}

// Catches the far-right press falling short of the maximum, and presses or drags without notifications.
TEST_F(BasicControls, SliderPressDragAndRelease) {
    WriteSkin("thumb.png", 4, 20, 36, {0xFF00FF00, 0xFF00FFFF, 0xFF0000FF, 0xFF808080});
    auto* s = AddOnBlack<MSlider>(75, CRect(0, 100, 220, 156));
    s->SetThumbImage(L"thumb.png");
    s->m_minProgress = 1;
    s->m_maxProgress = 4;
    Post(Dialog(), WM_MOUSEMOVE, 0, 219, 110);
    Post(Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, 219, 110);
    Post(Dialog(), WM_LBUTTONUP, 0, 219, 110);
    Manager::PumpPending();
    EXPECT_EQ(s->GetProgress(), 4);
    ASSERT_EQ(Dialog().notes.size(), 2u);
    EXPECT_EQ(Dialog().notes[0], (Notification{75, NOTIFY_SCROLL, 4, 0}));
    EXPECT_EQ(Dialog().notes[1], (Notification{75, NOTIFY_CLICK, 0, 0}));
    Dialog().notes.clear();
    Post(Dialog(), WM_MOUSEMOVE, 0, 210, 110);
    Post(Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, 210, 110); // on the thumb: dragging
    Post(Dialog(), WM_MOUSEMOVE, MK_LBUTTON, 5, 110);
    Manager::PumpPending();
    EXPECT_EQ(s->GetState(), 2);
    EXPECT_EQ(s->GetProgress(), 1);
    Post(Dialog(), WM_LBUTTONUP, 0, 5, 110);
    Manager::PumpPending();
    EXPECT_EQ(Dialog().notes.back(), (Notification{75, NOTIFY_CLICK, 0, 0}));
    EXPECT_EQ(Dialog().notes.front(), (Notification{75, NOTIFY_SCROLL, 1, 0}));
}

// Catches wheel and arrow keys that move past the ends or report nothing.
TEST_F(BasicControls, SliderWheelAndArrowsStepByOne) {
    auto* s = AddOnBlack<MSlider>(75, CRect(0, 100, 236, 156));
    s->SetProgress(10);
    Move(Dialog(), 100, 120);
    CPoint at = Dialog().ClientToScreen(CPoint(100, 120));
    Manager::PostMessage(Dialog().GetSafeHwnd(), WM_MOUSEWHEEL, MakeWParam(0, 120), MakeLParam(at.x, at.y));
    Manager::PumpPending();
    EXPECT_EQ(s->GetProgress(), 10); // already at the top: no change, no notification
    EXPECT_TRUE(Dialog().notes.empty());
    Manager::PostMessage(Dialog().GetSafeHwnd(), WM_MOUSEWHEEL,
                         MakeWParam(0, static_cast<unsigned>(-120) & 0xFFFF), MakeLParam(at.x, at.y));
    Manager::PumpPending();
    EXPECT_EQ(s->GetProgress(), 9);
    EXPECT_EQ(Dialog().notes, (std::vector<Notification>{{75, NOTIFY_CLICK, 0, 0}}));
    Dialog().notes.clear();
    Dialog().m_pm.SetFocusControl(s);
    Key(Dialog(), VK_LEFT);
    Key(Dialog(), VK_END);
    EXPECT_EQ(s->GetProgress(), 10);
    EXPECT_EQ(Dialog().notes.front(), (Notification{75, NOTIFY_SCROLL, 8, 0}));
}

// Catches picks outside the wheel's radius, and a colour not taken from under the point.
TEST_F(BasicControls, PaletteIgnoresFarPressesAndReportsTheColour) {
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 140, 140);
    cairo_t* cr = cairo_create(img);
    MRender::DrawColor(cr, CRect(0, 0, 70, 140), 0xFFFF0000);
    MRender::DrawColor(cr, CRect(70, 0, 140, 140), 0xFF0000FF);
    cairo_destroy(cr);
    cairo_surface_write_to_png(img, (m_dir / "skins" / "theme1" / "wheel.png").c_str());
    cairo_surface_destroy(img);
    auto* p = AddOnBlack<CirclePalette>(116, CRect(0, 0, 140, 140));
    ASSERT_TRUE(p->SetImage(L"wheel.png", 1));
    Click(Dialog(), 2, 2); // 96 pixels from the centre
    EXPECT_TRUE(Dialog().notes.empty());
    Click(Dialog(), 30, 70);
    ASSERT_EQ(Dialog().notes.size(), 1u);
    EXPECT_EQ(Dialog().notes[0], (Notification{116, NOTIFY_COLOR, 0, 0x0000FF}));
    EXPECT_EQ(p->GetThumbRect(), CRect(25, 65, 35, 75));
    Click(Dialog(), 110, 70);
    EXPECT_EQ(p->GetSelectColor(), 0xFF0000u);
    Click(Dialog(), 110, 70); // the same point: no second report
    EXPECT_EQ(Dialog().notes.size(), 2u);
}

// Catches a ring shown for a colour away from where the generated wheel picture has that colour (pure red
// shown at the upper right while the picture has it at the right): the painted pixel under the ring must
// have the colour's hue and saturation, and the ring lie at the hue's angle.
TEST_F(BasicControls, PaletteRingSitsOnTheColourItShows) {
    std::filesystem::copy_file(MOLVANE_BINARY_DIR "/bin/skins/theme1/img_circlepalette.png",
                               m_dir / "skins" / "theme1" / "img_circlepalette.png");
    auto* p = AddOnBlack<CirclePalette>(116, CRect(20, 20, 160, 160));
    ASSERT_TRUE(p->SetImage(L"img_circlepalette.png", 1));
    const CPoint centre(90, 90);
    const auto ring = [p] { return p->GetThumbRect().CenterPoint(); };
    EXPECT_EQ(ring(), CPoint(157, 90)) << "a new wheel shows red, at its right edge";
    const struct {
        const char* name;
        int r, g, b;
        double angle; // degrees, counter-clockwise from the right
    } colours[] = {
        {"red", 255, 0, 0, 0},        {"yellow", 255, 255, 0, 60}, {"green", 0, 255, 0, 120},
        {"cyan", 0, 255, 255, 180},   {"blue", 0, 0, 255, 240},    {"magenta", 255, 0, 255, 300},
        {"orange", 255, 128, 0, 30},  {"dark red", 128, 0, 0, 0},  {"pale blue", 128, 128, 255, 240},
        {"white", 255, 255, 255, -1}, {"black", 0, 0, 0, -1},
    };
    for (const auto& c : colours) {
        SCOPED_TRACE(c.name);
        p->SetSelectColor(static_cast<uint32_t>(c.r | (c.g << 8) | (c.b << 16)));
        Repaint();
        const CPoint at = ring();
        double hue = 0, saturation = 0, shownHue = 0, shownSaturation = 0;
        wheel::HueSaturationOf(c.r, c.g, c.b, hue, saturation);
        const uint32_t pixel = At(at.x, at.y);
        wheel::HueSaturationOf((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF, shownHue,
                               shownSaturation);
        EXPECT_NEAR(shownSaturation, saturation, 0.06) << std::hex << pixel;
        if (c.angle < 0) {
            EXPECT_LE(std::abs(at.x - centre.x) + std::abs(at.y - centre.y), 1) << "a grey is in the middle";
            continue;
        }
        const double wrap = std::remainder(shownHue - hue, 1.0) * 360;
        EXPECT_NEAR(wrap, 0, 3) << std::hex << pixel;
        const double angle = std::atan2(-(at.y + 0.5 - centre.y), at.x + 0.5 - centre.x) * 180 / M_PI;
        EXPECT_NEAR(std::remainder(angle - c.angle, 360.0), 0, 2) << at.x << "," << at.y;
    }
    EXPECT_TRUE(Dialog().notes.empty()) << "a colour shown from elsewhere is not reported as picked";

    // A pick keeps its ring where it was made, and the colour it reports is shown there.
    Click(Dialog(), 60, 70);
    ASSERT_EQ(Dialog().notes.size(), 1u);
    EXPECT_EQ(ring(), CPoint(60, 70));
    p->SetSelectColor(p->GetSelectColor());
    EXPECT_EQ(ring(), CPoint(60, 70));
    const CPoint back = p->PointOf(p->GetSelectColor());
    EXPECT_LE(std::abs(back.x - 60) + std::abs(back.y - 70), 2) << back.x << "," << back.y;
}

// Catches a still GIF reported as animated, and animation that does not advance every fifth tick.
TEST_F(BasicControls, GifAnimatesOnlyWithSeveralFrames) {
    WriteGif("still.gif", 1);
    WriteGif("spin.gif", 3);
    auto* still = AddOnBlack<CGifPicture>(1, CRect(0, 0, 20, 20));
    ASSERT_TRUE(still->SetImage(L"still.gif", 4));
    EXPECT_EQ(still->SetRunState(1, 0), 0);
    auto* spin = AddOnBlack<CGifPicture>(2, CRect(30, 0, 50, 20));
    ASSERT_TRUE(spin->SetImage(L"spin.gif", 4));
    EXPECT_EQ(spin->GetFrameCount(), 3);
    EXPECT_EQ(spin->SetRunState(1, 0), 1);
    Repaint();
    EXPECT_EQ(At(40, 10), 0xFFFF0000u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(spin->OnTimer(), 1);
    EXPECT_EQ(spin->GetShownFrame(), 0);
    spin->OnTimer();
    EXPECT_EQ(spin->GetShownFrame(), 1);
    Dialog().UpdateWindow();
    EXPECT_EQ(At(40, 10), 0xFF00FF00u);
    for (int i = 0; i < 10; ++i)
        spin->OnTimer();
    EXPECT_EQ(spin->GetShownFrame(), 0); // wrapped after the last frame
    spin->SetRunState(0, 2);
    EXPECT_EQ(spin->OnTimer(), 0); // stopped: the timer may sleep
}

// Catches a marked run drawn in the wrong colour or the mark ignored before its start index.
TEST_F(BasicControls, TextMarkRunTakesTheMarkColour) {
    ProbeDialog& dlg = Dialog();
    dlg.m_pm.SetBackColor(0x000000, 0x000000);
    auto* t = static_cast<MText*>(dlg.m_pm.AddControl(
        std::make_unique<MText>(static_cast<MObject*>(&dlg), 1, CRect(0, 0, 300, 30), L"ab WWWW cd", 1), 1));
    t->SetTextColor(0xFFFFFFFF);
    t->SetFont(nullptr, 20, FontStyleBold);
    t->SetMarkText(L"WWWW", 0xFF00FF00, 0);
    Repaint();
    auto count = [&](uint32_t colour) {
        int n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 300; ++x)
                n += At(x, y) == colour;
        return n;
    };
    EXPECT_GT(count(0xFF00FF00), 20);
    EXPECT_GT(count(0xFFFFFFFF), 10);
    t->SetMarkText(L"WWWW", 0xFF00FF00, 5); // the mark must start at or after index 5: not found
    Dialog().UpdateWindow();
    EXPECT_EQ(count(0xFF00FF00), 0);
}

// Catches show modes that place, tile or stretch the picture wrongly.
TEST_F(BasicControls, PictureShowModes) {
    WriteSkin("pic.png", 1, 10, 10, {0xFFFF0000});
    auto* p = AddOnBlack<MPicture>(30, CRect(0, 0, 40, 40));
    ASSERT_TRUE(p->SetImage(L"pic.png", 1));
    EXPECT_EQ(p->SetImage(L"missing.png", 1), 0);
    const struct {
        int mode;
        unsigned h, v;
        CPoint red, black;
    } cases[] = {
        {MPicture::ShowOwnSize, 0, 0, {5, 5}, {15, 15}},     {MPicture::ShowOwnSize, 1, 4, {20, 20}, {5, 5}},
        {MPicture::ShowOwnSize, 2, 8, {35, 35}, {20, 20}},   {MPicture::ShowTiled, 0, 0, {35, 35}, {-1, -1}},
        {MPicture::ShowStretched, 0, 0, {39, 39}, {45, 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        p->SetAlignment(c.h, c.v);
        p->SetShowMode(c.mode, 4);
        Repaint();
        EXPECT_EQ(At(c.red.x, c.red.y), 0xFFFF0000u);
        if (c.black.x >= 0) {
            EXPECT_EQ(At(c.black.x, c.black.y) & 0xFFFFFF, 0u);
        }
    }
}

} // namespace
} // namespace toolkit_test
