// The keyboard picture: one clickable item per physical key, checked, coloured and outlined by mode.
//
// Every call belongs on the UI thread: the animation ticks arrive there too (the window's animation timer),
// so the items and the light data need no lock.
#pragma once

#include "TavikUI/MPanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TavikUI {

class CKeyboardTips;

// One key of the picture, owned by the control.
struct KEY_INFO {
    int index = 0;
    uint32_t key_value = 0;
    std::wstring label;
    std::wstring text;
    std::wstring tip_title;
    std::wstring tip_text;
    CRect rect; // relative to the picture's top-left corner
    int check = 0;
    uint32_t colour = 0x00E1FF; // COLORREF
    cairo_surface_t* icon = nullptr;
    int icon_width = 0;
    int icon_height = 0;

    KEY_INFO() = default;
    KEY_INFO(const KEY_INFO&) = delete;
    KEY_INFO& operator=(const KEY_INFO&) = delete;
    ~KEY_INFO();
};

// What the picture shows; the values are the ones the application passes to SetKeyboardCtrlMode.
enum class KeyboardMode : int {
    Labels = 100,       // no picture: every key filled and labelled
    Assignment = 101,   // checked, hovered and selected keys outlined
    LightEffect = 102,  // every key outlined in cyan at the light data's alpha
    PerKeyColour = 103, // every key outlined in its colour; a click toggles it
    Music = 104,        // every key outlined in its colour
};

class KeyboardCtrl : public MPanel {
public:
    KeyboardCtrl(MObject* parent, unsigned id, CRect rect, int visible);
    ~KeyboardCtrl() override;

    const wchar_t* GetClassNameW() override { return L"KeyboardCtrl"; }

    // Appends a key; `icon` names a skin file ("" for none). Returns its index.
    int AddKeyItem(const wchar_t* label, const wchar_t* text, uint32_t key_value, CRect rect,
                   const std::wstring& icon);
    void ClearItem();
    std::vector<KEY_INFO*> GetKeyItems() const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // The picture, a skin file ("keyboard/mk71.png"); its @2x twin is taken on a window of scale 2.
    void SetKeyboardImage(const std::wstring& name);
    bool HasKeyboardImage();
    void SetWidthAndHeight(int width, int height);
    void SetKeyboardCtrlMode(int mode);
    void SetKeyboardCtrlMode(KeyboardMode mode) { SetKeyboardCtrlMode(static_cast<int>(mode)); }
    int GetKeyboardCtrlMode() const { return m_mode; }
    // The setters below repaint only the keys whose look they change.
    void SetSelectItem(int index);
    int GetSelectItem() const { return m_selected; }
    int GetHoverItem() const { return m_hover; }
    void SetKeyCheck(uint32_t key_value, int check);
    void ResetAllItemCheck() { ResetAllItemCheck(0); }
    void ResetAllItemCheck(int check);
    int GetCheckItemCount() const;
    void SetKeyColor(uint32_t key_value, uint32_t colour);
    uint32_t GetKeyColor(uint32_t key_value) const;
    void ResetAllItemsColor(uint32_t colour);
    void SetLightModeColor(int colourful, uint32_t colour);
    void SetAllSelectColor(uint32_t colour);
    void SetCustomColor(uint32_t colour) { m_customColour = colour; }
    // Frame-major alpha bytes: byte [frame * keys + key]; a non-positive length clears them.
    void SetLightModeData(const unsigned char* data, int length);
    int GetFrameCount() const { return m_frameCount; }
    int GetFrameIndex() const { return m_frameIndex; }
    // Animation ticks per light frame: speed 0 -> 5, 1 -> 4, 2 -> 3, 3 -> 2, anything else -> 1.
    void SetLightSpeed(int speed);
    int GetTicksPerFrame() const { return m_ticksPerFrame; }
    void SetMusicBrightness(int brightness);
    int GetMusicBrightness() const { return m_musicBrightness; }
    void SetKeyDesc(uint32_t key_value, const std::wstring& text);
    void SetTipKey(uint32_t key_value, const std::wstring& title, const std::wstring& text);
    void ResetTipKey();
    int GetCurrentKeyValue() const { return m_currentKeyValue; }
    void EnableFrameSelect(int on) { m_frameSelect = on; }
    void EnableKBTips(bool on);
    CPoint GetPictureOffset() const { return {m_offsetX, m_offsetY}; }
    // The tip window, once a tip was shown.
    CKeyboardTips* GetTipWindow() const { return m_tips.get(); }
    bool IsDragging() const { return m_dragging != 0; }

    void InitControl(PaintManager* manager) override;
    void SetControlRect(CRect rect) override;
    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    void SetControlVisible(int visible) override;
    int OnControlTimer() override;
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlRButtonDown(unsigned flags, CPoint pt) override;
    int OnControlRButtonUp(unsigned flags, CPoint pt) override;

private:
    KEY_INFO* FindKey(uint32_t key_value) const;
    void SetItemCheck(KEY_INFO& key, int check);
    KEY_INFO* ItemAt(int index) const;
    // The item under a window point, -1 when none.
    int HitTest(CPoint pt) const;
    CRect KeyRectInWindow(const KEY_INFO& key) const;
    void Repaint();
    // Redraws only the cache under the given items.
    void RepaintKeys(int a, int b);
    // The picture and outlines (or the labelled keys) over the copied background; `clip` in cache pixels.
    void PaintCache(cairo_t* c, const CRect* clip);
    void DrawOutlines(cairo_t* c, const CRect* clip);
    void DrawLabels(cairo_t* c);
    bool Outlined(int index) const;
    uint32_t OutlineColour(int index) const;
    void EnsurePicture();
    void ShowTip(int index);
    void HideTip();
    void EndDrag();
    void UpdateRubberBand(CPoint pt);
    CRect DragRect() const;

    std::vector<std::unique_ptr<KEY_INFO>> m_items;
    int m_currentKeyValue = 0;
    uint32_t m_customColour = 0x0000FF;
    bool m_tipsEnabled = false;
    int m_hover = -1;
    int m_selected = -1;
    std::wstring m_pictureName;
    cairo_surface_t* m_picture = nullptr;
    int m_pictureScale = 0;
    bool m_pictureTried = false;
    int m_mode = 100;
    int m_offsetX = 6;
    int m_offsetY = 6;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    double m_scale = 1.0;
    std::vector<unsigned char> m_lightData;
    int m_frameIndex = 0;
    int m_frameCount = 0;
    int m_musicBrightness = 255;
    int m_tickCount = 0;
    int m_ticksPerFrame = 0;
    bool m_ticksArrive = false;
    int m_frameSelect = 0;
    int m_dragging = 0;
    bool m_dragArmed = false;
    CPoint m_dragStart;
    CPoint m_dragCurrent;
    std::unique_ptr<CKeyboardTips> m_tips;
};

} // namespace TavikUI
