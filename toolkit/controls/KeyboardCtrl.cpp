// The keyboard picture: key items over a skin picture, outlined by mode, with hover tips and a rubber band.
#include "TavikUI/KeyboardCtrl.h"

#include "TavikUI/CKeyboardTips.h"
#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MWindow.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/PainterState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"KeyboardCtrl", ControlFactory::ShapeD<KeyboardCtrl>);

constexpr uint32_t kLabelFill = 0xFF007ACC;
constexpr uint32_t kAssignmentOutline = 0xFFFF7D00;
constexpr uint32_t kRubberBand = 0xFF4CFF29;
constexpr uint32_t kLabelWhite = 0xFFFFFFFF;
constexpr uint32_t kLabelShadow = 0xFF505050;
constexpr int kDragSlack = 20; // pointer travel that does not yet move the band
constexpr int kMinBand = 6;    // a band narrower or lower than this selects nothing
constexpr double kOutlinePen = 2;
} // namespace

// A key owns its icon surface and frees it here.
KEY_INFO::~KEY_INFO() {
    if (icon) cairo_surface_destroy(icon);
}

KeyboardCtrl::KeyboardCtrl(MObject* parent, unsigned id, CRect rect, int visible)
    : MPanel(parent, id, rect, visible) {
    // Two quick clicks are two presses: in the colour mode each one toggles the key.
    m_dblClk = 0;
    (void)kRegistrar;
}

KeyboardCtrl::~KeyboardCtrl() {
    // The picture surface belongs to the control and is freed here.
    m_tips.reset();
    if (m_picture) cairo_surface_destroy(m_picture);
}

void KeyboardCtrl::InitControl(PaintManager* manager) {
    MPanel::InitControl(manager);
    // The timer drives the frame animation in OnControlTimer.
    AddMTimer();
    SetControlRect(m_rect);
}

int KeyboardCtrl::AddKeyItem(const wchar_t* label, const wchar_t* text, uint32_t key_value, CRect rect,
                             const std::wstring& icon) {
    auto key = std::make_unique<KEY_INFO>();
    // The index equals the key's position in m_items and is also returned. The rect is in picture
    // coordinates and is shifted by m_offsetX/m_offsetY wherever it is used. Null label or text
    // becomes empty.
    key->index = static_cast<int>(m_items.size());
    key->label = label ? label : L"";
    key->text = text ? text : L"";
    key->key_value = key_value;
    key->rect = rect;
    if (!icon.empty()) {
        // Loaded on its own, not through the image cache: the item owns and frees it.
        key->icon = MRender::LoadSkinImage(Manager::GetSkinFolder(), icon, GetScale());
        if (key->icon) {
            key->icon_width = MRender::ImageWidth(key->icon);
            key->icon_height = MRender::ImageHeight(key->icon);
        }
    }
    m_items.push_back(std::move(key));
    return static_cast<int>(m_items.size()) - 1;
}

void KeyboardCtrl::ClearItem() {
    m_items.clear();
    HideTip();
}

std::vector<KEY_INFO*> KeyboardCtrl::GetKeyItems() const {
    std::vector<KEY_INFO*> out;
    out.reserve(m_items.size());
    for (const auto& k : m_items)
        out.push_back(k.get());
    return out;
}

KEY_INFO* KeyboardCtrl::ItemAt(int index) const {
    // Indexes left over from before a ClearItem may point past the end: they name no key.
    return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[index].get() : nullptr;
}

KEY_INFO* KeyboardCtrl::FindKey(uint32_t key_value) const {
    // Returns the first key with this value, so any later duplicate is never reached by value.
    for (const auto& k : m_items)
        if (k->key_value == key_value) return k.get();
    return nullptr;
}

void KeyboardCtrl::SetKeyboardImage(const std::wstring& name) {
    // Drops the old surface and clears the tried flag so that EnsurePicture really loads the new
    // name.
    if (m_picture) cairo_surface_destroy(m_picture);
    m_picture = nullptr;
    m_pictureName = name;
    m_pictureTried = false;
    EnsurePicture();
}

void KeyboardCtrl::EnsurePicture() {
    const int scale = GetScale();
    // Loads at most once per scale. A failed load is remembered through m_pictureTried, so it is
    // not retried on every paint until the scale or the name changes.
    if (m_pictureName.empty() || (m_pictureTried && m_pictureScale == scale)) return;
    if (m_picture) cairo_surface_destroy(m_picture);
    m_picture = MRender::LoadSkinImage(Manager::GetSkinFolder(), m_pictureName, scale);
    m_pictureScale = scale;
    m_pictureTried = true;
}

bool KeyboardCtrl::HasKeyboardImage() {
    EnsurePicture();
    return m_picture != nullptr;
}

void KeyboardCtrl::SetWidthAndHeight(int width, int height) {
    m_pictureWidth = width;
    m_pictureHeight = height;
    // The picture is centred horizontally: a 900-wide control with an 800-wide picture gives an
    // offset of 50, and a wider picture gives a negative offset.
    if (!m_rect.IsRectEmpty()) {
        m_scale = 1.0;
        m_offsetY = 0;
        m_offsetX = (m_rect.Width() - m_pictureWidth) / 2;
    }
}

void KeyboardCtrl::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    // Centring is redone on each resize, but only once a picture size is known.
    if (!rect.IsRectEmpty() && (m_pictureWidth || m_pictureHeight)) {
        m_offsetX = (rect.Width() - m_pictureWidth) / 2;
        m_offsetY = 0;
    }
    Repaint();
}

void KeyboardCtrl::SetControlVisible(int visible) {
    MPanel::SetControlVisible(visible);
    if (!visible) HideTip();
}

void KeyboardCtrl::Repaint() {
    UpdateControl(1, 0);
}

void KeyboardCtrl::SetKeyboardCtrlMode(int mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    // The timer runs only in mode 102 and only when there are frames to show.
    SetRunTimer(m_mode == 102 && m_frameCount > 0);
    Repaint();
}

void KeyboardCtrl::SetKeyCheck(uint32_t key_value, int check) {
    if (KEY_INFO* k = FindKey(key_value)) SetItemCheck(*k, check);
}

void KeyboardCtrl::SetItemCheck(KEY_INFO& key, int check) {
    if (key.check == check) return;
    key.check = check;
    // Repaints just this one key.
    RepaintKeys(key.index, -1);
}

void KeyboardCtrl::SetSelectItem(int index) {
    if (index == m_selected) return;
    const int old = m_selected;
    m_selected = index;
    // Repaints both the previously selected key and the newly selected one.
    RepaintKeys(old, index);
}

void KeyboardCtrl::ResetAllItemCheck(int check) {
    // Each key that changes repaints itself; the selection is cleared afterwards.
    for (auto& k : m_items)
        SetItemCheck(*k, check);
    SetSelectItem(-1);
}

int KeyboardCtrl::GetCheckItemCount() const {
    return static_cast<int>(
        std::count_if(m_items.begin(), m_items.end(), [](const auto& k) { return k->check; }));
}

void KeyboardCtrl::SetKeyColor(uint32_t key_value, uint32_t colour) {
    KEY_INFO* k = FindKey(key_value);
    if (!k || k->colour == colour) return;
    k->colour = colour;
    RepaintKeys(k->index, -1);
}

uint32_t KeyboardCtrl::GetKeyColor(uint32_t key_value) const {
    const KEY_INFO* k = FindKey(key_value);
    return k ? k->colour : 0;
}

void KeyboardCtrl::ResetAllItemsColor(uint32_t colour) {
    bool changed = false;
    for (auto& k : m_items) {
        // Every colour is set regardless of the result; the full repaint happens only if some key
        // actually changed.
        changed = changed || k->colour != colour;
        k->colour = colour;
    }
    if (changed) Repaint();
}

void KeyboardCtrl::SetLightModeColor(int colourful, uint32_t colour) {
    // When colourful is non-zero, the colour argument is ignored.
    ResetAllItemsColor(colourful ? 0xFFFFFF : colour);
}

void KeyboardCtrl::SetAllSelectColor(uint32_t colour) {
    // Recolours the checked keys plus the selected one.
    for (auto& k : m_items)
        if (k->check || k->index == m_selected) k->colour = colour;
    Repaint();
}

void KeyboardCtrl::SetLightModeData(const unsigned char* data, int length) {
    m_lightData.clear();
    m_frameCount = 0;
    m_frameIndex = 0;
    m_tickCount = 0;
    if (data && length > 0 && !m_items.empty()) {
        m_lightData.assign(data, data + length);
        // The data holds one byte per key for each frame, frame after frame. With 87 keys, 870
        // bytes give 10 frames and so do 900, leaving the last 30 bytes unused. Keys must be added
        // before the data, or no frames are counted.
        m_frameCount = length / static_cast<int>(m_items.size());
    }
    SetRunTimer(m_mode == 102 && m_frameCount > 0);
    Repaint();
}

void KeyboardCtrl::SetLightSpeed(int speed) {
    // Speeds 0..3 map to 5..2 timer ticks per frame; any other value gives 1.
    m_ticksPerFrame = speed >= 0 && speed <= 3 ? 5 - speed : 1;
}

void KeyboardCtrl::SetMusicBrightness(int brightness) {
    // An unchanged brightness does nothing. Otherwise every key's colour is overwritten with one
    // fixed value before the repaint.
    if (brightness == m_musicBrightness) return;
    for (auto& k : m_items)
        k->colour = 0xFFFF00;
    m_musicBrightness = brightness;
    Repaint();
}

void KeyboardCtrl::SetKeyDesc(uint32_t key_value, const std::wstring& text) {
    // Both label and text are replaced, so the drawn caption and the tip text change together.
    if (KEY_INFO* k = FindKey(key_value)) k->label = k->text = text;
}

void KeyboardCtrl::SetTipKey(uint32_t key_value, const std::wstring& title, const std::wstring& text) {
    if (KEY_INFO* k = FindKey(key_value)) {
        k->tip_title = title;
        k->tip_text = text;
    }
}

void KeyboardCtrl::ResetTipKey() {
    // Keys without their own tip strings fall back to m_title and their text in ShowTip.
    for (auto& k : m_items)
        k->tip_title.clear(), k->tip_text.clear();
}

void KeyboardCtrl::EnableKBTips(bool on) {
    m_tipsEnabled = on;
    if (!on) HideTip();
}

// ---- drawing ----

bool KeyboardCtrl::Outlined(int index) const {
    // In mode 101 only checked, hovered or selected keys get an outline; every other mode outlines
    // all keys.
    if (m_mode != 101) return true;
    const KEY_INFO* k = m_items[index].get();
    return k->check || index == m_hover || index == m_selected;
}

uint32_t KeyboardCtrl::OutlineColour(int index) const {
    switch (m_mode) {
    case 101:
        return kAssignmentOutline;
    case 102: {
        uint32_t alpha = 0xFF;
        // In mode 102 the alpha is the current frame's byte for this key, at frame * key count +
        // index. Missing data leaves the outline opaque.
        const size_t at = static_cast<size_t>(m_frameIndex) * m_items.size() + index;
        if (m_frameCount > 0 && at < m_lightData.size()) alpha = m_lightData[at];
        return (alpha << 24) | 0x00FFFF;
    }
    default:
        return MRender::ARGBFromCOLORREF(m_items[index]->colour, 255);
    }
}

void KeyboardCtrl::DrawOutlines(cairo_t* c, const CRect* clip) {
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        const CRect& r = m_items[i]->rect;
        CRect at = r;
        at.OffsetRect(m_offsetX, m_offsetY);
        // The clip test is widened by 2 pixels because the outline pen reaches past the key's
        // edge.
        if (clip && !CRect(at.left - 2, at.top - 2, at.right + 2, at.bottom + 2).Intersects(*clip)) continue;
        if (!Outlined(i)) continue;
        MRender::DrawRoundRectange(c, at.left, at.top, at.Width(), at.Height(), 12, OutlineColour(i),
                                   static_cast<float>(kOutlinePen), false, 0);
    }
}

void KeyboardCtrl::DrawLabels(cairo_t* c) {
    // The label size follows m_scale, rounded: a scale of 1.25 gives 13.
    const TextFont font{GetFontFamily(), static_cast<int>(std::lround(10 * m_scale)), FontStyleRegular};
    const unsigned format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    for (const auto& k : m_items) {
        CRect r = k->rect;
        r.OffsetRect(m_offsetX, m_offsetY);
        CRect fill = r;
        fill.DeflateRect(1, 1);
        MRender::DrawColor(c, fill, kLabelFill);
        CRect text = r;
        // When a key has both, the bottom 20 pixels belong to the icon and the label is centred
        // above them.
        if (k->icon && !k->label.empty()) text.bottom -= 20;
        if (!k->label.empty()) {
            CRect shadow = text;
            shadow.OffsetRect(1, 1);
            MRender::DrawText(c, shadow, k->label, kLabelShadow, font, format);
            MRender::DrawText(c, text, k->label, kLabelWhite, font, format);
        }
        if (!k->icon) continue;
        const int x = r.left + (r.Width() - k->icon_width) / 2;
        // An icon alone is centred on the key; beside a label, its top sits 20 pixels above the
        // key's bottom.
        const int y = k->label.empty() ? r.top + (r.Height() - k->icon_height) / 2 : r.bottom - 20;
        MRender::DrawImage(c, k->icon, CRect(x, y, x + k->icon_width, y + k->icon_height), 0, 0,
                           MRender::ImageWidth(k->icon), MRender::ImageHeight(k->icon));
    }
}

void KeyboardCtrl::PaintCache(cairo_t* c, const CRect* clip) {
    // Mode 100 draws label tiles in place of the picture and its outlines.
    if (m_mode == 100) {
        DrawLabels(c);
        return;
    }
    EnsurePicture();
    // Without a picture, modes other than 100 show only the copied background.
    if (!m_picture) return;
    MRender::DrawImage(c, m_picture,
                       CRect(m_offsetX, m_offsetY, m_offsetX + m_pictureWidth, m_offsetY + m_pictureHeight),
                       0, 0, MRender::ImageWidth(m_picture), MRender::ImageHeight(m_picture));
    DrawOutlines(c, clip);
}

void KeyboardCtrl::DrawControl(cairo_t* cr, CRect paint_rect) {
    const int w = m_rect.Width(), h = m_rect.Height();
    if (w <= 0 || h <= 0) return;
    // The same rules as the other cached controls: rebuild in full when the cache is invalid,
    // missing, resized or at another scale; otherwise redraw only the pending parts, clipped.
    const bool stale = !m_cacheValid || !m_memDC.surface || m_memDC.cx != w || m_memDC.cy != h ||
                       MRender::SurfaceScale(m_memDC.surface) != GetScale();
    if (stale) {
        cairo_t* c = cairo_create(UpdateMemDC(w, h));
        CopyWindowBackground(c, CPoint(0, 0));
        PaintCache(c, nullptr);
        cairo_destroy(c);
        ForgetCacheParts();
    } else {
        RefreshCacheParts(paint_rect, [this](cairo_t* c, CRect part) { PaintCache(c, &part); });
    }
    CRect visible = paint_rect.Intersect(m_rect);
    MRender::BitBlt(cr, visible.left, visible.top, visible.Width(), visible.Height(), m_memDC.surface,
                    visible.left - m_rect.left, visible.top - m_rect.top);
    if (m_dragging) {
        // The band goes over the cache straight into the window picture, so moving it redraws no key.
        CRect band = DragRect();
        PainterState state(cr);
        MRender::SetSourceARGB(cr, kRubberBand);
        cairo_set_line_width(cr, 2);
        const double dot[] = {2, 2};
        cairo_set_dash(cr, dot, 2, 0);
        cairo_rectangle(cr, band.left, band.top, band.Width(), band.Height());
        cairo_stroke(cr);
    }
}

CRect KeyboardCtrl::KeyRectInWindow(const KEY_INFO& key) const {
    // Picture coordinates plus the centring offset plus the control origin give window
    // coordinates.
    CRect r = key.rect;
    r.OffsetRect(m_offsetX + m_rect.left, m_offsetY + m_rect.top);
    return r;
}

void KeyboardCtrl::RepaintKeys(int a, int b) {
    CRect area;
    // ItemAt drops -1 and stale indexes; the remaining keys' rects are unioned into one repaint
    // area.
    for (int i : {a, b})
        if (const KEY_INFO* k = ItemAt(i)) {
            CRect r = k->rect;
            r.OffsetRect(m_offsetX, m_offsetY);
            r.InflateRect(2, 2); // the pen reaches one pixel outside the key
            area = area.Union(r);
        }
    // Each key's outline depends on its own state only (and, in the light-effect mode, on the frame,
    // which repaints everything when it moves on).
    UpdateCachePart(area);
}

// ---- input ----

int KeyboardCtrl::HitTest(CPoint pt) const {
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        if (KeyRectInWindow(*m_items[i]).PtInRect(pt)) return i;
    return -1;
}

CRect KeyboardCtrl::DragRect() const {
    // Normalises the two drag corners into a rect that is right-side up, whichever way the pointer
    // went.
    return CRect(std::min(m_dragStart.x, m_dragCurrent.x), std::min(m_dragStart.y, m_dragCurrent.y),
                 std::max(m_dragStart.x, m_dragCurrent.x), std::max(m_dragStart.y, m_dragCurrent.y));
}

void KeyboardCtrl::EndDrag() {
    const bool was = m_dragging != 0;
    m_dragging = 0;
    m_dragArmed = false;
    // The band is drawn straight into the window, so a repaint is needed only if a band was
    // showing, to erase it.
    if (was) UpdateControl(0, 0);
}

int KeyboardCtrl::OnControlTimer() {
    // The flag stays set once any tick arrives; the mouse handlers check it before repainting
    // hover and selection changes. An invisible control or one without frames returns 0; with 3
    // ticks per frame, every third tick advances the frame, wrapping at the end.
    m_ticksArrive = true;
    if (!m_visible) return 0;
    if (m_mode != 102) return 1;
    if (m_frameCount <= 0) return 0;
    if (++m_tickCount >= m_ticksPerFrame) {
        m_frameIndex = (m_frameIndex + 1) % m_frameCount;
        m_tickCount = 0;
        Repaint();
    }
    return 1;
}

void KeyboardCtrl::UpdateRubberBand(CPoint pt) {
    // Moves within 20 pixels of the last band corner on both axes are ignored, so a plain click
    // never becomes a band.
    if (std::abs(pt.x - m_dragCurrent.x) <= kDragSlack && std::abs(pt.y - m_dragCurrent.y) <= kDragSlack)
        return;
    m_dragCurrent = pt;
    m_dragging = 1;
    CRect band = DragRect();
    // A band under 6 pixels in either direction clears every check. Otherwise each key touching
    // the band is checked and every other key is unchecked, replacing any earlier checks.
    const bool empty = band.Width() < kMinBand || band.Height() < kMinBand;
    for (auto& k : m_items)
        k->check = !empty && KeyRectInWindow(*k).Intersects(band) ? 1 : 0;
    Repaint();
}

int KeyboardCtrl::OnControlMouseMove(unsigned flags, CPoint pt) {
    if (!m_enabled) return 0;
    const bool inside = m_rect.PtInRect(pt);
    // Dragging needs frame selection switched on and a press that armed it inside the control.
    // Moves outside still consume the message but leave the band as it is.
    if ((flags & (MK_LBUTTON | MK_RBUTTON)) && m_frameSelect && m_dragArmed) {
        if (inside) UpdateRubberBand(pt);
        return 1;
    }
    const int old = m_hover;
    if (!inside) {
        m_hover = -1;
        HideTip();
    } else {
        // Still on the same key: the tip is shown again and nothing is repainted.
        if (const KEY_INFO* k = ItemAt(m_hover); k && KeyRectInWindow(*k).PtInRect(pt)) {
            ShowTip(m_hover);
            return 1;
        }
        m_hover = -1;
        HideTip();
        m_hover = HitTest(pt);
        if (m_hover >= 0) ShowTip(m_hover);
    }
    if (old != m_hover && !m_ticksArrive) RepaintKeys(old, m_hover);
    return inside ? 1 : 0;
}

int KeyboardCtrl::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    // A band left over from an earlier drag is cleared first.
    if (m_dragging) {
        m_dragging = 0;
        Repaint();
    }
    const int old = m_selected;
    if (m_rect.PtInRect(pt)) {
        m_dragStart = m_dragCurrent = pt;
        m_dragArmed = true;
        // A press inside arms a band and selects the key under the point, or keeps the hover key
        // when none is hit. A press outside only disarms, leaving the selection as it was.
        m_selected = HitTest(pt) >= 0 ? HitTest(pt) : m_hover;
    } else {
        m_dragArmed = false;
    }
    if (old != m_selected && !m_ticksArrive) RepaintKeys(old, m_selected);
    return 1;
}

int KeyboardCtrl::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    // The band ends on any release. A release outside the control sends no click.
    EndDrag();
    if (!m_rect.PtInRect(pt)) return 1;
    KEY_INFO* k = ItemAt(m_selected);
    // In mode 103 the click toggles the key between m_customColour and 0.
    if (k && m_mode == 103) SetKeyColor(k->key_value, k->colour == m_customColour ? 0 : m_customColour);
    m_currentKeyValue = k ? static_cast<int>(k->key_value) : 0;
    // NOTIFY_CLICK carries the key index and key value, or -1 and 0 when no key is selected.
    SendMessageW(NOTIFY_CLICK, k ? static_cast<unsigned>(m_selected) : static_cast<unsigned>(-1),
                 k ? static_cast<long>(k->key_value) : 0);
    return 1;
}

int KeyboardCtrl::OnControlRButtonDown(unsigned, CPoint pt) {
    // Right presses matter only with frame selection on, and then only to arm a band.
    if (!m_enabled || !m_frameSelect) return 0;
    if (m_rect.PtInRect(pt)) {
        m_dragStart = m_dragCurrent = pt;
        m_dragArmed = true;
    } else {
        m_dragArmed = false;
    }
    return 1;
}

int KeyboardCtrl::OnControlRButtonUp(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    // A right drag ends by announcing NOTIFY_FRAME_SELECTED; the checks the band set stay in
    // place.
    if (m_dragging) {
        EndDrag();
        SendMessageW(NOTIFY_FRAME_SELECTED, 0, 0);
        Repaint();
        return 1;
    }
    m_dragArmed = false;
    if (!m_rect.PtInRect(pt)) return 1;
    const int old = m_selected;
    const int hit = HitTest(pt);
    // Otherwise the right click selects like a left press, sends NOTIFY_RCLICK, and repaints
    // afterwards.
    m_selected = hit >= 0 ? hit : m_hover;
    const KEY_INFO* k = ItemAt(m_selected);
    m_currentKeyValue = k ? static_cast<int>(k->key_value) : 0;
    SendMessageW(NOTIFY_RCLICK, k ? static_cast<unsigned>(m_selected) : static_cast<unsigned>(-1),
                 k ? static_cast<long>(k->key_value) : 0);
    if (old != m_selected) RepaintKeys(old, m_selected);
    return 1;
}

// ---- tips ----

void KeyboardCtrl::ShowTip(int index) {
    const KEY_INFO* k = ItemAt(index);
    if (!m_tipsEnabled || !k || !m_manager || !m_manager->GetWindow()) return;
    MWindow* window = m_manager->GetWindow();
    // The tip window is made on first use; if creation fails it is dropped, so the next hover
    // tries again.
    if (!m_tips) {
        m_tips = std::make_unique<CKeyboardTips>();
        if (!m_tips->CreateTips(window->GetSafeHwnd())) {
            m_tips.reset();
            return;
        }
    }
    const CRect key = KeyRectInWindow(*k);
    // Points here are the parent's; scrolled panels put the key elsewhere in the window.
    const CRect in_window = GetRectInWindow();
    const int dx = in_window.left - m_rect.left, dy = in_window.top - m_rect.top;
    // The anchor is the key's top centre in screen coordinates; the key's bottom edge is passed
    // along with it.
    const CPoint anchor = window->ClientToScreen(CPoint(key.left + key.Width() / 2 + dx, key.top + dy));
    const int bottom = window->ClientToScreen(CPoint(0, key.bottom + dy)).y;
    // Keys with their own tip strings use them; others show the control's m_title and the key's
    // text.
    if (!k->tip_title.empty() || !k->tip_text.empty())
        m_tips->ShowTips(k->text, k->tip_title, k->tip_text, anchor, bottom);
    else
        m_tips->ShowTips(k->text, m_title, k->text, anchor, bottom);
}

void KeyboardCtrl::HideTip() {
    // Nothing happens until a tip window has been created.
    if (m_tips) m_tips->HideTips();
}

} // namespace TavikUI
