// The prompt dialogs' shared ground, title, buttons and answers.
#include "ui/dialogs/PromptDialog.h"
#include "ui/dialogs/DialogLook.h"

#include "platform/LanguageText.h"

#include "TavikUI/ControlNotify.h"
#include "TavikUI/MButton.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MText.h"
#include "TavikUI/Manager.h"

using namespace TavikUI;

// OnMessage compares each click against the two ids; OnWindowMessage reads returnAccepts.
PromptDialog::PromptDialog(unsigned acceptId, unsigned cancelId, bool returnAccepts)
    : m_acceptId(acceptId), m_cancelId(cancelId), m_returnAccepts(returnAccepts) {}

int PromptDialog::OnInitDialog() {
    MDialog::OnInitDialog();
    BringToTop();
    return 1;
}

bool PromptDialog::CreateCentred(WindowHandle owner, const wchar_t* caption, CRect rect) {
    // Centring happens only after a successful Create, over the window the manager finds for
    // `owner`.
    if (!Create(owner, caption, 0x96020000u, WS_EX_TOOLWINDOW, rect)) return false;
    CenterWindow(Manager::FindWnd(owner));
    return true;
}

void PromptDialog::InitGround(unsigned titleId, int width, const std::wstring& title) {
    LoadBKImage(L"bk_prompt.png");
    SetBackMode(BackModeNineGrid, 30);
    SetLayeredWindow(1);
    auto* text = static_cast<MText*>(m_pm.AddControl(
        std::make_unique<MText>(this, titleId, dialog_look::TitleRect(width), title.c_str(), 1), 1));
    dialog_look::StyleTitle(*text);
}

MButton* PromptDialog::AddButton(unsigned id, int textId, CRect rect) {
    auto* button = static_cast<MButton*>(m_pm.AddControl(
        std::make_unique<MButton>(this, id, rect, MRender::FromUtf8(LoadText(textId)).c_str(), 1, 1), 1));
    button->SetImage(L"btn_apply.png", 4);
    button->SetFont(nullptr, 14, FontStyleRegular);
    button->SetTabStop(1);
    return button;
}

// Only clicks are handled. Accept goes through the virtual Accept, so a derived dialog can keep
// itself open, while cancel always ends it. Returns 0 for anything not handled here.
long PromptDialog::OnMessage(unsigned id, unsigned code, unsigned, long) {
    if (code != NOTIFY_CLICK) return 0;
    if (id == m_acceptId) {
        Accept();
        return 1;
    }
    if (id == m_cancelId) {
        DoCancel();
        return 1;
    }
    return 0;
}

long PromptDialog::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // Escape answers as cancel (or "no", or closes an information message), as the window manager's close
    // does.
    if (msg == WM_KEYDOWN && wparam == VK_ESCAPE) {
        DoCancel();
        return 1;
    }
    // Escape was already taken above, so it cancels whatever returnAccepts says. Return accepts
    // only when returnAccepts is set, and every other message goes on to MDialog.
    if (m_returnAccepts && msg == WM_KEYDOWN && wparam == VK_RETURN) {
        Accept();
        return 1;
    }
    return MDialog::OnWindowMessage(msg, wparam, lparam);
}
