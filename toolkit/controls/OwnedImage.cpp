// Skin pictures owned by one control.
#include "TavikUI/OwnedImage.h"

#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"

#include <algorithm>

namespace TavikUI {

std::wstring OwnedImage::SkinPath(const std::wstring& name) {
    std::wstring path = name;
    // "icon//x.png" names appear in the skin tables too; a doubled separator is harmless to the file system.
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

bool OwnedImage::Load(const std::wstring& name, int frames, int scale) {
    if (name.empty()) return false;
    cairo_surface_t* image = MRender::LoadSkinImage(Manager::GetSkinFolder(), SkinPath(name), scale);
    if (!image) return false;
    Reset();
    m_image = image;
    m_width = MRender::ImageWidth(image);
    m_height = MRender::ImageHeight(image);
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
