// A button that repeats while held: a press reports NOTIFY_PRESS; held on the button past a delay it reports
// NOTIFY_CLICK with the repeat number (1, 2, ...) at a steady rate; a quick click reports one NOTIFY_CLICK
// (wparam 0) on release. It ticks only while held.
#pragma once

#include "TavikUI/MButton.h"

namespace TavikUI {

class CTimerButton : public MButton {
public:
    CTimerButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    // Animation ticks (10 ms each) before the first repeat and between repeats.
    void SetRepeatTicks(int delay, int interval);
    int GetRepeatCount() const { return m_repeats; }
    bool IsHeld() const { return m_held; }

    void InitControl(PaintManager* manager) override;
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    void SetControlEnabled(int enabled) override;
    int OnControlTimer() override;

private:
    int m_delay = 40;
    int m_interval = 8;
    int m_ticks = 0;
    int m_repeats = 0;
    bool m_held = false;
    bool m_inside = false;
};

} // namespace TavikUI
