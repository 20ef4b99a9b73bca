// Demo child dialog: OK and Cancel end its modal loop with 1 and 2.
#include "ConfirmDialog.h"

#include "TavikUI/ControlNotify.h"
#include "TavikUI/MButton.h"
#include "TavikUI/MText.h"

using namespace TavikUI;

// Builds a fixed layout from the given client rectangle: a nine-grid background, a question label
// inset 20 pixels from each side, and two 100-pixel buttons taken from a small table. Each
// button's control id is IDOK or IDCANCEL, which is how OnMessage tells the two apart.
void ConfirmDialog::InitUI(CRect client) {
    LoadBKImage(L"bk_prompt.png");
    SetBackMode(BackModeNineGrid, 10);
    auto* label = static_cast<MText*>(CreateControl(L"MText", 1, CRect(20, 20, client.right - 20, 90),
                                                    L"Write the profile to the keyboard?", 1, 1));
    label->SetAlignment(1, 4);
    label->SetTextColor(0xFFE6EDF2);
    const struct {
        unsigned id;
        const wchar_t* title;
        int left;
    } buttons[] = {{IDOK, L"OK", 70}, {IDCANCEL, L"Cancel", 190}};
    for (const auto& b : buttons) {
        auto* button = static_cast<MButton*>(
            CreateControl(L"MButton", b.id, CRect(b.left, 116, b.left + 100, 148), b.title, 1, 1));
        button->SetImage(L"btn_apply.png", 4);
    }
}

// Only click notifications count. A click on the IDOK button ends the dialog through DoOK, and a
// click on IDCANCEL ends it through DoCancel. Any other control or code is ignored and still
// returns 0.
long ConfirmDialog::OnMessage(unsigned id, unsigned code, unsigned, long) {
    if (code != NOTIFY_CLICK) return 0;
    if (id == IDOK)
        DoOK();
    else if (id == IDCANCEL)
        DoCancel();
    return 0;
}

// Escape and Enter end the dialog the same way Cancel and OK do. Returning 1 consumes the key, so
// the base dialog never sees it. Every other message goes to MDialog.
long ConfirmDialog::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    if (msg == WM_KEYDOWN && wparam == VK_ESCAPE) {
        DoCancel();
        return 1;
    }
    if (msg == WM_KEYDOWN && wparam == VK_RETURN) {
        DoOK();
        return 1;
    }
    return MDialog::OnWindowMessage(msg, wparam, lparam);
}
