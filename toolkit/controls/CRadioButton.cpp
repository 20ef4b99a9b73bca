// Radio buttons: a completed click checks the button and clears the others of its group.
#include "TavikUI/CRadioButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/PaintManager.h"

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"CRadioButton", ControlFactory::ShapeA<CRadioButton>);
} // namespace

CRadioButton::CRadioButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible,
                           int enabled)
    : CCheckButton(parent, id, rect, title, visible, enabled) {}

int CRadioButton::SetCheck(int check) {
    // A disabled button ignores the request and reports its current check.
    if (!m_enabled) return m_check;
    check = check ? 1 : 0;
    const bool changed = check != m_check;
    m_check = check;
    m_state = Checked(0);
    if (changed) {
        // The group is cleared on any change, including an uncheck.
        ResetGroupCheck();
        UpdateControl(0, 0);
    }
    return m_check;
}

void CRadioButton::Activate() {
    // Checks without touching m_state or repainting this button; only the other group members are
    // cleared and repainted.
    m_check = 1;
    ResetGroupCheck();
}

void CRadioButton::ClearCheck() {
    m_check = 0;
    // A disabled member keeps showing as disabled.
    m_state = m_enabled ? 0 : 3;
    UpdateControl(0, 0);
}

void CRadioButton::ResetGroupCheck() {
    const ControlList* siblings = nullptr;
    // Inside a dialog, the candidates are every control of the paint manager; inside another
    // control, they are that control's children.
    if (m_parent && m_parent->IsClass(L"MDialog")) {
        if (m_manager) siblings = &m_manager->GetControls();
    } else if (auto* parent = dynamic_cast<MControl*>(m_parent)) {
        siblings = &parent->GetControls();
    }
    if (!siblings) return;
    for (const auto& c : *siblings) {
        // Only other radio buttons are considered, and only those with the same m_group are
        // cleared; other groups keep their checks.
        if (c.get() == this || !c->IsClass(L"RadioButton")) continue;
        auto* radio = static_cast<CRadioButton*>(c.get());
        if (radio->m_group == m_group) radio->ClearCheck();
    }
}

} // namespace TavikUI
