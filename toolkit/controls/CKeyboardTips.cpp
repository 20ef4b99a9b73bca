// The keyboard tip window: a nine-grid background and three centred lines, kept inside the screen.
#include "TavikUI/CKeyboardTips.h"

#include "TavikUI/MControlFont.h"
#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"

namespace TavikUI {

namespace {

// Draws the tip's three lines over the window background.
class TipLines : public MControlFont {
public:
    TipLines(MObject* parent, CRect rect, const CKeyboardTips& tips)
        : MControlFont(parent, 1, rect, L"", 1, 1, 0), m_tips(tips) {}

    // Each line gets its own fixed band, measured from the control's top and inset 10 pixels on
    // both sides. An overlong line is cut with an ellipsis rather than wrapped.
    void DrawControl(cairo_t* cr, CRect) override {
        struct Line {
            int top, height, size;
            uint32_t argb;
        };
        // Each entry holds the band's top offset, the band height, the font size and the ARGB
        // colour. The third line has the tallest band and the largest font.
        static constexpr Line kLines[3] = {
            {8, 20, 14, 0xFFC8C8C8}, {35, 20, 14, 0xFFFFFFFF}, {63, 24, 18, 0xFFFFFFFF}};
        const std::wstring family = GetFontFamily();
        for (int i = 0; i < 3; ++i) {
            const Line& l = kLines[i];
            CRect r(m_rect.left + 10, m_rect.top + l.top, m_rect.right - 10, m_rect.top + l.top + l.height);
            MRender::DrawText(cr, r, m_tips.GetLine(i), l.argb, TextFont{family, l.size, FontStyleRegular},
                              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
    }

private:
    // Read on every paint, so the text stored by ShowTips appears as soon as the window is
    // invalidated.
    const CKeyboardTips& m_tips;
};

} // namespace

bool CKeyboardTips::CreateTips(WindowHandle owner) {
    // A second call finds the window already made and reports success without creating another.
    if (m_hwnd) return true;
    // Popup and tool window, never activated: the tip must leave the focus where it is.
    return Create(owner, L"KeyboardTip Window", 0x96020080u, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                  CRect(0, 0, kWidth, kHeight)) != 0;
}

void CKeyboardTips::InitUI(CRect client) {
    SetLayeredWindow(1);
    LoadBKImage(L"img_tip_bk.png");
    SetBackMode(BackModeNineGrid, 6);
    EnableWndDrag(0);
    // The line control covers the whole client area and draws over the nine-grid background loaded
    // just above.
    m_pm.AddControl(std::make_unique<TipLines>(static_cast<MObject*>(this), client, *this), 1);
    m_ready = 1;
}

void CKeyboardTips::ShowTips(const std::wstring& first, const std::wstring& second, const std::wstring& third,
                             CPoint anchor, int key_bottom) {
    if (!m_hwnd) return;
    const bool same =
        first == m_lines[0] && second == m_lines[1] && third == m_lines[2] && anchor == m_anchor;
    // Returns early only when the same text at the same anchor is already on screen. A hidden
    // window with identical text still gets shown again.
    if (same && IsWindowVisible()) return;
    m_lines[0] = first;
    m_lines[1] = second;
    m_lines[2] = third;
    // An empty first line keeps the last position: the window is only repainted and shown where it
    // was.
    if (!first.empty()) {
        m_anchor = anchor;
        // Centres the tip horizontally on the anchor and puts its bottom on the anchor. For
        // example, anchor (500, 300) gives left 500 - kWidth/2 and bottom 300.
        CRect r(anchor.x - kWidth / 2, anchor.y - kHeight, anchor.x + kWidth / 2, anchor.y);
        Backend* backend = Manager::GetBackend();
        const CRect work = backend ? backend->GetWorkArea(r) : CRect();
        // With no backend or an empty work area, the rectangle is used as computed, without
        // clamping.
        if (!work.IsRectEmpty()) {
            // A key at the top edge of the screen gets its tip below it.
            if (r.top < work.top) r = CRect(r.left, key_bottom, r.right, key_bottom + kHeight);
            // Clamping shifts the tip rather than shrinking it. Left is tested before right, so a
            // tip wider than the work area ends flush with the right edge.
            if (r.left < work.left) r.OffsetRect(work.left - r.left, 0);
            if (r.right > work.right) r.OffsetRect(work.right - r.right, 0);
            // The bottom is checked after the flip below the key, so a flipped tip still stays on
            // screen.
            if (r.bottom > work.bottom) r.OffsetRect(0, work.bottom - r.bottom);
        }
        MoveWindow(r.left, r.top, kWidth, kHeight, 1);
    }
    m_pm.Invalidate();
    if (!IsWindowVisible()) ShowWindow(SW_SHOWNORMAL);
}

void CKeyboardTips::HideTips() {
    if (m_hwnd && IsWindowVisible()) ShowWindow(SW_HIDE);
}

} // namespace TavikUI
