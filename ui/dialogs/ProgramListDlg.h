// The programs a profile follows, edited as text: one program a line, with what is wrong with the
// text and which programs another profile names as well said under the field while typing.
#pragma once

#include "ui/dialogs/PromptDialog.h"

#include "platform/ServiceOutcome.h"

#include <string>

class IPageHost;
class ProfileService;

class ProgramListDlg final : public PromptDialog {
public:
    ProgramListDlg(ProfileService& profiles, int profileId);

    static constexpr const wchar_t* kCaption = L"ProgramListDlg";
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 420;
    enum : unsigned {
        ID_TITLE = 50,
        ID_HINT = 51,
        ID_FIELD = 52,
        ID_MESSAGE = 53,
        ID_OK = 54,
        ID_CANCEL = 55
    };

    int OnInitDialog() override;
    void InitUI(TavikUI::CRect client) override;
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override;

    // Stores the field's programs; the dialog ends with OK when they were stored, else it stays open
    // and says why under the field.
    ServiceOutcome Apply();
    // What the line under the field says now (empty when nothing).
    std::wstring Message();

private:
    void Accept() override { (void)Apply(); }
    // Checks the field as it stands and says what is wrong with it, or which programs are shared.
    void ShowCheck();
    void ShowMessage(const std::wstring& text, uint32_t colour);
    std::string FieldText();

    ProfileService& m_profiles;
    int m_profileId;
};

// Runs the dialog modally over the main window; true when it stored a list.
bool ShowProgramListDialog(IPageHost& owner, int profileId);
