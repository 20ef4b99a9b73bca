// The toolkit's own text entry through the edit field: typing, keys, selection, clipboard, undo, input
// methods, the caret's timer, and the notifications and commit rules of the field.
#include "ToolkitTestSupport.h"

#include "TavikUI/MEdit.h"

namespace toolkit_test {
namespace {

class TextEdit : public ToolkitTest {
protected:
    // A field at (20, 20)-(220, 50) on the probe dialog, and a probe control to take the focus away.
    MEdit* Field(const wchar_t* tip = L"name") {
        ProbeDialog& dlg = Dialog();
        auto* edit = static_cast<MEdit*>(dlg.CreateControl(L"MEdit", 7, CRect(20, 20, 220, 50), tip, 1, 1));
        other = dlg.AddProbe(8, CRect(20, 100, 120, 140));
        return edit;
    }
    void Type(const std::wstring& text) {
        for (wchar_t c : text)
            Manager::PostMessage(Dialog().GetSafeHwnd(), WM_CHAR, static_cast<unsigned>(c), 1);
        Manager::PumpPending();
    }
    // Presses `vk` with the given modifier keys held.
    void Chord(std::initializer_list<unsigned> mods, unsigned vk) {
        for (unsigned m : mods)
            Key(Dialog(), m, true);
        Key(Dialog(), vk, true);
        Key(Dialog(), vk, false);
        for (unsigned m : mods)
            Key(Dialog(), m, false);
    }
    std::vector<unsigned> Codes() const {
        std::vector<unsigned> codes;
        for (auto& n : m_dialog->notes)
            if (n.id == 7) codes.push_back(n.code);
        return codes;
    }
    ProbeControl* other = nullptr;
};

// Catches a field that cannot be created by name, opens no editor on a click, or reports the wrong sequence.
TEST_F(TextEdit, ClickOpensEditorTypingChangesTextClickElsewhereCommits) {
    MEdit* edit = Field();
    ASSERT_NE(edit, nullptr);
    Click(Dialog(), 60, 35);
    EXPECT_TRUE(edit->IsEditFocused());
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_EDIT_BEGIN, NOTIFY_PRESS, NOTIFY_CLICK}));
    Dialog().notes.clear();
    Type(L"Work");
    EXPECT_EQ(edit->GetEditText(), L"Work");
    EXPECT_TRUE(edit->IsEditFocused()) << "reading the live text leaves the editor open";
    EXPECT_EQ(Codes(), std::vector<unsigned>(4, NOTIFY_EDIT_CHANGED));
    Dialog().notes.clear();
    Click(Dialog(), 50, 120);
    EXPECT_FALSE(edit->IsEditFocused());
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_EDIT_END}));
    EXPECT_EQ(edit->GetTitle(), L"Work");
}

// Catches GetTitle that returns stale text or leaves the editor open (the commit rule of the field).
TEST_F(TextEdit, ReadingTheTitleCommitsAndCloses) {
    MEdit* edit = Field();
    Click(Dialog(), 60, 35);
    Type(L"abc");
    Dialog().notes.clear();
    EXPECT_EQ(edit->GetTitle(), L"abc");
    EXPECT_FALSE(edit->IsEditFocused());
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_EDIT_END}));
}

// Catches a field that types when the character flag is off, or ignores its limit and digits-only mode.
TEST_F(TextEdit, CharacterFlagLimitAndDigitsOnly) {
    struct Case {
        const char* name;
        int chars, digits, limit;
        std::wstring typed, expected;
    } cases[] = {
        {"no characters", 0, 0, 120, L"abc", L""},
        {"limit", 1, 0, 3, L"abcdef", L"abc"},
        {"digits", 1, 1, 5, L"1a2b3456", L"12345"},
    };
    MEdit* edit = Field();
    for (const Case& c : cases) {
        edit->m_charMessage = c.chars;
        edit->m_numberOnly = c.digits;
        edit->m_limitText = c.limit;
        edit->SetTitle(L"");
        Click(Dialog(), 60, 35);
        EXPECT_TRUE(edit->IsEditFocused()) << c.name << ": the editor opens even when nothing can be typed";
        Type(c.typed);
        EXPECT_EQ(edit->GetEditText(), c.expected) << c.name;
        Click(Dialog(), 50, 120);
    }
}

// Catches caret keys, word moves, Shift selection and deletion that act on the wrong characters.
TEST_F(TextEdit, KeysMoveSelectAndDelete) {
    MEdit* edit = Field();
    Click(Dialog(), 60, 35);
    Type(L"one two three");
    TextEditor& ed = edit->GetEditor();
    Key(Dialog(), VK_HOME);
    EXPECT_EQ(ed.GetCaret(), 0);
    Chord({VK_CONTROL}, VK_RIGHT);
    EXPECT_EQ(ed.GetCaret(), 4) << "a word move lands on the next word's start";
    Chord({VK_SHIFT, VK_CONTROL}, VK_RIGHT);
    EXPECT_EQ(ed.GetSelStart(), 4);
    EXPECT_EQ(ed.GetSelEnd(), 8);
    Key(Dialog(), VK_DELETE);
    EXPECT_EQ(edit->GetEditText(), L"one three");
    Key(Dialog(), VK_END);
    Chord({VK_CONTROL}, VK_BACK);
    EXPECT_EQ(edit->GetEditText(), L"one ");
    Chord({VK_SHIFT}, VK_HOME);
    Type(L"X");
    EXPECT_EQ(edit->GetEditText(), L"X") << "typing replaces the selection";
    Key(Dialog(), VK_LEFT);
    Key(Dialog(), VK_BACK);
    EXPECT_EQ(edit->GetEditText(), L"X") << "Backspace at the start deletes nothing";
}

// Catches a clipboard that loses text between cut and paste, or a paste that ignores limit and line breaks.
TEST_F(TextEdit, ClipboardRoundTrip) {
    MEdit* edit = Field();
    Click(Dialog(), 60, 35);
    Type(L"hello world");
    Chord({VK_CONTROL, VK_SHIFT}, VK_LEFT);
    Chord({VK_CONTROL}, 'X');
    EXPECT_EQ(m_backend->GetClipboardText(), L"world");
    EXPECT_EQ(edit->GetEditText(), L"hello ");
    Key(Dialog(), VK_HOME);
    Chord({VK_CONTROL}, 'V');
    EXPECT_EQ(edit->GetEditText(), L"worldhello ");
    Chord({VK_CONTROL}, 'A');
    Chord({VK_CONTROL}, 'C');
    EXPECT_EQ(m_backend->GetClipboardText(), L"worldhello ");
    // A single line takes the first line of what is pasted, cut to the limit.
    edit->m_limitText = 8;
    edit->SetTitle(L"");
    Click(Dialog(), 50, 120);
    Click(Dialog(), 60, 35);
    m_backend->SetClipboardText(L"first line\nsecond");
    Chord({VK_SHIFT}, VK_INSERT);
    EXPECT_EQ(edit->GetEditText(), L"first li");
}

// Catches undo that reverts more or less than the last edit, or cannot bring it back.
TEST_F(TextEdit, UndoRevertsTheLastEditAndRedoes) {
    MEdit* edit = Field();
    Click(Dialog(), 60, 35);
    Type(L"abc");
    Key(Dialog(), VK_LEFT);
    Type(L"XY");
    EXPECT_EQ(edit->GetEditText(), L"abXYc");
    Chord({VK_CONTROL}, 'Z');
    EXPECT_EQ(edit->GetEditText(), L"abc") << "the typing run after a caret move is one edit";
    Chord({VK_CONTROL}, 'Z');
    EXPECT_EQ(edit->GetEditText(), L"abXYc");
}

// Catches composition text that is not shown at the caret, leaks into the text, or is lost on commit.
TEST_F(TextEdit, CompositionShowsAtCaretUntilCommitted) {
    MEdit* edit = Field();
    Click(Dialog(), 60, 35);
    Type(L"ab");
    Key(Dialog(), VK_LEFT);
    const WindowHandle hwnd = Dialog().GetSafeHwnd();
    EXPECT_EQ(m_backend->GetTextInputWindow(), hwnd);
    EXPECT_TRUE(CRect(20, 20, 220, 50).PtInRect(m_backend->GetTextInputRect().TopLeft()))
        << "the input method is told where the caret is";
    m_backend->SetCompositionText(L"ni");
    Manager::PostMessage(hwnd, WM_IME_COMPOSITION, 2, 0);
    Manager::PumpPending();
    TextEditor& ed = edit->GetEditor();
    EXPECT_EQ(ed.GetComposition(), L"ni");
    EXPECT_EQ(edit->GetEditText(), L"ab") << "unfinished text is not the field's text";
    // The caret is drawn after the composition, so it lies right of where it was without it.
    const int with = ed.GetCaretRect().left;
    Key(Dialog(), VK_LEFT);
    EXPECT_EQ(ed.GetCaret(), 1) << "keys belong to the input method while it composes";
    m_backend->SetCompositionText(L"");
    Manager::PostMessage(hwnd, WM_IME_COMPOSITION, 0, 0);
    Type(L"\u4F60");
    EXPECT_EQ(edit->GetEditText(), L"a\u4F60b");
    EXPECT_TRUE(ed.GetComposition().empty());
    EXPECT_LT(ed.GetCaretRect().left, with + 40);
    EXPECT_GT(with, ed.GetRect().left);
}

// Catches a caret timer that runs without focus or after the window is deactivated (idle wake-ups).
TEST_F(TextEdit, CaretBlinksOnlyWhileFocusedInAnActiveWindow) {
    MEdit* edit = Field();
    TextEditor& ed = edit->GetEditor();
    const int idle = Manager::CountActiveTimers();
    Click(Dialog(), 60, 35);
    EXPECT_TRUE(ed.IsBlinking());
    EXPECT_EQ(Manager::CountActiveTimers(), idle + 1);
    Manager::PostMessage(Dialog().GetSafeHwnd(), WM_NCACTIVATE, 0, 0);
    Manager::PumpPending();
    EXPECT_FALSE(ed.IsBlinking());
    EXPECT_FALSE(ed.IsCaretShown());
    EXPECT_EQ(m_backend->GetTextInputWindow(), 0u);
    Manager::PostMessage(Dialog().GetSafeHwnd(), WM_NCACTIVATE, 1, 0);
    Manager::PumpPending();
    EXPECT_TRUE(ed.IsBlinking());
    Click(Dialog(), 50, 120);
    EXPECT_FALSE(ed.IsBlinking());
    EXPECT_EQ(Manager::CountActiveTimers(), idle);
}

// Catches a lost deactivation notice: typed text must reach the application when the window loses the keys.
TEST_F(TextEdit, DeactivationWhileEditingSendsEditEnd) {
    MEdit* edit = Field();
    Click(Dialog(), 60, 35);
    Type(L"x");
    Dialog().notes.clear();
    Manager::PostMessage(Dialog().GetSafeHwnd(), WM_NCACTIVATE, 0, 0);
    Manager::PumpPending();
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_EDIT_END}));
    EXPECT_EQ(edit->GetEditText(), L"x");
}

// Catches Tab that leaves the editor open or a field that Tab cannot reach.
TEST_F(TextEdit, TabOpensAndClosesTheEditor) {
    ProbeDialog& dlg = Dialog();
    auto* a = static_cast<MEdit*>(dlg.CreateControl(L"MEdit", 7, CRect(20, 20, 220, 50), L"", 1, 1));
    auto* b = static_cast<MEdit*>(dlg.CreateControl(L"MEdit", 9, CRect(20, 60, 220, 90), L"", 1, 1));
    Key(dlg, VK_TAB);
    EXPECT_TRUE(a->IsEditFocused());
    Type(L"q");
    Key(dlg, VK_TAB);
    EXPECT_FALSE(a->IsEditFocused());
    EXPECT_TRUE(b->IsEditFocused());
    Type(L"r");
    EXPECT_EQ(a->GetEditText(), L"q");
    EXPECT_EQ(b->GetEditText(), L"r");
}

// Catches Enter that does not confirm a single line, and Space on a focused closed field that does nothing.
TEST_F(TextEdit, EnterConfirmsThenSpacePressesTheField) {
    MEdit* edit = Field();
    Click(Dialog(), 60, 35);
    Type(L"ok");
    Dialog().notes.clear();
    Key(Dialog(), VK_RETURN);
    EXPECT_FALSE(edit->IsEditFocused());
    Key(Dialog(), VK_SPACE);
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_EDIT_END, NOTIFY_PRESS, NOTIFY_CLICK}));
    EXPECT_EQ(edit->GetEditText(), L"ok");
}

// Catches mouse selection that does not follow a drag, and a double click that selects no word.
TEST_F(TextEdit, DragSelectsAndDoubleClickSelectsAWord) {
    MEdit* edit = Field();
    Click(Dialog(), 60, 35);
    Type(L"alpha beta");
    TextEditor& ed = edit->GetEditor();
    const CRect r = ed.GetRect();
    const int y = r.top + r.Height() / 2;
    Post(Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, r.left + 1, y);
    Post(Dialog(), WM_MOUSEMOVE, MK_LBUTTON, r.right - 1, y);
    Post(Dialog(), WM_LBUTTONUP, 0, r.right - 1, y);
    Manager::PumpPending();
    EXPECT_EQ(ed.GetSelStart(), 0);
    EXPECT_EQ(ed.GetSelEnd(), 10);
    Post(Dialog(), WM_LBUTTONDBLCLK, MK_LBUTTON, r.left + 2, y);
    Post(Dialog(), WM_LBUTTONUP, 0, r.left + 2, y);
    Manager::PumpPending();
    EXPECT_EQ(ed.GetSelStart(), 0);
    EXPECT_EQ(ed.GetSelEnd(), 5);
}

// Catches an editor that draws no caret or no text: the caret column must differ from the field behind it.
TEST_F(TextEdit, CaretAndTextArePainted) {
    MEdit* edit = Field();
    Click(Dialog(), 60, 35);
    Type(L"WWW");
    Dialog().UpdateWindow();
    TextEditor& ed = edit->GetEditor();
    ASSERT_TRUE(ed.IsCaretShown());
    CRect caret = ed.GetCaretRect();
    const int cy = caret.top + caret.Height() / 2;
    EXPECT_EQ(Pixel(Dialog().m_pm, caret.left, cy), 0xFFFFFFFFu);
    // Somewhere inside the typed text there is text colour.
    bool ink = false;
    for (int x = ed.GetRect().left; x < caret.left - 1; ++x)
        ink = ink || (Pixel(Dialog().m_pm, x, cy) & 0xFFFFFF) > 0x808080;
    EXPECT_TRUE(ink);
}

// Catches an open editor that paints its ground over the text part only, leaving bands of the frame's own
// fill at both ends of a 2x field: with or without a skin frame, every device pixel of the field's inside
// that holds no text or caret must have the editor's ground.
TEST_F(TextEdit, EditorGroundFillsTheWholeFieldAtScaleTwo) {
    m_backend->SetDesktopScale(2);
    WriteSkin("edit.png", 4, 40, 30, {0xFF202020, 0xFF303030, 0xFF404040, 0xFF505050});
    const uint32_t ground = MRender::ARGBFromCOLORREF(0x351806);
    for (const wchar_t* skin : {L"", L"edit.png"}) {
        SCOPED_TRACE(skin[0] ? "skinned" : "plain");
        MEdit* edit = Field();
        if (skin[0]) {
            ASSERT_TRUE(edit->SetImage(skin, 4));
        }
        edit->SetEditBKColor(0x351806);
        Click(Dialog(), 60, 35);
        ASSERT_TRUE(edit->IsEditFocused());
        Dialog().m_pm.Invalidate();
        Dialog().UpdateWindow();
        ASSERT_EQ(Dialog().m_pm.GetScale(), 2);
        const CRect text = edit->GetEditor().GetRect();
        const CRect caret = edit->GetEditor().GetCaretRect();
        // Rows near the top, middle and bottom; the corners' rounding is left out.
        for (const auto& [y, margin] : {std::pair{2 * 24, 26}, {2 * 35, 22}, {2 * 46, 26}})
            for (int x = 2 * margin; x < 2 * (240 - margin); ++x) {
                if (x >= 2 * caret.left - 2 && x < 2 * caret.right + 2) continue;
                ASSERT_EQ(Pixel(Dialog().m_pm, x, y), ground)
                    << "at " << x << ", " << y << "; text part " << text.left << " to " << text.right;
            }
        Click(Dialog(), 50, 120);
        m_dialog.reset();
    }
}

// Catches multi-line keys that act on the whole text instead of the caret's line, and a lost line break.
TEST_F(TextEdit, MultiLineEnterUpDownHomeEnd) {
    ProbeDialog& dlg = Dialog();
    auto* edit = static_cast<MEdit*>(dlg.CreateControl(L"MEdit", 7, CRect(20, 20, 220, 120), L"", 1, 1));
    edit->EnableMultLine(1);
    Click(dlg, 60, 60);
    Type(L"first");
    Key(dlg, VK_RETURN);
    Type(L"second line");
    EXPECT_EQ(edit->GetEditText(), L"first\nsecond line");
    TextEditor& ed = edit->GetEditor();
    Key(dlg, VK_HOME);
    EXPECT_EQ(ed.GetCaret(), 6) << "Home goes to the start of the caret's line";
    Key(dlg, VK_UP);
    EXPECT_EQ(ed.GetCaret(), 0);
    Key(dlg, VK_END);
    EXPECT_EQ(ed.GetCaret(), 5) << "End stops before the line break";
    Key(dlg, VK_DOWN);
    EXPECT_GT(ed.GetCaret(), 6);
    Chord({VK_CONTROL}, VK_END);
    EXPECT_EQ(ed.GetCaret(), 17);
}

// Catches a password field that shows or copies what was typed.
TEST_F(TextEdit, PasswordIsHiddenAndNotCopied) {
    MEdit* edit = Field();
    edit->EnablePassWord(1);
    m_backend->SetClipboardText(L"before");
    Click(Dialog(), 60, 35);
    Type(L"secret");
    Chord({VK_CONTROL}, 'A');
    Chord({VK_CONTROL}, 'C');
    Chord({VK_CONTROL}, 'X');
    EXPECT_EQ(m_backend->GetClipboardText(), L"before");
    EXPECT_EQ(edit->GetEditText(), L"secret");
}

} // namespace
} // namespace toolkit_test
