// Skin pictures owned by one control.
#include "TavikUI/OwnedImage.h"

#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"

#include <algorithm>

namespace TavikUI {

bool OwnedImage::Load(const std::wstring& name, int frames) {
    if (name.empty()) return false;
    std::wstring path = name;
    std::replace(path.begin(), path.end(), L'\\', L'/');
    // "icon//x.png" names appear in the skin tables too; a doubled separator is harmless to the file system.
    cairo_surface_t* image = MRender::LoadImageFromFile(Manager::GetSkinFolder() + path);
    if (!image) return false;
    Reset();
    m_image = image;
    m_width = cairo_image_surface_get_width(image);
    m_height = cairo_image_surface_get_height(image);
    m_frames = std::max(frames, 1);
    return true;
}

void OwnedImage::Reset() {
    if (m_image) cairo_surface_destroy(m_image);
    m_image = nullptr;
    m_width = m_height = 0;
    m_frames = 1;
}

} // namespace TavikUI
