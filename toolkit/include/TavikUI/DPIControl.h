// Sensitivity stages on one scale: each stage a marker at its value, the current stage highlighted. A press
// on a marker makes its stage current (NOTIFY_CLICK with the stage); dragging it, or Left/Right while
// focused, moves the current stage's value in steps (NOTIFY_SCROLL with the value, the stage in lparam);
// Up/Down pick the next or previous stage.
#pragma once

#include "TavikUI/MControlFont.h"

#include <vector>

namespace TavikUI {

class DPIControl : public MControlFont {
public:
    DPIControl(MObject* parent, unsigned id, CRect rect, int visible);

    const wchar_t* GetClassNameW() override { return L"DPIControl"; }

    // The scale and its step; false for an empty range or a step below 1. Values are snapped into it.
    bool SetRange(int min, int max, int step);
    // The stages' values (each snapped into the range); the current stage is kept when it still exists.
    void SetStages(std::vector<int> values);
    const std::vector<int>& GetStages() const { return m_values; }
    // False for a stage out of range; reports nothing.
    bool SetCurrentStage(int stage);
    int GetCurrentStage() const { return m_current; }
    // Snapped into the range; false for a stage out of range. Reports nothing.
    bool SetStageValue(int stage, int value);
    // The marker of a stage, in window coordinates.
    CRect GetMarkerRect(int stage) const;

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return m_dragging || PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    int SetControlFocus(int focus) override;

    static constexpr int kMarker = 14;
    // Room at each end of the scale for the end markers' value labels.
    static constexpr int kSide = 26;

private:
    int Snap(int value) const;
    int XOf(int value) const;
    int ValueAt(int x) const;
    // Moves the current stage to `value` as the user did: reports when it changed.
    void MoveCurrent(int value);

    int m_min = 100;
    int m_max = 16000;
    int m_step = 100;
    std::vector<int> m_values{400, 800, 1600, 3200};
    int m_current = 1;
    bool m_dragging = false;
};

} // namespace TavikUI
