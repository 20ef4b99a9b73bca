// The battery indicator: a background, a level bar cropped to the level, the percentage or a charging sign.
#pragma once

#include "TavikUI/MControlFont.h"
#include "TavikUI/OwnedImage.h"

namespace TavikUI {

class BatteryCtrl : public MControlFont {
public:
    BatteryCtrl(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    using MControlFont::SetImage;
    // The background, loaded from the skin folder and owned; 0 when missing (`count` is not used).
    int SetImage(const wchar_t* name, int count) override;
    int SetBatteryIcon(const wchar_t* level_image, const wchar_t* charge_image);
    void SetBatteryInfo(int level, int charging);
    int GetLevel() const { return m_level; }
    int GetCharging() const { return m_charging; }

    void InitControl(PaintManager* manager) override;
    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    // Registered for the window's animation ticks, it has nothing to animate.
    int OnControlTimer() override { return 0; }

private:
    void Render(cairo_t* cr, int h);

    OwnedImage m_background;
    OwnedImage m_bar;
    OwnedImage m_charge;
    int m_level = 100;
    int m_charging = 0;
    int m_chargingLevel = 0;
};

} // namespace TavikUI
