// A photo in a frame: the picture scaled to fit inside a border and a matte, keeping its proportions, so a
// picture of any shape (a skin image or any file) shows whole.
#pragma once

#include "TavikUI/MControlFont.h"
#include "TavikUI/OwnedImage.h"

namespace TavikUI {

class CPhotoFrame : public MControlFont {
public:
    CPhotoFrame(MObject* parent, unsigned id, CRect rect, int visible, int enabled);
    ~CPhotoFrame() override;

    using MControlFont::SetImage;
    // A picture from the skin folder (its @2x twin at scale 2); 0 when missing, keeping the old one.
    int SetImage(const wchar_t* name, int count) override;
    // A picture from any file; 0 when it cannot be read, keeping the old one.
    int SetPhotoFile(const std::wstring& path);
    // Border width and colour (ARGB) and the matte's colour between border and picture.
    void SetFrame(int width, uint32_t border, uint32_t matte);
    // Where the picture lands, in window coordinates (empty without a picture).
    CRect GetPhotoRect() const;

    void DrawControl(cairo_t* cr, CRect paint_rect) override;

private:
    cairo_surface_t* Photo() const { return m_file ? m_file : m_own.Get(); }

    OwnedImage m_own;
    cairo_surface_t* m_file = nullptr; // owned
    int m_border = 2;
    uint32_t m_borderColour;
    uint32_t m_matte;
};

} // namespace TavikUI
