// The file dialog of last resort, where the desktop offers none: a path typed into an edit field that
// starts in the last folder used.
#pragma once

#include "ui/FileChooser.h"

#include "ui/dialogs/PromptDialog.h"

#include <string>

class FilePathDlg final : public PromptDialog {
public:
    FilePathDlg(FileRequest request, std::string startPath);

    static constexpr const wchar_t* kCaption = L"FilePathDlg";
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 190;
    enum : unsigned { ID_TITLE = 40, ID_PATH = 41, ID_FILTER = 42, ID_OK = 43, ID_CANCEL = 44 };

    int OnInitDialog() override;
    void InitUI(TavikUI::CRect client) override;

    // The path as typed when OK ended the dialog; empty after a cancel.
    const std::string& Path() const { return m_path; }

private:
    // Ends the dialog only when the field names a file, not a folder.
    void Accept() override;

    FileRequest m_request;
    std::string m_start;
    std::string m_path;
};

// Runs the dialog modally over `owner`; the typed path, or empty when it was cancelled.
std::string RunFilePathDialog(const FileRequest& request, const std::string& startPath,
                              TavikUI::WindowHandle owner);
