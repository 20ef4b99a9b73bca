// The account or password field of a sign-in form: an MEditEx with a person or padlock glyph before the
// text; the password kind shows every character as a dot.
#pragma once

#include "TavikUI/MEditEx.h"

namespace TavikUI {

enum class LogonKind { Account, Password };

class CLogonEdit : public MEditEx {
public:
    CLogonEdit(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    void SetLogonKind(LogonKind kind);
    LogonKind GetLogonKind() const { return m_kind; }

    void DrawControl(cairo_t* cr, CRect paint_rect) override;

    static constexpr int kGlyphColumn = 30;

protected:
    int TextIndent() const override { return kGlyphColumn; }

private:
    LogonKind m_kind = LogonKind::Account;
};

} // namespace TavikUI
