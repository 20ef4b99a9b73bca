// The device selector: one clickable row per keyboard, connected ones first, known-but-absent ones grey.
#pragma once

#include "TavikUI/MControlFont.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TavikUI {

struct DeviceItem {
    std::wstring name;
    int vendor_id = 0;
    int product_id = 0;
    int device_type = 0;
    int state = 0; // 0 not shown, 1 connected, 2 known but not connected
    bool shown = false;
    CRect row; // where it was last drawn, relative to the control; empty until drawn
};

class CDeviceCtrl : public MControlFont {
public:
    CDeviceCtrl(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    enum : int { StateHidden = 0, StateConnected = 1, StateKnown = 2 };
    static constexpr int kRowHeight = 38;
    static constexpr int kRowStep = 50;

    void AddDevice(const std::wstring& name, int vendor_id, int product_id, int device_type, bool shown);
    void ResetAllState();
    void SetDeviceState(int device_type, int state);
    int GetCurDeviceType();
    void ClearList();
    int GetConnectCount() const { return m_connected; }
    // A copy of the item at `index` (insertion order); an empty item for a bad index.
    DeviceItem GetItem(int index);
    int GetHoverIndex() const { return m_hover; }

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned, CPoint) override { return m_enabled; }
    int SetControlFocus(int focus) override;

private:
    void Render(cairo_t* cr, int w);
    int HitRow(CPoint pt);

    std::mutex m_lock; // every walk of the items
    std::vector<std::unique_ptr<DeviceItem>> m_items;
    int m_connected = 0;
    int m_hover = -1;
    int m_current = -1;
};

} // namespace TavikUI
