// The busy indicator: a small topmost square with the loading animation, ended by the worker.
#include "ui/dialogs/WaitDlg.h"

#include "TavikUI/CGifPicture.h"

using namespace TavikUI;

int WaitDlg::OnInitDialog() {
    MDialog::OnInitDialog();
    m_pm.SetBackColor(0x333333, 0x333333);
    SetTopmost(true);
    SetMTimer(10);
    EnableWndDrag(1);
    return 1;
}

void WaitDlg::InitUI(CRect) {
    SetLayeredWindow(1);
    // The animation fills 100 by 100 inside a one-pixel margin, which CreateOver's 102 by 102
    // window leaves around it.
    auto* gif = static_cast<CGifPicture*>(
        m_pm.AddControl(std::make_unique<CGifPicture>(this, ID_ANIMATION, CRect(1, 1, 101, 101), 1, 1), 1));
    gif->SetImage(L"loading.gif", 1);
    gif->SetRunState(1, 0);
    gif->AddMTimer();
}

bool WaitDlg::CreateOver(MWindow& owner) {
    const CRect around = owner.GetWindowRect();
    const CPoint centre = around.CenterPoint();
    // A 102-pixel square about the owner's centre: an owner centred at (500, 400) gives (449, 349,
    // 551, 451).
    const CRect rect(centre.x - 51, centre.y - 51, centre.x + 51, centre.y + 51);
    return Create(owner.GetSafeHwnd(), kCaption, 0x96020000u, WS_EX_TOOLWINDOW, rect) != 0;
}
