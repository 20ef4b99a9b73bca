// The keyboard page: the profile list with its buttons and menu, the keyboard picture that shows
// every key's assignment, the function picker and the key's context menu. A view over the profile
// and key-assignment services: every handler asks the service and then shows what it holds.
#pragma once

#include "TavikUI/Geometry.h"

#include <string>

namespace TavikUI {
class CImageButton;
class DListBox;
class KeyFuncControl;
class KeyboardCtrl;
class MPanel;
class MText;
} // namespace TavikUI
class IPageHost;
struct ServiceOutcome;

class KeyboardPage {
public:
    KeyboardPage(TavikUI::MPanel& page, IPageHost& window) : m_page(page), m_window(window) {}

    // Creates the page's controls inside the page panel and the keys of the loaded layout.
    void Build();
    // Places the controls inside `area`, the page's rectangle in window pixels.
    void Layout(TavikUI::CRect area);
    void ApplyTexts();
    // Shows the profile list, the marks and tips of the current profile's keys and the picker's
    // check as the services hold them (after a load, a switch, a language change).
    void Show();
    // Marks, tips, selection and picker check only.
    void ShowProfileKeys();

    // True for the ids of this page's controls.
    bool Owns(unsigned id) const;
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam);
    // Commands of the profile list's and the key's context menus.
    void OnProfileMenu(int command);
    void OnKeyMenu(int command);

    // The page's actions, as its buttons and menus run them.
    void AddProfile();
    void DeleteProfile();
    void StartRename();
    void ImportProfile();
    void ExportProfile();
    // Opens the dialog of the programs the selected profile follows.
    void EditPrograms();
    void ClickKey(int keyCode, bool contextMenu);
    void PickerChosen();

    TavikUI::KeyboardCtrl* Picture() const { return m_picture; }
    TavikUI::KeyFuncControl* Picker() const { return m_picker; }
    TavikUI::DListBox* ProfileList() const { return m_list; }
    TavikUI::CImageButton* RenameButton() const { return m_rename; }
    TavikUI::MText* ProgramsLine() const { return m_programs; }
    // The picture's index of key `keyCode`; -1 when the layout has no such key.
    int KeyIndex(int keyCode) const;

private:
    void LoadKeys();
    void ShowProfiles();
    // The line under the list: the programs the selected profile follows, as stored now.
    void ShowPrograms();
    void FitProgramsLine();
    void SelectProfile(int index);
    void EndRename(int row);
    // Shows the outcome's message box, if it names one; true when the change was made.
    bool Tell(const ServiceOutcome& outcome);

    TavikUI::MPanel& m_page;
    IPageHost& m_window;
    TavikUI::CImageButton* m_rename = nullptr;
    TavikUI::DListBox* m_list = nullptr;
    TavikUI::KeyboardCtrl* m_picture = nullptr;
    TavikUI::KeyFuncControl* m_picker = nullptr;
    TavikUI::MText* m_programs = nullptr;
    TavikUI::CImageButton* m_editPrograms = nullptr;
    std::wstring m_programsLine; // the whole line, before it is fitted to the column
};
