// The key function picker: its catalogue, hover with tooltips for the icon items, and the press.
#include "TavikUI/KeyFuncControl.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PaintManager.h"

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"KeyFuncControl", ControlFactory::ShapeD<KeyFuncControl>);

// One catalogue entry; its coordinates are relative to the control.
struct CatalogueItem {
    const wchar_t* text; // an icon file name for the first row
    int data;
    int left, top, right, bottom;
};

constexpr int kIconSize = 20;

// Rows of keys where every key is 36 wide and 28 high unless given otherwise.
std::vector<CatalogueItem> Catalogue() {
    // The catalogue is rebuilt on every call. Its first 18 entries are the icon row; all later
    // entries are text keys.
    static const wchar_t* const kIcons[] = {
        L"icon//icon_pc.png",           L"icon//icon_cal.png",       L"icon//icon_email.png",
        L"icon//icon_multimedia.png",   L"icon//icon_playpause.png", L"icon//icon_stop.png",
        L"icon//icon_pre.png",          L"icon//icon_next.png",      L"icon//icon_vol_down.png",
        L"icon//icon_vol_up.png",       L"icon//icon_vol_mute.png",  L"icon//icon_home.png",
        L"icon//icon_web_refresh.png",  L"icon//icon_web_stop.png",  L"icon//icon_web_backward.png",
        L"icon//icon_web_foreward.png", L"icon//icon_favorites.png", L"icon//icon_web_search.png"};
    // Runs parallel to kIcons: entry i carries the item data of icon i.
    static const int kIconData[] = {249, 242, 240, 232, 238, 236, 237, 239, 233,
                                    234, 235, 241, 246, 245, 243, 244, 248, 247};
    std::vector<CatalogueItem> out;
    // Icons are spaced 50 apart and are 43 wide, so the last one (i = 17) spans 850..893.
    for (int i = 0; i < 18; ++i)
        out.push_back({kIcons[i], kIconData[i], i * 50, 0, i * 50 + 43, 28});
    // Arguments run top before left, the reverse of the CatalogueItem field order. A right of -1
    // means a 36-wide key, and height defaults to 28.
    auto key = [&out](const wchar_t* text, int data, int top, int left, int right = -1, int height = 28) {
        out.push_back({text, data, left, top, right < 0 ? left + 36 : right, top + height});
    };
    // Row 1: Esc, F1-F12 in groups of four, Print, Scroll Lock, Pause.
    key(L"Esc", 41, 38, 0);
    static const wchar_t* const kF[] = {L"F1", L"F2", L"F3", L"F4",  L"F5",  L"F6",
                                        L"F7", L"F8", L"F9", L"F10", L"F11", L"F12"};
    static const int kGroupLeft[] = {78, 260, 442};
    // Three groups of four at a 39-pixel pitch. F6 (i = 5) starts at 260 + 39 = 299 and ends at
    // 335.
    for (int i = 0; i < 12; ++i)
        key(kF[i], 58 + i, 38, kGroupLeft[i / 4] + (i % 4) * 39);
    key(L"Print", 70, 38, 616);
    key(L"Scroll Lock", 71, 38, 655);
    key(L"Pause", 72, 38, 694);
    // Row 2: digits.
    key(L"~", 53, 76, 0);
    static const wchar_t* const kDigits[] = {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"0"};
    // Digits start at 39 with a 39-pixel pitch, so "0" (i = 9) sits at 390..426.
    for (int i = 0; i < 10; ++i)
        key(kDigits[i], 30 + i, 76, 39 + i * 39);
    key(L"-", 45, 76, 429);
    key(L"=", 46, 76, 468);
    key(L"Back", 42, 76, 507, 595);
    key(L"Ins", 73, 76, 616);
    key(L"Home", 74, 76, 655);
    key(L"PgUp", 75, 76, 694);
    key(L"NumLock", 83, 76, 750);
    key(L"/", 84, 76, 789);
    key(L"*", 85, 76, 828);
    key(L"-", 86, 76, 867);
    // Row 3: Tab row.
    key(L"Tab", 43, 109, 0, 75);
    static const wchar_t* const kTop[] = {L"Q", L"W", L"E", L"R", L"T", L"Y", L"U", L"I", L"O", L"P"};
    static const int kTopData[] = {20, 26, 8, 21, 23, 28, 24, 12, 18, 19};
    for (int i = 0; i < 10; ++i)
        key(kTop[i], kTopData[i], 109, 78 + i * 39);
    key(L"[", 47, 109, 468, 503);
    key(L"]", 48, 109, 507, 542);
    key(L"\\", 49, 109, 546, 595);
    key(L"Del", 76, 109, 616);
    key(L"End", 77, 109, 655);
    key(L"PgDn", 78, 109, 694);
    key(L"7", 95, 109, 750);
    key(L"8", 96, 109, 789);
    key(L"9", 97, 109, 828);
    // At 61 high this key spans 109..170, covering the row that starts at 142 as well.
    key(L"+", 87, 109, 867, 903, 61);
    // Row 4: home row.
    key(L"Caps", 57, 142, 0, 85);
    static const wchar_t* const kHome[] = {L"A", L"S", L"D", L"F", L"G", L"H", L"J", L"K", L"L", L";", L"'"};
    static const int kHomeData[] = {4, 22, 7, 9, 10, 11, 13, 14, 15, 51, 52};
    for (int i = 0; i < 11; ++i)
        key(kHome[i], kHomeData[i], 142, 88 + i * 39);
    key(L"Enter", 40, 142, 517, 595);
    key(L"4", 92, 142, 750);
    key(L"5", 93, 142, 789);
    key(L"6", 94, 142, 828);
    // Row 5: Shift row.
    key(L"Shift", 225, 175, 0, 101);
    static const wchar_t* const kLow[] = {L"Z", L"X", L"C", L"V", L"B", L"N", L"M", L",<", L".>", L"/?"};
    static const int kLowData[] = {29, 27, 6, 25, 5, 17, 16, 54, 55, 56};
    for (int i = 0; i < 10; ++i)
        key(kLow[i], kLowData[i], 175, 104 + i * 39);
    key(L"Shift", 229, 175, 494, 595);
    key(L"Up", 82, 175, 655);
    key(L"1", 89, 175, 750);
    key(L"2", 90, 175, 789);
    key(L"3", 91, 175, 828);
    // Like the keypad "+", this key spans two rows: 175..236.
    key(L"Enter", 88, 175, 867, 903, 61);
    // Row 6: modifiers and space.
    key(L"Ctrl", 224, 208, 0, 50);
    key(L"Win", 227, 208, 53, 103);
    key(L"Alt", 226, 208, 106, 156);
    key(L"Space", 44, 208, 159, 383);
    key(L"Alt", 230, 208, 386, 436);
    key(L"Win", 231, 208, 439, 489);
    key(L"App", 101, 208, 492, 542);
    key(L"Ctrl", 228, 208, 545, 595);
    key(L"Left", 80, 208, 616);
    key(L"Down", 81, 208, 655);
    key(L"Right", 79, 208, 694);
    key(L"0", 98, 208, 750);
    // Explicitly widened to 789..864 so it covers two keypad columns.
    key(L".", 99, 208, 789, 864);
    return out;
}
} // namespace

// The item owns its icon surface and frees it here.
KeyFuncControl::Item::~Item() {
    if (icon) cairo_surface_destroy(icon);
}

KeyFuncControl::KeyFuncControl(MObject* parent, unsigned id, CRect rect, int visible)
    : MPanel(parent, id, rect, visible) {
    m_dblClk = 0; // a quick second press is a press
    (void)kRegistrar;
}

void KeyFuncControl::InitControl(PaintManager* manager) {
    MPanel::InitControl(manager);
    SetControlRect(m_rect);
}

void KeyFuncControl::ClearItems() {
    m_items.clear();
    // Every index refers to a position in m_items, so all of them are reset once the list is
    // emptied.
    m_hover = m_pressed = m_checked = m_tooltip = -1;
}

// When an icon name is given, the text is left empty. If the icon fails to load, the item ends up
// with neither icon nor text and draws as a blank key.
void KeyFuncControl::AddKeyItem(const std::wstring& text, int item_data, CRect rect,
                                const std::wstring& icon) {
    auto item = std::make_unique<Item>();
    item->item_data = item_data;
    item->rect = rect;
    if (icon.empty())
        item->text = text;
    else
        item->icon = MRender::LoadSkinImage(Manager::GetSkinFolder(), icon, GetScale());
    m_items.push_back(std::move(item));
}

void KeyFuncControl::InitItemInfo() {
    ClearItems();
    int i = 0;
    for (const CatalogueItem& c : Catalogue()) {
        // The first kIconItems catalogue entries become icon items, with the catalogue text used
        // as the file name; the rest become captioned keys.
        const bool icon = i++ < kIconItems;
        AddKeyItem(icon ? L"" : c.text, c.data, CRect(c.left, c.top, c.right, c.bottom), icon ? c.text : L"");
    }
    UpdateControl(1, 0);
}

// Only the first item with this data is changed. Icon items start with no text, and text set here
// is what their tooltip shows.
void KeyFuncControl::SetItemDesc(int item_data, const std::wstring& text) {
    for (auto& item : m_items) {
        if (item->item_data != item_data) continue;
        item->text = text;
        return;
    }
}

// Clears the pressed item too. Item data 0 only clears. Otherwise the first item matching all
// three values becomes checked, and only the items whose look changed are repainted.
void KeyFuncControl::SetItemCheckByItemData(int item_data, int second, int third) {
    const Looks before = CurrentLooks();
    m_pressed = m_checked = -1;
    if (item_data != 0) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            const Item& it = *m_items[i];
            if (it.item_data == item_data && it.second == second && it.third == third) {
                m_checked = static_cast<int>(i);
                break;
            }
        }
    }
    RepaintChanged(before);
}

int KeyFuncControl::StateOf(int index, const Looks& looks) {
    // Checked or pressed gives state 2, which wins over hover (state 1); everything else is 0.
    // DrawItem uses the state to pick the skin frame.
    return index == looks.checked || index == looks.pressed ? 2 : index == looks.hover ? 1 : 0;
}

void KeyFuncControl::RepaintChanged(const Looks& before) {
    const Looks now = CurrentLooks();
    // Compares up to six indexes under the old and new looks and repaints only the extents whose
    // state differs. Duplicates and -1 entries cost nothing extra.
    for (int index : {before.hover, before.pressed, before.checked, now.hover, now.pressed, now.checked}) {
        if (index < 0 || index >= static_cast<int>(m_items.size())) continue;
        if (StateOf(index, before) != StateOf(index, now)) UpdateCachePart(ItemExtent(*m_items[index]));
    }
}

bool KeyFuncControl::GetCurItemData(int&, int& item_data, int& second, int& third, std::wstring& text) const {
    // Returns false when nothing is pressed, including after a press on empty space. The first
    // parameter is never written.
    if (m_pressed < 0 || m_pressed >= static_cast<int>(m_items.size())) return false;
    const Item& it = *m_items[m_pressed];
    item_data = it.item_data;
    second = it.second;
    third = it.third;
    text = it.text;
    return true;
}

CRect KeyFuncControl::ItemRectInWindow(int index) const {
    // Item rects are relative to the control, so they are shifted to window coordinates for hit
    // tests and tooltips.
    CRect r = m_items[index]->rect;
    r.OffsetRect(m_rect.left, m_rect.top);
    return r;
}

int KeyFuncControl::HitTest(CPoint pt) const {
    // Returns the first item in list order that contains the point, or -1.
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        if (ItemRectInWindow(i).PtInRect(pt)) return i;
    return -1;
}

TextFont KeyFuncControl::FittedFont(const Item& item) {
    // Long captions ("Scroll Lock" on a 36-pixel key) get a smaller size rather than losing letters.
    TextFont font{GetFontFamily(), m_fontSize, FontStyleRegular};
    // Shrinks the size one step at a time until the caption fits within the key width minus 4,
    // stopping at size 7 even if it still does not fit.
    while (font.size > 7 && MRender::GetTextBounds(item.text, font).cx > item.rect.Width() - 4)
        --font.size;
    return font;
}

CRect KeyFuncControl::ItemExtent(const Item& item) {
    CRect r = item.rect;
    if (!item.icon && !item.text.empty()) {
        // Text that still overflows at its fitted size spills past the key, so the repaint area
        // grows by half the overflow plus one on each side. An overflow of 9 widens it by 5 on
        // each side.
        const int overflow = MRender::GetTextBounds(item.text, FittedFont(item)).cx - r.Width();
        if (overflow > 0) r.InflateRect(overflow / 2 + 1, 0);
    }
    r.InflateRect(2, 2); // antialiased edges
    return r;
}

void KeyFuncControl::DrawItem(cairo_t* c, const Item& item, int state) {
    const CRect& r = item.rect;
    if (m_image && m_frameWidth > 0) {
        // The frame index is clamped to the skin's last frame, so a skin with fewer frames than
        // states reuses its last one.
        const int sx = std::min(state, std::max(m_imageCount - 1, 0)) * m_frameWidth;
        // Keys up to 60 wide draw the frame stretched whole; wider keys such as Space and Back go
        // through DrawImageFrame instead.
        if (r.Width() <= 60)
            MRender::DrawImage(c, m_image, r, sx, 0, m_frameWidth, m_frameHeight);
        else
            MRender::DrawImageFrame(c, m_image, r, sx, 0, m_frameWidth, m_frameHeight, 8);
    }
    if (item.icon) {
        // The icon is scaled from its full image into a 20-pixel square centred on the key.
        const int x = r.left + (r.Width() - kIconSize) / 2, y = r.top + (r.Height() - kIconSize) / 2;
        MRender::DrawImage(c, item.icon, CRect(x, y, x + kIconSize, y + kIconSize), 0, 0,
                           MRender::ImageWidth(item.icon), MRender::ImageHeight(item.icon));
    } else if (!item.text.empty()) {
        MRender::DrawText(c, r, item.text, m_textColor, FittedFont(item),
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void KeyFuncControl::DrawControl(cairo_t* cr, CRect paint_rect) {
    const int w = m_rect.Width(), h = m_rect.Height();
    if (w <= 0 || h <= 0) return;
    // The cache is rebuilt in full when it is invalid, missing, the wrong size or at another
    // scale; otherwise only the pending parts are redrawn.
    if (!m_cacheValid || !m_memDC.surface || m_memDC.cx != w || m_memDC.cy != h ||
        MRender::SurfaceScale(m_memDC.surface) != GetScale()) {
        cairo_t* c = cairo_create(UpdateMemDC(w, h));
        CopyWindowBackground(c);
        for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
            DrawItem(c, *m_items[i], StateOf(i, CurrentLooks()));
        cairo_destroy(c);
        ForgetCacheParts();
    } else {
        // Every item that reaches into a part is drawn again over the part's background, in order.
        RefreshCacheParts(paint_rect, [this](cairo_t* c, CRect part) {
            // Items are walked in list order, so where extents overlap, later items are drawn over
            // earlier ones.
            for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
                if (ItemExtent(*m_items[i]).Intersects(part))
                    DrawItem(c, *m_items[i], StateOf(i, CurrentLooks()));
        });
    }
    // Only the part of the paint rect that lies inside the control is copied out of the cache.
    CRect visible = paint_rect.Intersect(m_rect);
    MRender::BitBlt(cr, visible.left, visible.top, visible.Width(), visible.Height(), m_memDC.surface,
                    visible.left - m_rect.left, visible.top - m_rect.top);
}

int KeyFuncControl::OnControlMouseMove(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    const int old = m_hover;
    if (m_rect.PtInRect(pt)) {
        // While the pointer stays on the hovered item, nothing is repainted. The hand cursor and
        // tooltip for a newly entered item appear on the following move, when this branch first
        // sees it.
        if (m_hover >= 0 && m_hover < static_cast<int>(m_items.size()) &&
            ItemRectInWindow(m_hover).PtInRect(pt)) {
            SetCursorEx(L"hand");
            const Item& it = *m_items[m_hover];
            // Only the icon items explain themselves; a key's face already says what it is.
            if (it.item_data > 231 && !it.text.empty() && m_tooltip != m_hover) {
                // m_tooltip keeps the tooltip from being set again on every move over the same
                // item.
                m_tooltip = m_hover;
                SetTooltip(it.text, ItemRectInWindow(m_hover));
            }
            return 1;
        }
        // The pointer left the hovered item: the tooltip is dropped before the new item is looked
        // up.
        m_hover = m_tooltip = -1;
        SetCursorEx(L"arrow");
        ClearTooltip();
        m_hover = HitTest(pt);
    } else {
        SetCursorEx(L"arrow");
        // The tooltip is cleared only when this control owns it, so another control's tooltip is
        // left alone.
        if (m_manager && m_manager->GetTooltipOwner() == m_id && m_tooltip >= 0) {
            ClearTooltip();
            m_tooltip = -1;
        }
        m_hover = -1;
    }
    // The old looks are the old hover together with the unchanged pressed and checked indexes.
    if (old != m_hover) RepaintChanged({old, m_pressed, m_checked});
    return m_rect.PtInRect(pt) ? 1 : 0;
}

int KeyFuncControl::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled || !m_rect.PtInRect(pt)) return 0;
    const Looks before = CurrentLooks();
    // A press on empty space inside the control sets m_pressed to -1, and NOTIFY_PRESS then
    // carries -1 cast to unsigned.
    m_pressed = HitTest(pt);
    m_hover = m_pressed;
    SendMessageW(NOTIFY_PRESS, static_cast<unsigned>(m_pressed), 0);
    RepaintChanged(before);
    return 1;
}

} // namespace TavikUI
