// The main window's side of what its pages and dialogs ask of it: message boxes, files, menus and
// the dialogs that open over it.
#include "ui/KeyboardDlg.h"
#include "ui/UiParts.h"

#include "ui/dialogs/CloseWindowTipDlg.h"
#include "ui/dialogs/CustomKeyDlg.h"
#include "ui/dialogs/ProgramListDlg.h"
#include "ui/dialogs/WaitDlg.h"

#include "platform/TextIds.h"

#include "TavikUI/MRender.h"
#include "TavikUI/MTabCtrl.h"
#include "TavikUI/MenuWnd.h"

using namespace TavikUI;

void KeyboardDlg::RunCloseBehaviourDialog() {
    ClosePopupsNow();
    ShowCloseBehaviourDialog(GetSafeHwnd());
}

unsigned KeyboardDlg::AskMessageBox(int title, int text, MessageBoxStyle style) {
    std::wstring message = Text(text);
    // The one text with an argument names the offered program version.
    if (const auto at = message.find(L"%s"); at != std::wstring::npos)
        message.replace(at, 2, MRender::FromUtf8(m_programVersion));
    return ShowMessageBox(Text(title), message, GetSafeHwnd(), style);
}

void KeyboardDlg::ShowTextMessage(int title, const std::wstring& text) {
    (void)ShowMessageBox(Text(title), text, GetSafeHwnd(), MessageBoxStyle::Ok);
}

unsigned KeyboardDlg::AskTextQuestion(int title, const std::wstring& text, MessageBoxStyle style) {
    return ShowMessageBox(Text(title), text, GetSafeHwnd(), style);
}

void KeyboardDlg::ShowFileOutcome(const std::string& path, const ServiceOutcome& outcome) {
    if (outcome.m_kind != OutcomeKind::Failed || outcome.m_text == 0) {
        ShowOutcome(outcome);
        return;
    }
    const std::string name = path.substr(path.rfind('/') + 1);
    ShowTextMessage(outcome.m_title, MRender::FromUtf8(name) + L"\n" + Text(outcome.m_text));
}

void KeyboardDlg::ChooseFile(const FileRequest& request, FileChosen done) {
    // The answer may come after the window is gone.
    std::weak_ptr<bool> alive = m_alive;
    m_host.ChooseFile(request, [alive, done = std::move(done)](std::optional<std::string> path) {
        if (auto live = alive.lock(); live && *live) done(std::move(path));
    });
}

void KeyboardDlg::RunWaitDialog() {
    // The window exists from now on, so a close that the worker posts before the modal loop starts
    // still finds it; its loop then ends at once.
    if (m_wait) m_wait->DoOK();
    auto wait = std::make_shared<WaitDlg>();
    if (!wait->CreateOver(*this)) return;
    m_wait = wait.get();
    Post([this, wait] {
        wait->ShowModal(SW_SHOW);
        if (m_wait == wait.get()) m_wait = nullptr;
    });
}

void KeyboardDlg::RunPopupMenu(unsigned message, const std::vector<MenuChoice>& items) {
    auto* menu = new MenuWnd(this); // deletes itself when closed
    const CPoint origin = ClientToScreen(m_lastRightClick);
    if (!menu->Create(GetSafeHwnd(), origin, message, L"menu_bk.png", 30, 200, BackModeNineGrid)) {
        delete menu;
        return;
    }
    for (const MenuChoice& item : items)
        menu->AddMenu(Text(item.m_text), static_cast<unsigned>(item.m_id), L"");
    menu->ShowModal(SW_SHOW);
}

bool KeyboardDlg::RunCustomKeyDialog(int keyCode, KeyFunction kind) {
    if (!m_controller) return false;
    return ShowCustomKeyDialog(*this, m_controller->Keys().AssignmentDialog(keyCode, kind));
}

bool KeyboardDlg::RunProgramListDialog(int profileId) {
    return ShowProgramListDialog(*this, profileId);
}

void KeyboardDlg::LockPageSwitching(bool locked) {
    m_tabCtrl->SetEnabled(locked ? 0 : 1);
}

void KeyboardDlg::ShowOutcome(const ServiceOutcome& outcome) {
    // A text that names something (a file) gets it from the outcome.
    std::wstring text = outcome.m_text ? Text(outcome.m_text) : std::wstring();
    if (const auto at = text.find(L"%s"); at != std::wstring::npos && !outcome.m_reason.empty()) {
        const std::string name = outcome.m_reason.substr(outcome.m_reason.rfind('/') + 1);
        ShowTextMessage(outcome.m_title, text.replace(at, 2, MRender::FromUtf8(name)));
        return;
    }
    if (outcome.m_title != 0 || outcome.m_text != 0)
        AskMessageBox(outcome.m_title, outcome.m_text, MessageBoxStyle::Ok);
}
