// Composite controls: parts follow the whole's window, rect and enabled state.
#include "TavikUI/CompositeControl.h"

namespace TavikUI {

CompositeControl::CompositeControl(MObject* parent, unsigned id, CRect rect, const wchar_t* title,
                                   int visible, int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {}

void CompositeControl::InitControl(PaintManager* manager) {
    MControlFont::InitControl(manager);
    // Parts are given the manager and initialised only if they have none yet, so calling
    // InitControl again does not initialise them twice.
    for (auto& part : m_children)
        if (!part->GetManager()) {
            part->SetManager(manager);
            part->InitControl(manager);
        }
}

void CompositeControl::SetControlRect(CRect rect) {
    MControlFont::SetControlRect(rect);
    // The base rect is stored first, then the subclass lays its parts out in it.
    Layout(rect);
}

void CompositeControl::SetControlEnabled(int enabled) {
    MControlFont::SetControlEnabled(enabled);
    // Every part takes the whole's enabled state.
    for (auto& part : m_children)
        part->SetEnabled(enabled);
}

long CompositeControl::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // Parts are asked in order. The first non-zero answer ends the loop, and later parts never see
    // the message.
    for (auto& part : m_children)
        if (long r = part->OnWindowMessage(msg, wparam, lparam)) return r;
    return 0;
}

long CompositeControl::OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    // Part notices go to OnPartMessage, and the answer is 1 whatever it did.
    OnPartMessage(id, code, wparam, lparam);
    return 1;
}

} // namespace TavikUI
