// The skinned message box: a title, a centred message and one or two buttons.
#include "ui/dialogs/CUIMessageBox.h"
#include "ui/dialogs/DialogLook.h"

#include "platform/TextIds.h"

#include "TavikUI/MButton.h"
#include "TavikUI/MText.h"
#include "TavikUI/Manager.h"

#include <algorithm>

using namespace TavikUI;

CUIMessageBox::CUIMessageBox(std::wstring title, std::wstring text, MessageBoxStyle style)
    : PromptDialog(ID_FIRST, ID_SECOND, false), m_title(std::move(title)), m_text(std::move(text)),
      m_style(style) {}

void CUIMessageBox::InitUI(CRect c) {
    const int w = c.Width(), h = c.Height();
    InitGround(ID_TITLE, w, m_title);
    auto* text = static_cast<MText*>(m_pm.AddControl(
        std::make_unique<MText>(this, ID_TEXT, CRect(20, 50, w - 20, h - 50), m_text.c_str(), 1), 1));
    text->SetFont(nullptr, 16, FontStyleRegular);
    text->EnableMultiLine(1);
    text->EnableVCenter(1);
    text->SetAlignment(1);
    text->SetVAlignment(4);
    text->SetTextColor(0xFFD0D8DE);
    // The buttons are those of every dialog: one alone in the middle, a pair either side of it.
    using dialog_look::ButtonRect;
    if (m_style == MessageBoxStyle::Ok) {
        SetFocusControl(AddButton(ID_FIRST, TXT_OK, ButtonRect(w / 2 - dialog_look::kButtonWidth / 2, h)));
    } else {
        MButton* yes = AddButton(ID_FIRST, TXT_YES, ButtonRect(w / 2 - 120, h));
        MButton* no = AddButton(ID_SECOND, TXT_NO, ButtonRect(w / 2 + 20, h));
        SetFocusControl(m_style == MessageBoxStyle::YesNoDefaultNo ? no : yes);
    }
}

unsigned CUIMessageBox::ResultOf(unsigned modalCode) {
    return modalCode == IDOK ? MESSAGE_BOX_FIRST : MESSAGE_BOX_SECOND;
}

unsigned ShowMessageBox(const std::wstring& title, const std::wstring& text, WindowHandle owner,
                        MessageBoxStyle style) {
    CUIMessageBox box(title, text, style);
    // Three lines fit the usual height; a longer list (the keys a deletion clears) makes the box taller.
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), L'\n'));
    const int height = 200 + 20 * std::max(0, lines - 3);
    if (!box.CreateCentred(owner, CUIMessageBox::kCaption, CRect(0, 0, 380, height)))
        return MESSAGE_BOX_SECOND;
    return CUIMessageBox::ResultOf(box.ShowModal(SW_SHOWNORMAL));
}
