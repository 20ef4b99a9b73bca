// A four-state skin button that can carry a red badge marking an available update.
#pragma once

#include "TavikUI/IndicatorButton.h"

namespace TavikUI {

class UpgradeButton : public IndicatorButton {
public:
    using IndicatorButton::IndicatorButton;

    // Non-zero marks an update as available (the badge).
    void SetUpgradeStatus(int status);
    int GetUpgradeStatus() const { return m_upgrade; }

protected:
    void DrawState(cairo_t* cr, int state, CRect box) override;

private:
    int m_upgrade = 0;
};

} // namespace TavikUI
