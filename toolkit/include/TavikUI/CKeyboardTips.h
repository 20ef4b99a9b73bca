// The keyboard picture's hover tip: a small window of three centred lines that never takes the focus.
#pragma once

#include "TavikUI/MDialog.h"

#include <string>

namespace TavikUI {

class CKeyboardTips : public MDialog {
public:
    static constexpr int kWidth = 190;
    static constexpr int kHeight = 100;

    CKeyboardTips() = default;

    // Makes the (hidden) window, owned by `owner`.
    bool CreateTips(WindowHandle owner);
    // Shows the three lines with the tip centred over `anchor` (screen point, the centre of the key's top
    // edge); `key_bottom` is the key's bottom edge, where the tip goes when it would leave the screen at
    // the top. Nothing happens for the same texts and anchor again; an empty first line keeps the place.
    void ShowTips(const std::wstring& first, const std::wstring& second, const std::wstring& third,
                  CPoint anchor, int key_bottom);
    void HideTips();
    const std::wstring& GetLine(int i) const { return m_lines[i]; }
    int InitUIDone() const { return m_ready; }

    void InitUI(CRect client) override;

private:
    std::wstring m_lines[3];
    CPoint m_anchor{-100000, -100000};
    int m_ready = 0;
};

} // namespace TavikUI
