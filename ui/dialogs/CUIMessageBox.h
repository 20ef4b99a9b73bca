// The skinned message box every confirmation and information message of the window goes through.
#pragma once

#include "ui/dialogs/PromptDialog.h"

#include <string>

enum class MessageBoxStyle : int {
    Ok = 0,              // one button: OK
    YesNo = 4,           // yes and no, yes focused
    YesNoDefaultNo = 260 // yes and no, no focused: Return on a question that loses data must not agree
};

// 1 when the first button (OK or yes) ended the box, 2 for no and any other way of closing it.
enum : unsigned { MESSAGE_BOX_FIRST = 1, MESSAGE_BOX_SECOND = 2 };

class CUIMessageBox final : public PromptDialog {
public:
    CUIMessageBox(std::wstring title, std::wstring text, MessageBoxStyle style);

    static constexpr const wchar_t* kCaption = L"MessageBox";
    enum : unsigned { ID_TITLE = 31, ID_TEXT = 32, ID_FIRST = 33, ID_SECOND = 34 };

    void InitUI(TavikUI::CRect client) override;

    // Maps the code the modal loop returned to MESSAGE_BOX_FIRST or MESSAGE_BOX_SECOND.
    static unsigned ResultOf(unsigned modalCode);

private:
    std::wstring m_title;
    std::wstring m_text;
    MessageBoxStyle m_style;
};

// Shows the box modally over `owner` (0: none) and returns MESSAGE_BOX_FIRST or MESSAGE_BOX_SECOND.
unsigned ShowMessageBox(const std::wstring& title, const std::wstring& text, TavikUI::WindowHandle owner,
                        MessageBoxStyle style);
