// The spin box keeps one value, in the arrows; the edit shows it and feeds typed numbers back.
#include "TavikUI/CSpinButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/MSpinButton.h"

#include <cwchar>

namespace TavikUI {

namespace {
// Registers the class with the control factory under this name, built through
// ControlFactory::ShapeC.
const ControlFactory::Registrar kRegistrar(L"CSpinButton", ControlFactory::ShapeC<CSpinButton>);
} // namespace

CSpinButton::CSpinButton(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : CompositeControl(parent, id, rect, L"", visible, enabled) {
    m_tabStop = 1;
    // The edit and the arrows both start with the whole rect. Layout then splits it between them.
    // Eleven characters fit any int written in decimal, such as -2147483648.
    m_edit = AddPart(std::make_unique<MEdit>(this, kEditPart, rect, L"", 1, enabled));
    m_edit->SetNumberOnly(1);
    m_edit->SetLimitText(11);
    // Neither part is a tab stop, so Tab lands on the composite itself, and SetControlFocus passes
    // the focus on to the edit.
    m_edit->SetTabStop(0);
    m_spin = AddPart(std::make_unique<MSpinButton>(this, kSpinPart, rect, 1, enabled));
    m_spin->SetTabStop(0);
    Layout(rect);
    ShowValue();
}

void CSpinButton::Layout(CRect rect) {
    // Does nothing until the parts exist.
    if (!m_edit) return;
    // The edit takes the rect less the arrow column and a 2-pixel gap. With left 0, right 100 and
    // an arrow width of 16, the edit runs from 0 to 82 and the arrows from 84 to 100.
    m_edit->SetRect(CRect(rect.left, rect.top, rect.right - kArrowWidth - 2, rect.bottom));
    m_spin->SetRect(CRect(rect.right - kArrowWidth, rect.top, rect.right, rect.bottom));
}

bool CSpinButton::SetRange(int min, int max) {
    // If the arrows refuse the range, the field is left untouched. If they accept it, the position
    // they hold is shown again.
    if (!m_spin->SetRange(min, max)) return false;
    ShowValue();
    return true;
}

int CSpinButton::SetPos(int pos) {
    m_spin->SetPos(pos);
    ShowValue();
    // Returns what the arrows hold after SetPos rather than echoing pos back.
    return m_spin->GetPos();
}

int CSpinButton::GetPos() const {
    return m_spin->GetPos();
}

void CSpinButton::SetStep(int step) {
    m_spin->SetStep(step);
}

void CSpinButton::ShowValue() {
    m_edit->SetTitle(std::to_wstring(m_spin->GetPos()).c_str());
}

void CSpinButton::OnPartMessage(unsigned id, unsigned code, unsigned, long) {
    // A click on an arrow is mirrored into the edit and passed on to the owner as NOTIFY_SPIN.
    if (id == kSpinPart && code == NOTIFY_SPIN) {
        ShowValue();
        SendMessageW(NOTIFY_SPIN, 0, 0);
        return;
    }
    if (id != kEditPart || (code != NOTIFY_EDIT_CHANGED && code != NOTIFY_EDIT_END)) return;
    const std::wstring text = m_edit->GetEditText();
    const int old = m_spin->GetPos();
    // Empty text leaves the position alone. Otherwise wcstol reads the leading decimal number and
    // the arrows take it as the new position.
    if (!text.empty()) m_spin->SetPos(static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)));
    // While typing, "1" on the way to "150" may lie below the range: the field is put right only at the end.
    if (code == NOTIFY_EDIT_END) ShowValue();
    // The owner hears of typing only when it actually moved the position.
    if (m_spin->GetPos() != old) SendMessageW(NOTIFY_SPIN, 0, 0);
}

int CSpinButton::SetControlFocus(int focus) {
    const int old = m_focused;
    CompositeControl::SetControlFocus(focus);
    // Tab to the spin box types into its edit.
    if (focus && !old) m_edit->SetControlFocus(1);
    return 0;
}

long CSpinButton::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // The step keys act only while the control is enabled and the edit holds the caret. Up and
    // Down step by 1, Page Up and Page Down by 10, and any other key falls through to the parts.
    if (msg == WM_KEYDOWN && m_enabled && m_edit->IsEditFocused()) {
        const int steps = wparam == VK_UP      ? 1
                          : wparam == VK_DOWN  ? -1
                          : wparam == VK_PRIOR ? 10
                          : wparam == VK_NEXT  ? -10
                                               : 0;
        if (steps) {
            m_spin->Step(steps);
            return 1;
        }
    }
    return CompositeControl::OnWindowMessage(msg, wparam, lparam);
}

int CSpinButton::OnControlScroll(int, unsigned direction, CPoint) {
    if (!m_enabled) return 0;
    // A wheel direction of 1 steps down one; every other direction steps up one.
    m_spin->Step(direction == 1 ? -1 : 1);
    return 1;
}

} // namespace TavikUI
