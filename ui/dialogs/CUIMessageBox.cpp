// The skinned message box: a title, a centred message and one or two buttons.
#include "ui/dialogs/CUIMessageBox.h"

#include "platform/LanguageText.h"
#include "platform/TextIds.h"

#include "TavikUI/ControlNotify.h"
#include "TavikUI/MButton.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MText.h"
#include "TavikUI/Manager.h"

using namespace TavikUI;

namespace {

std::wstring Text(int id) {
    return MRender::FromUtf8(LoadText(id));
}

} // namespace

CUIMessageBox::CUIMessageBox(std::wstring title, std::wstring text, MessageBoxStyle style)
    : m_title(std::move(title)), m_text(std::move(text)), m_style(style) {}

int CUIMessageBox::OnInitDialog() {
    MDialog::OnInitDialog();
    BringToTop();
    return 1;
}

void CUIMessageBox::InitUI(CRect c) {
    LoadBKImage(L"bk_prompt.png");
    SetBackMode(BackModeNineGrid, 30);
    SetLayeredWindow(1);
    const int w = c.Width(), h = c.Height();
    auto* title = static_cast<MText*>(m_pm.AddControl(
        std::make_unique<MText>(this, ID_TITLE, CRect(20, 15, w - 20, 40), m_title.c_str(), 1), 1));
    title->SetFont(nullptr, 16, FontStyleBold);
    title->SetAlignment(1);
    auto* text = static_cast<MText*>(m_pm.AddControl(
        std::make_unique<MText>(this, ID_TEXT, CRect(20, h / 2 - 30, w - 20, h / 2 + 30), m_text.c_str(), 1),
        1));
    text->SetFont(nullptr, 16, FontStyleRegular);
    text->EnableMultiLine(1);
    text->EnableVCenter(1);
    text->SetAlignment(1);
    text->SetVAlignment(4);
    text->SetTextColor(0xFFD0D8DE);
    auto button = [this](unsigned id, int textId, CRect rect) {
        auto* b = static_cast<MButton*>(
            m_pm.AddControl(std::make_unique<MButton>(this, id, rect, Text(textId).c_str(), 1, 1), 1));
        b->SetImage(L"btn_apply.png", 4);
        b->SetFont(nullptr, 14, FontStyleRegular);
        b->SetTabStop(1);
        return b;
    };
    if (m_style == MessageBoxStyle::Ok) {
        SetFocusControl(button(ID_FIRST, TXT_OK, CRect(60, h - 40, w - 60, h - 10)));
    } else if (m_style == MessageBoxStyle::YesNo) {
        SetFocusControl(button(ID_FIRST, TXT_YES, CRect(w / 2 - 120, h - 40, w / 2 - 20, h - 10)));
        button(ID_SECOND, TXT_NO, CRect(w / 2 + 20, h - 40, w / 2 + 120, h - 10));
    }
}

long CUIMessageBox::OnMessage(unsigned id, unsigned code, unsigned, long) {
    if (code != NOTIFY_CLICK) return 0;
    if (id == ID_FIRST) {
        DoOK();
        return 1;
    }
    if (id == ID_SECOND) {
        DoCancel();
        return 1;
    }
    return 0;
}

long CUIMessageBox::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // Escape answers "no" (or closes an information message), as the window manager's close does.
    if (msg == WM_KEYDOWN && wparam == VK_ESCAPE) {
        DoCancel();
        return 1;
    }
    return MDialog::OnWindowMessage(msg, wparam, lparam);
}

unsigned CUIMessageBox::ResultOf(unsigned modalCode) {
    return modalCode == IDOK ? MESSAGE_BOX_FIRST : MESSAGE_BOX_SECOND;
}

unsigned ShowMessageBox(const std::wstring& title, const std::wstring& text, WindowHandle owner,
                        MessageBoxStyle style) {
    CUIMessageBox box(title, text, style);
    if (!box.Create(owner, CUIMessageBox::kCaption, 0x96020000u, WS_EX_TOOLWINDOW, CRect(0, 0, 380, 200)))
        return MESSAGE_BOX_SECOND;
    box.CenterWindow(Manager::FindWnd(owner));
    return CUIMessageBox::ResultOf(box.ShowModal(SW_SHOWNORMAL));
}
