// The path dialog: title, the path field, the filter it expects, OK and cancel.
#include "ui/dialogs/FilePathDlg.h"
#include "ui/dialogs/DialogLook.h"

#include "platform/TextIds.h"

#include "TavikUI/MEdit.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MText.h"
#include "TavikUI/Manager.h"

#include <sys/stat.h>

using namespace TavikUI;

namespace {

// Strips spaces, tabs, CR and LF from both ends, and returns empty for empty or all-blank input.
// The tail is erased first, which leaves `first` valid: "  /tmp/a.txt\n" becomes "/tmp/a.txt".
std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text.substr(first);
}

} // namespace

FilePathDlg::FilePathDlg(FileRequest request, std::string startPath)
    : PromptDialog(ID_OK, ID_CANCEL, true), m_request(std::move(request)), m_start(std::move(startPath)) {}

int FilePathDlg::OnInitDialog() {
    PromptDialog::OnInitDialog();
    // dynamic_cast means a missing or differently typed control simply skips the focus set-up.
    if (auto* path = dynamic_cast<MEdit*>(GetControl(ID_PATH))) {
        SetFocusControl(path);
        path->ShowEdit();
        // The caret after the folder, ready for the name.
        const int length = static_cast<int>(path->GetEditText().size());
        path->GetEditor().SetSel(length, length);
    }
    return 1;
}

void FilePathDlg::InitUI(CRect c) {
    const int w = c.Width(), h = c.Height();
    InitGround(ID_TITLE, w, MRender::FromUtf8(m_request.m_title));
    auto* path = static_cast<MEdit*>(
        m_pm.AddControl(std::make_unique<MEdit>(this, ID_PATH, CRect(20, 60, w - 20, 92), L"", 1, 1), 1));
    path->SetLimitText(4096);
    // The start path goes in as the field's title, which is what Accept reads back through
    // GetControlTitle.
    path->SetTitle(MRender::FromUtf8(m_start).c_str());
    std::string filters;
    for (const FileFilter& filter : m_request.m_filters)
        filters += (filters.empty() ? "" : ", ") + filter.m_name;
    // The filter line starts where the field's text does, 8 pixels inside its frame.
    auto* hint = static_cast<MText*>(
        m_pm.AddControl(std::make_unique<MText>(this, ID_FILTER, CRect(28, 98, w - 20, 120),
                                                MRender::FromUtf8(filters).c_str(), 1),
                        1));
    hint->SetFont(nullptr, 12, FontStyleRegular);
    hint->SetTextColor(0xFF969696);
    // Each button is 100 wide, one ending at w/2-20 and the other starting at w/2+20, leaving a
    // 40-pixel gap centred on the middle.
    AddButton(ID_OK, TXT_OK, dialog_look::ButtonRect(w / 2 - 120, h));
    AddButton(ID_CANCEL, TXT_CANCEL, dialog_look::ButtonRect(w / 2 + 20, h));
}

void FilePathDlg::Accept() {
    auto* edit = dynamic_cast<MEdit*>(GetControl(ID_PATH));
    const std::string path = Trimmed(edit ? MRender::ToUtf8(edit->GetControlTitle()) : std::string());
    // A folder, or nothing past it, names no file: stay open for the name.
    struct stat info {};
    // A path that does not exist yet passes, because stat fails on it, so a new file name is
    // accepted.
    if (path.empty() || path.back() == '/' || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
        return;
    // m_path is set only on success, so Path() holds a name only after an OK end.
    m_path = path;
    DoOK();
}

std::string RunFilePathDialog(const FileRequest& request, const std::string& startPath, WindowHandle owner) {
    FilePathDlg dialog(request, startPath);
    if (!dialog.CreateCentred(owner, FilePathDlg::kCaption,
                              CRect(0, 0, FilePathDlg::kWidth, FilePathDlg::kHeight)))
        return {};
    // An empty string comes back both when creation fails and when the dialog is cancelled.
    return dialog.ShowModal(SW_SHOWNORMAL) == IDOK ? dialog.Path() : std::string();
}
