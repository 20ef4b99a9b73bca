// A picture a control loads from the skin folder itself (not through the window's cache) and owns.
#pragma once

#include <cairo.h>
#include <string>

namespace TavikUI {

class OwnedImage {
public:
    OwnedImage() = default;
    ~OwnedImage() { Reset(); }
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;

    // Loads `name` (a skin-folder path; '\\' separates folders as in the skin tables), its @2x twin at scale
    // 2; the previous picture goes only when the new one loaded. False when the file cannot be read.
    bool Load(const std::wstring& name, int frames, int scale);
    // A skin-folder name with '/' between folders.
    static std::wstring SkinPath(const std::wstring& name);
    void Reset();
    cairo_surface_t* Get() const { return m_image; }
    explicit operator bool() const { return m_image != nullptr; }
    // Logical pixels.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int FrameWidth() const { return m_frames > 0 ? m_width / m_frames : m_width; }
    int Frames() const { return m_frames; }

private:
    cairo_surface_t* m_image = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_frames = 1;
};

} // namespace TavikUI
