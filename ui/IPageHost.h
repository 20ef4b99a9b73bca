// What a page or a dialog may ask of the window it sits in: a question or a message, a file, a popup
// menu, the dialogs that open over the window, and the controller behind it. The window is the only
// code that knows every page; a page sees its window through this, so it builds and reads alone.
#pragma once

#include "platform/ServiceOutcome.h"
#include "store/ProfileRecords.h"
#include "ui/FileChooser.h"
#include "ui/dialogs/CUIMessageBox.h"

#include <string>
#include <vector>

namespace TavikUI {
class MWindow;
}
class KeyboardController;

// One item of a popup menu: its command id and its text id.
struct MenuChoice {
    int m_id;
    int m_text;
};

class IPageHost {
public:
    virtual ~IPageHost() = default;

    // The controller the window shows; null while none is attached.
    virtual KeyboardController* Controller() const = 0;
    // The window a dialog opens over and centres on.
    virtual TavikUI::MWindow& DialogOwner() = 0;

    // A modal message box of language texts; which button ended it (MESSAGE_BOX_FIRST or _SECOND).
    virtual unsigned AskMessageBox(int title, int text, MessageBoxStyle style) = 0;
    // An information message with a text composed by the caller rather than a text id.
    virtual void ShowTextMessage(int title, const std::wstring& text) = 0;
    // A question with a text composed by the caller; which button ended it, as for AskMessageBox.
    virtual unsigned AskTextQuestion(int title, const std::wstring& text, MessageBoxStyle style) = 0;
    // The message a service's outcome names, if it names one.
    virtual void ShowOutcome(const ServiceOutcome& outcome) = 0;
    // Tells the user how an import or export ended: nothing when it worked; a failure names the file
    // (its name, not the whole path) and the reason; other messages as the outcome gives them.
    virtual void ShowFileOutcome(const std::string& path, const ServiceOutcome& outcome) = 0;
    // Asks for a file without blocking; `done` runs later on the UI thread, with nothing when the user
    // cancelled, and not at all once the window is gone.
    virtual void ChooseFile(const FileRequest& request, FileChosen done) = 0;

    // Opens a popup menu at the last right click; the chosen item's id arrives as window message `message`.
    virtual void RunPopupMenu(unsigned message, const std::vector<MenuChoice>& items) = 0;
    // Runs the assignment dialog of `kind` for `keyCode` in the current profile; true when it stored one.
    virtual bool RunCustomKeyDialog(int keyCode, KeyFunction kind) = 0;
    // Runs the dialog of the programs profile `profileId` follows; true when it stored a list.
    virtual bool RunProgramListDialog(int profileId) = 0;
    // Keeps the user on the page shown (while a macro is recorded) or lets them switch again.
    virtual void LockPageSwitching(bool locked) = 0;
};
