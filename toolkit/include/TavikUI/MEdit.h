// The edit field: a skinned frame with a placeholder, an optional icon part, and the toolkit's own editor
// opened over its text part while it has the focus.
#pragma once

#include "TavikUI/MControlFont.h"
#include "TavikUI/TextEditor.h"

namespace TavikUI {

class MEdit : public MControlFont {
public:
    MEdit(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);
    ~MEdit() override;

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;
    int SetControlFocus(int focus) override;
    void SetControlRect(CRect rect) override;
    void SetControlVisible(int visible) override;
    void SetControlEnabled(int enabled) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlLButtonDblClk(unsigned flags, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    void SetControlTitle(const wchar_t* title) override;
    // Reading the title commits what is being typed and closes the editor.
    std::wstring GetControlTitle() override;

    // Opens the editor over the text part (nothing when read-only or disabled); notification 30.
    void ShowEdit();
    // Closes the editor, keeping its text; notification 29 when it was open.
    void HideEdit();
    // The live text while the editor is open, else the stored text; the editor stays open.
    std::wstring GetEditText() const { return m_title; }
    void SetEditText(const wchar_t* text) { SetTitle(text); }
    void SetTipInfo(const wchar_t* tip);
    const std::wstring& GetTipInfo() const { return m_tip; }

    // Plain setters: they take effect at the next ShowEdit (the character flag at the next typed character).
    void SetNumberOnly(int on) { m_numberOnly = on; }
    void EnableCharMessage(int on) { m_charMessage = on; }
    void SetLimitText(int limit) { m_limitText = limit; }
    int GetLimitText() const { return m_limitText; }
    void SetReadOnly(int on) { m_readOnly = on; }
    void EnablePassWord(int on) { m_password = on; }
    void EnableMultLine(int on) { m_multiLine = on; }
    void SetPassWordChar(wchar_t c) { m_passwordChar = c; }
    wchar_t GetPassWordChar() const { return m_passwordChar; }
    void SetEditBKColor(uint32_t colorref);
    uint32_t GetEditBKColor() const { return m_editBackColor; }
    // A text part of one's own instead of the computed one (window coordinates).
    void SetTextRect(CRect rect);
    CRect GetTextRect() const;
    int SetIconImage(const wchar_t* name, int count);
    int IsEditFocused() const { return m_editor.IsOpen() && m_editor.HasFocus() ? 1 : 0; }
    int IsNumberOnly() const { return m_numberOnly; }
    int IsReadOnly() const { return m_readOnly; }
    int IsPassWordMode() const { return m_password; }
    int IsMultLineMode() const { return m_multiLine; }
    int GetCharMessage() const { return m_charMessage; }
    int GetState() const { return m_state; }
    int GetIconState() const { return m_iconState; }
    CRect GetIconRect() const;
    TextEditor& GetEditor() { return m_editor; }

    // Assigned directly by the application after creation.
    int m_numberOnly = 0;
    int m_charMessage = 1;
    int m_limitText = 120;

protected:
    // The text (or the tip) while the editor is closed, inside the text part `text`.
    virtual void DrawClosedText(cairo_t* cr, CRect text);

private:
    void SetState(int state);
    void SetIconState(int state);
    void SyncEditor();
    void RenderStates();
    bool OverIcon(CPoint pt) const;

    std::wstring m_tip;
    int m_password = 0;
    int m_multiLine = 0;
    int m_readOnly = 0;
    wchar_t m_passwordChar = L'*';
    uint32_t m_editBackColor = 0x351806;
    int m_state = 0;
    int m_corner = 4;
    cairo_surface_t* m_icon = nullptr; // owned
    int m_iconFrames = 4;
    int m_iconState = 0;
    bool m_customRect = false;
    CRect m_textRect;
    bool m_pressed = false;
    bool m_openedByPress = false;
    TextEditor m_editor;
};

} // namespace TavikUI
