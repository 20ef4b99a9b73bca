// The assignment dialog of one key: a function type, its choice or its text, and Apply, which
// stores the assignment through the dialog's model.
#pragma once

#include "keys/CustomKeyModel.h"
#include "platform/ServiceOutcome.h"

#include "TavikUI/MDialog.h"

#include <functional>
#include <memory>

class IPageHost;

class CustomKeyDlg final : public TavikUI::MDialog {
public:
    static constexpr const wchar_t* kCaption = L"CustomKeyDlg";
    static constexpr int kWidth = 660;
    static constexpr int kHeight = 360;
    enum : unsigned {
        ID_TITLE_AREA = 30,
        ID_TITLE = 31,
        ID_CLOSE = 32,
        ID_KEY_AREA = 33,
        ID_KEY_NAME = 34,
        ID_TYPE_LABEL = 35,
        ID_TYPE = 36,
        ID_CHOICE = 37,
        ID_TEXT = 38,
        ID_SHIFT = 39,
        ID_CTRL = 40,
        ID_WIN = 41,
        ID_ALT = 42,
        ID_BROWSE = 43,
        ID_APPLY = 44,
        ID_PLAY_LABEL = 45,
        ID_PLAY_TIMES = 46,
        ID_HINT = 47,
    };

    // `host` answers the program chooser; `tell` shows a refusal's message box.
    CustomKeyDlg(CustomKeyModel model, IPageHost& host,
                 std::function<void(const ServiceOutcome&)> tell = nullptr);
    ~CustomKeyDlg() override { *m_alive = false; }

    int OnInitDialog() override;
    void InitUI(TavikUI::CRect client) override;
    void UISize(TavikUI::CRect client) override;
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override;
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;

    // Shows the controls of function type `kind` (one of the offered kinds).
    void SelectKind(KeyFunction kind);
    KeyFunction Kind() const { return m_model.Kind(); }
    // Stores what the controls hold; the dialog ends with OK when it was stored.
    ServiceOutcome Apply();
    // A key pressed while the dialog has the keyboard (the combination field takes it).
    void KeyPressed(unsigned virtualKey);
    // True while the combination field has the focus: every key pressed, Esc included, joins the combination.
    bool Capturing();
    // Asks the host for a program and puts its path into the text field.
    void BrowseProgram();

    const KeyCombinationCapture& Capture() const { return m_capture; }
    const CustomKeyModel& Model() const { return m_model; }

private:
    void FillChoices();
    void ShowCombination();

    CustomKeyModel m_model;
    IPageHost& m_host;
    std::function<void(const ServiceOutcome&)> m_tell;
    KeyCombinationCapture m_capture;
    KeyFunction m_requested;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // a late file choice finds it gone
};

// Runs the dialog modally over the main window; true when it stored an assignment.
bool ShowCustomKeyDialog(IPageHost& owner, CustomKeyModel model);
