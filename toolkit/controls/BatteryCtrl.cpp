// Battery drawing: the bar is a crop of its picture (the level's share of its width), never a stretch.
#include "TavikUI/BatteryCtrl.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PaintManager.h"

#include <algorithm>

namespace TavikUI {

namespace {
// Registers BatteryCtrl with the control factory and draws a battery in up to three layers: the
// background picture, the level bar cropped from the left, and then either a charge icon or the
// level as text. The setters store pictures or state and ask for a repaint through UpdateControl.
// DrawControl paints through DrawThroughCache, which hands Render the drawing height. InitControl
// must run with a manager for the control to join its timer list.
const ControlFactory::Registrar kRegistrar(L"BatteryCtrl", ControlFactory::ShapeC<BatteryCtrl>);
} // namespace

// The trailing int parameter is unused and the title starts empty.
BatteryCtrl::BatteryCtrl(MObject* parent, unsigned id, CRect rect, int visible, int)
    : MControlFont(parent, id, rect, L"", visible, 1, 1) {
    m_runTimer = 1;
    m_useImageECM = 1;
    m_fontSize = 14;
    m_hAlign = 1;
}

void BatteryCtrl::InitControl(PaintManager* manager) {
    // With a null manager the control is never added to the timer list.
    if (manager) manager->AddMTimer(this);
}

int BatteryCtrl::SetImage(const wchar_t* name, int) {
    // A null name or a failed load leaves the previous picture, path and frame size in place and
    // returns 0.
    if (!name || !m_background.Load(name, 1, GetScale())) return 0;
    m_imagePath = name;
    // The frame is the whole picture, so the control has one frame.
    m_frameWidth = m_background.Width();
    m_frameHeight = m_background.Height();
    UpdateControl(1, 0);
    return 1;
}

int BatteryCtrl::SetBatteryIcon(const wchar_t* level_image, const wchar_t* charge_image) {
    // Either picture may be null and keeps the current one. The load results are not checked, so
    // this always returns 1.
    if (level_image) m_bar.Load(level_image, 1, GetScale());
    if (charge_image) m_charge.Load(charge_image, 1, GetScale());
    UpdateControl(1, 0);
    return 1;
}

void BatteryCtrl::SetBatteryInfo(int level, int charging) {
    // No repaint when neither value changes.
    if (level == m_level && charging == m_charging) return;
    m_level = level;
    m_charging = charging;
    UpdateControl(1, 0);
}

void BatteryCtrl::DrawControl(cairo_t* cr, CRect) {
    DrawThroughCache(cr, [this](cairo_t* c, int, int h) { Render(c, h); });
}

void BatteryCtrl::Render(cairo_t* cr, int h) {
    const int bw = m_background.Width();
    if (m_background)
        MRender::DrawImage(cr, m_background.Get(), CRect(0, 0, bw, m_background.Height()), 0, 0, bw,
                           m_background.Height());
    // While charging the charging level stands in for the level; outside 0-100 the bar stops at its ends.
    const int level = std::clamp(m_charging ? m_chargingLevel : m_level, 0, 100);
    // Integer division truncates: level 45 on a 120 px bar gives 45 * 120 / 100 = 54 px, and level
    // 0 draws no bar.
    const int width = level * m_bar.Width() / 100;
    if (m_bar && width > 0)
        MRender::DrawImage(cr, m_bar.Get(), CRect(0, 0, width, m_bar.Height()), 0, 0, width, m_bar.Height());
    // Only a value of exactly 1 shows the icon. Other nonzero values still take the charging level
    // for the bar, but then fall through to the text.
    if (m_charging == 1) {
        if (m_charge) {
            // Centres the icon vertically and places it 5 px right of the background: with h = 30
            // and a 12 px icon, y = 9.
            const int y = static_cast<int>((h - m_charge.Height()) * 0.5);
            MRender::DrawImage(cr, m_charge.Get(),
                               CRect(bw + 5, y, bw + 5 + m_charge.Width(), y + m_charge.Height()), 0, 0,
                               m_charge.Width(), m_charge.Height());
        }
        return;
    }
    // The text uses the unclamped m_level, so 120 reads "120%" while the bar stops at full.
    if (m_level == 0) return;
    m_title = std::to_wstring(m_level) + L"%";
    MRender::DrawString(cr, m_title, CRect(0, 0, bw, h), GetGDIFont(), m_textColor, 1, 4, false);
}

} // namespace TavikUI
