// The small modal dialogs on the prompt ground (message box, path dialog): the same skin, title and
// buttons, and the same answers to their accept and cancel buttons, Escape and the window's close.
#pragma once

#include "TavikUI/MDialog.h"

#include <string>

namespace TavikUI {
class MButton;
}

class PromptDialog : public TavikUI::MDialog {
public:
    int OnInitDialog() override;
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override;
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;
    int OnDestroy() override { return 0; }

    // Creates the dialog over `owner` (0: none) and centres it there; false when the window was not made.
    bool CreateCentred(TavikUI::WindowHandle owner, const wchar_t* caption, TavikUI::CRect rect);

protected:
    // `acceptId` and `cancelId` name the dialog's buttons; with `returnAccepts` Return presses accept.
    PromptDialog(unsigned acceptId, unsigned cancelId, bool returnAccepts);

    // What the accept button (and Return) does: end the dialog with OK unless a derived dialog refuses.
    virtual void Accept() { DoOK(); }

    // The prompt ground, and the bold title line along the top of a client area `width` wide.
    void InitGround(unsigned titleId, int width, const std::wstring& title);
    // A tab-stop button in the prompt skin, labelled with the text `textId`.
    TavikUI::MButton* AddButton(unsigned id, int textId, TavikUI::CRect rect);

private:
    unsigned m_acceptId;
    unsigned m_cancelId;
    bool m_returnAccepts;
};
