// A picture from the skin folder, owned by the control, drawn in one of six show modes.
#pragma once

#include "TavikUI/MControlFont.h"
#include "TavikUI/OwnedImage.h"

namespace TavikUI {

class MPicture : public MControlFont {
public:
    MPicture(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    enum ShowMode {
        ShowOwnSize = 0, // placed by the alignment
        ShowTiled = 1,
        ShowStretched = 2,
        ShowNineGrid = 3,     // one corner size
        ShowNineGridMID = 4,  // four margins
        ShowCustomSource = 5, // a source rect of the picture, stretched
    };

    using MControlFont::SetImage;
    // Loads the file itself (not from the window's cache); 0 when it is missing.
    int SetImage(const wchar_t* name, int count) override;
    void SetShowMode(int mode, int corner);
    void SetShowModeMID(int left, int top, int right, int bottom);
    void SetCustomRect(CRect source);
    int GetShowMode() const { return m_mode; }

    void DrawControl(cairo_t* cr, CRect paint_rect) override;

private:
    void Render(cairo_t* cr, CRect box);

    OwnedImage m_own;
    int m_mode = ShowOwnSize;
    int m_corner = 4;
    int m_margins[4] = {0, 0, 0, 0};
    CRect m_custom;
};

} // namespace TavikUI
