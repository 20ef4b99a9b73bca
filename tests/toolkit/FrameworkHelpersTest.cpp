// Helpers every control relies on: containers that pass notifications and repaints on, the window background
// under a control, strip frames at their own size, the text call, window icon, topmost and owner, and scale.
#include "ToolkitTestSupport.h"

#include "TavikUI/CArea.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MScroll.h"

namespace toolkit_test {
namespace {

using FrameworkHelpers = ToolkitTest;

bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(x - y) > tolerance) return false;
    }
    return true;
}

// The un-premultiplied pixel at device coordinates of any image surface.
uint32_t SurfacePixel(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    uint32_t a = p >> 24;
    if (a == 0) return 0;
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

// A control that shows, through its own cache, exactly the window picture that lies under it.
class BackdropProbe : public MControl {
public:
    BackdropProbe(MObject* parent, unsigned id, CRect rect) : MControl(parent, id, rect, 1, 1, 1) {}
    void DrawControl(cairo_t* cr, CRect) override {
        if (!m_cacheValid || !m_memDC.surface) {
            cairo_t* c = cairo_create(UpdateMemDC(m_rect.Width(), m_rect.Height()));
            CopyWindowBackground(c);
            cairo_destroy(c);
        }
        MRender::BitBlt(cr, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_memDC.surface, 0, 0);
    }
};

// A panel that draws its scrolled content, as list-like panels do.
class ScrollingPanel : public MPanel {
public:
    using MPanel::MPanel;
    int DrawSubControls(cairo_t* cr, CRect paint_rect) override {
        if (!IsOverflowing()) return MPanel::DrawSubControls(cr, paint_rect);
        DrawScrolledChildren(cr, paint_rect);
        return 1;
    }
};

// A plain control that holds children, like a tab strip holds its pages; records what its children report.
class Holder : public ProbeControl {
public:
    using ProbeControl::ProbeControl;
    long OnMessage(unsigned id, unsigned code, unsigned, long) override {
        seen.push_back({id, code});
        return id == swallowed ? 1 : 0;
    }
    std::vector<std::pair<unsigned, unsigned>> seen;
    unsigned swallowed = 0;
};

// Catches a plain control that swallows its children's notifications and repaint requests.
TEST_F(FrameworkHelpers, ChildrenOfAPlainControlNotifyAndRepaint) {
    ProbeDialog& dlg = Dialog();
    auto* holder = dlg.AddProbe<Holder>(10, CRect(20, 20, 220, 220), 0xFF202020);
    auto* page = static_cast<ProbeControl*>(
        holder->AddChild(std::make_unique<ProbeControl>(holder, 11, CRect(40, 40, 120, 120), 0xFF00FF00), 1));
    auto* kept = static_cast<ProbeControl*>(holder->AddChild(
        std::make_unique<ProbeControl>(holder, 12, CRect(140, 40, 200, 120), 0xFF0000FF), 1));
    holder->swallowed = 12;
    Click(dlg, 60, 60);
    Click(dlg, 150, 60);
    // The holder sees both children first; only the one it does not keep reaches the dialog.
    const std::vector<std::pair<unsigned, unsigned>> seen = {
        {11, NOTIFY_PRESS}, {11, NOTIFY_CLICK}, {12, NOTIFY_PRESS}, {12, NOTIFY_CLICK}};
    EXPECT_EQ(holder->seen, seen);
    const std::vector<Notification> expected = {{11, NOTIFY_PRESS, 0, 0}, {11, NOTIFY_CLICK, 0, 0}};
    EXPECT_EQ(dlg.notes, expected);

    dlg.UpdateWindow();
    const int page_draws = page->draws;
    const int kept_draws = kept->draws;
    page->UpdateControl(1, 0);
    EXPECT_EQ(page->GetUpdate(), 0);
    dlg.UpdateWindow();
    EXPECT_EQ(dlg.m_pm.GetLastPaintRect(), CRect(40, 40, 120, 120));
    EXPECT_EQ(page->draws, page_draws + 1);
    EXPECT_EQ(kept->draws, kept_draws);
}

// Catches a background copy that ignores the scroll offset of the panels a control sits in, at 1x and 2x.
TEST_F(FrameworkHelpers, BackgroundUnderAControlIsRightInsideScrolledPanels) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        m_dialog.reset();
        m_backend->SetDesktopScale(scale);
        ProbeDialog& dlg = Dialog();
        dlg.m_pm.SetBackColor(0x000000, 0x000000);
        // A red band in the window at y 60..80, under where the scrolled child will appear.
        auto* band = static_cast<CArea*>(dlg.CreateArea(L"CArea", 1, CRect(20, 60, 120, 80), L"", 1, 1));
        band->SetTransparent(0, 0, 0x0000FF);
        auto* panel = static_cast<ScrollingPanel*>(dlg.m_pm.AddControl(
            std::make_unique<ScrollingPanel>(static_cast<MObject*>(&dlg), 2, CRect(0, 0, 200, 200), 1), 1));
        panel->AddChild(std::make_unique<BackdropProbe>(panel, 3, CRect(20, 110, 120, 130)), 1);
        panel->SetVirtualHeight(400);
        // Offset = (400 - 200) * 100 / 400 = 50: the child's content row 110 shows at window row 60.
        panel->GetScrollVertical()->SetPos(100);
        ASSERT_EQ(panel->GetScrollOffset(), CPoint(0, 50));
        dlg.m_pm.Invalidate();
        dlg.UpdateWindow();
        EXPECT_EQ(dynamic_cast<MControl*>(dlg.GetControl(3))->GetRectInWindow(), CRect(20, 60, 120, 80));
        EXPECT_TRUE(Near(Pixel(dlg.m_pm, 30 * scale, 65 * scale), 0xFFFF0000))
            << std::hex << Pixel(dlg.m_pm, 30 * scale, 65 * scale);
    }
}

// Catches a strip frame stretched to a rectangle instead of drawn at its own size, or an unclamped index.
TEST_F(FrameworkHelpers, OneFrameOfAStripAtItsOwnSize) {
    cairo_surface_t* strip = MRender::CreateARGB32Bitmap(30, 8);
    cairo_t* c = cairo_create(strip);
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int i = 0; i < 3; ++i)
        MRender::DrawColor(c, CRect(i * 10, 0, i * 10 + 10, 8), colours[i]);
    cairo_destroy(c);
    struct Case {
        int index;
        uint32_t colour;
    };
    for (Case k : {Case{1, 0xFF00FF00}, Case{0, 0xFFFF0000}, Case{7, 0xFF0000FF}, Case{-3, 0xFFFF0000}}) {
        SCOPED_TRACE(k.index);
        cairo_surface_t* dst = MRender::CreateARGB32Bitmap(40, 20);
        cairo_t* cr = cairo_create(dst);
        MRender::DrawStripFrame(cr, strip, 10, 8, k.index, CPoint(5, 5));
        cairo_destroy(cr);
        EXPECT_EQ(SurfacePixel(dst, 5, 5), k.colour);
        EXPECT_EQ(SurfacePixel(dst, 14, 12), k.colour);
        EXPECT_EQ(SurfacePixel(dst, 15, 5), 0u);
        EXPECT_EQ(SurfacePixel(dst, 5, 13), 0u);
        EXPECT_EQ(SurfacePixel(dst, 4, 5), 0u);
        cairo_surface_destroy(dst);
    }
    cairo_surface_destroy(strip);
}

// Catches a text call that drops the alpha of its ARGB colour or ignores the alignment flags.
TEST_F(FrameworkHelpers, TextCallTakesArgbAndFormatFlags) {
    struct Case {
        unsigned format;
        bool left_half, right_half;
    };
    const Case cases[] = {{DT_LEFT | DT_VCENTER | DT_SINGLELINE, true, false},
                          {DT_RIGHT | DT_VCENTER | DT_SINGLELINE, false, true},
                          {DT_CENTER | DT_WORDBREAK, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.format);
        cairo_surface_t* s = MRender::CreateARGB32Bitmap(300, 40);
        cairo_t* cr = cairo_create(s);
        MRender::DrawText(cr, CRect(0, 0, 300, 40), L"WWWW", 0x80FF0000, TextFont{L"", 16, FontStyleBold},
                          k.format);
        cairo_destroy(cr);
        int max_alpha = 0;
        bool left = false, right = false;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 300; ++x) {
                uint32_t p = SurfacePixel(s, x, y);
                if (!p) continue;
                max_alpha = std::max<int>(max_alpha, p >> 24);
                (x < 150 ? left : right) = true;
                EXPECT_EQ(p & 0x00FFFFFF, 0xFF0000u);
            }
        }
        EXPECT_NEAR(max_alpha, 0x80, 2);
        EXPECT_EQ(left, k.left_half);
        EXPECT_EQ(right, k.right_half);
        cairo_surface_destroy(s);
    }
}

// Catches window icon, topmost and owner operations that never reach the window system.
TEST_F(FrameworkHelpers, IconTopmostAndOwnerReachTheWindow) {
    WriteSkin("app_icon.png", 1, 16, 16, {0xFF336699});
    ProbeDialog& owner = Dialog();
    ProbeDialog child;
    child.Create(owner.GetSafeHwnd(), L"child", WS_POPUP, WS_EX_TOPMOST, CRect(0, 0, 100, 100));
    const auto* rec = m_backend->Find(child.GetSafeHwnd());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->owner, owner.GetSafeHwnd());
    EXPECT_TRUE(rec->topmost);
    child.SetTopmost(false);
    EXPECT_FALSE(m_backend->Find(child.GetSafeHwnd())->topmost);
    EXPECT_FALSE(child.IsTopmost());
    child.SetOwner(0);
    EXPECT_EQ(m_backend->Find(child.GetSafeHwnd())->owner, 0u);
    EXPECT_EQ(child.SetIcon(L"no_such_icon.png"), 0);
    EXPECT_EQ(child.SetIcon(L"app_icon.png"), 1);
    EXPECT_EQ(m_backend->Find(child.GetSafeHwnd())->icon_width, 16);
}

// A control that draws a one-pixel vertical line at logical x 10 and a one-pixel-wide bar at x 30.
class HairlineProbe : public MControl {
public:
    HairlineProbe(MObject* parent, unsigned id, CRect rect) : MControl(parent, id, rect, 1, 1, 1) {}
    void DrawControl(cairo_t* cr, CRect) override {
        cairo_save(cr);
        MRender::SetSourceARGB(cr, 0xFFFFFFFF);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, 10.5, 0);
        cairo_line_to(cr, 10.5, 50);
        cairo_stroke(cr);
        cairo_restore(cr);
        MRender::DrawColor(cr, CRect(30, 0, 31, 50), 0xFFFFFFFF);
    }
};

// Catches a 2x window painted at 1x and scaled up (blurred, two-pixel-soft lines) or with layout in device
// pixels: a one-pixel line must cover exactly `scale` device columns, fully.
TEST_F(FrameworkHelpers, TwoTimesScaleKeepsLinesCrisp) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        m_dialog.reset();
        m_backend->SetDesktopScale(scale);
        ProbeDialog& dlg = Dialog();
        dlg.m_pm.SetBackColor(0x000000, 0x000000);
        dlg.m_pm.AddControl(
            std::make_unique<HairlineProbe>(static_cast<MObject*>(&dlg), 1, CRect(0, 0, 60, 60)), 1);
        dlg.m_pm.Invalidate();
        dlg.UpdateWindow();
        cairo_surface_t* s = dlg.m_pm.GetSurface();
        EXPECT_EQ(cairo_image_surface_get_width(s), 400 * scale);
        EXPECT_EQ(MRender::ImageWidth(s), 400);
        EXPECT_EQ(dlg.m_pm.GetScale(), scale);
        EXPECT_EQ(m_backend->Find(dlg.GetSafeHwnd())->present_width, 400 * scale);
        for (int x0 : {10, 30}) {
            SCOPED_TRACE(x0);
            EXPECT_TRUE(Near(Pixel(dlg.m_pm, x0 * scale - 1, 20 * scale), 0xFE000000));
            for (int d = 0; d < scale; ++d)
                EXPECT_EQ(Pixel(dlg.m_pm, x0 * scale + d, 20 * scale), 0xFFFFFFFFu);
            EXPECT_TRUE(Near(Pixel(dlg.m_pm, (x0 + 1) * scale, 20 * scale), 0xFE000000));
        }
        // Input stays in logical pixels: a click at logical (50, 50) lands on the control there.
        ProbeControl* probe = dlg.AddProbe(2, CRect(100, 100, 150, 150));
        Click(dlg, 120, 120);
        EXPECT_EQ(probe->downs, 1);
        EXPECT_EQ(probe->last_down, CPoint(120, 120));
    }
}

// Catches a 2x window that takes the 1x image and stretches it, or reports frame sizes in device pixels.
TEST_F(FrameworkHelpers, TwoTimesWindowsTakeTheAt2xImageWithLogicalFrameSizes) {
    WriteSkin("knob.png", 2, 10, 8, {0xFFFF0000, 0xFF00FF00});
    WriteSkin("knob@2x.png", 2, 20, 16, {0xFF0000FF, 0xFFFFFF00});
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        m_dialog.reset();
        m_backend->SetDesktopScale(scale);
        ProbeDialog& dlg = Dialog();
        ImgResInfo* info = dlg.m_pm.AddImgResInfo(L"knob.png", 2);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->frame_width, 10);
        EXPECT_EQ(info->height, 8);
        EXPECT_EQ(MRender::SurfaceScale(info->image), scale);
        cairo_surface_t* dst = MRender::CreateARGB32Bitmap(20, 10, scale);
        cairo_t* cr = cairo_create(dst);
        MRender::DrawStripFrame(cr, info->image, info->frame_width, info->height, 1, CPoint(0, 0));
        cairo_destroy(cr);
        const uint32_t second = scale == 2 ? 0xFFFFFF00 : 0xFF00FF00;
        EXPECT_EQ(SurfacePixel(dst, 0, 0), second);
        EXPECT_EQ(SurfacePixel(dst, 10 * scale - 1, 8 * scale - 1), second);
        EXPECT_EQ(SurfacePixel(dst, 10 * scale, 0), 0u);
        cairo_surface_destroy(dst);
    }
    // A name without an @2x twin still loads at 2x, as the 1x picture.
    WriteSkin("plain.png", 1, 6, 6, {0xFF123456});
    EXPECT_NE(Dialog().m_pm.AddImgResInfo(L"plain.png", 1), nullptr);
    EXPECT_EQ(MRender::HiDpiName(L"a/b.c/knob.png"), L"a/b.c/knob@2x.png");
    EXPECT_EQ(MRender::HiDpiName(L"a.b/knob"), L"a.b/knob@2x");
}

} // namespace
} // namespace toolkit_test
