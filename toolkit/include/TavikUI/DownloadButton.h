// A four-state skin button that turns into a progress bar while its progress is above 0.
#pragma once

#include "TavikUI/IndicatorButton.h"

namespace TavikUI {

class DownloadButton : public IndicatorButton {
public:
    using IndicatorButton::IndicatorButton;

    void SetDownloadProcess(int percent);
    int GetDownloadProcess() const { return m_progress; }
    // Loads an icon strip (kept, not drawn).
    int SetIconImage(const wchar_t* name, int count);

protected:
    void DrawState(cairo_t* cr, int state, CRect box) override;
    int ShownPicture() const override { return m_progress > 0 ? 0 : m_state; }

private:
    int m_progress = 0;
};

} // namespace TavikUI
