// GIF animation: a frame every fifth tick of the window's animation timer (50 ms at its 10 ms period).
#include "TavikUI/CGifPicture.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/Manager.h"
#include "TavikUI/OwnedImage.h"

#include <algorithm>

namespace TavikUI {

namespace {
// Registers an animated picture. It owns a vector of cairo frame surfaces, which DropFrames
// destroys. SetImage tries the high-DPI GIF when the scale is 2 or more, then the plain GIF, then
// a still picture, and swaps the frames in only on success. OnControlTimer moves to the next frame
// every kTicksPerFrame ticks while running and visible. With m_mouseActive set, the animation runs
// only while the pointer is inside.
const ControlFactory::Registrar kRegistrar(L"CGifPicture", ControlFactory::ShapeC<CGifPicture>);
constexpr int kTicksPerFrame = 5;
} // namespace

CGifPicture::CGifPicture(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1) {
    m_runTimer = 1;
}

CGifPicture::~CGifPicture() {
    DropFrames();
}

void CGifPicture::DropFrames() {
    for (GifFrame& f : m_frames)
        if (f.image) cairo_surface_destroy(f.image);
    m_frames.clear();
}

int CGifPicture::SetImage(const wchar_t* name, int count) {
    if (!name) return 0;
    const std::wstring folder = Manager::GetSkinFolder(), path = OwnedImage::SkinPath(name);
    std::vector<GifFrame> frames;
    if (GetScale() >= 2) {
        frames = MRender::LoadGifFrames(folder + MRender::HiDpiName(path));
        for (GifFrame& f : frames)
            cairo_surface_set_device_scale(f.image, 2, 2);
    }
    if (frames.empty()) frames = MRender::LoadGifFrames(folder + path);
    if (frames.empty()) {
        // A still picture (a PNG, say) is shown as one frame.
        cairo_surface_t* still = MRender::LoadSkinImage(folder, path, GetScale());
        // If every load fails, the old frames stay in place and the call returns 0.
        if (!still) return 0;
        frames.push_back({still, 0});
    }
    // Old frames are released only after the new ones have loaded.
    DropFrames();
    m_frames = std::move(frames);
    m_imagePath = name;
    // A count of 0 or less becomes 4.
    m_imageCount = count > 0 ? count : 4;
    m_shown = 0;
    m_ticks = 0;
    UpdateControl(1, 0);
    return 1;
}

int CGifPicture::SetRunState(int run, int frame) {
    if (!IsAnimate()) return 0;
    // Out-of-range frame numbers are pulled to the first or last frame.
    m_shown = std::clamp(frame, 0, GetFrameCount() - 1);
    m_running = run ? 1 : 0;
    m_ticks = 0;
    UpdateControl(0, 0);
    if (m_running) SetRunTimer(1); // wakes the window's animation timer
    return 1;
}

void CGifPicture::DrawControl(cairo_t* cr, CRect) {
    if (m_frames.empty() || m_rect.IsRectEmpty()) return;
    // m_shown stays in range because every write resets, clamps or wraps it.
    cairo_surface_t* image = m_frames[m_shown].image;
    MRender::DrawImage(cr, image, m_rect, 0, 0, MRender::ImageWidth(image), MRender::ImageHeight(image));
}

int CGifPicture::OnControlTimer() {
    if (!m_running || !m_visible || !IsAnimate()) return 0;
    if (++m_ticks >= kTicksPerFrame) {
        m_ticks = 0;
        // Wraps back to the first frame after the last one.
        m_shown = (m_shown + 1) % GetFrameCount();
        UpdateControl(1, 0);
    }
    return 1;
}

int CGifPicture::OnControlMouseMove(unsigned, CPoint pt) {
    const bool inside = m_rect.PtInRect(pt);
    // Acts only on entering or leaving, and always returns 0, so it never claims the event.
    if (!m_mouseActive || inside == m_inside) return 0;
    m_inside = inside;
    // Entering restarts from frame 0; leaving stops the animation on frame 0.
    SetRunState(inside ? 1 : 0, 0);
    return 0;
}

} // namespace TavikUI
