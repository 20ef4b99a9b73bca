// From the keys the window system reports (SDL key codes and scan codes, the latter being the USB usages of
// the keyboard page) to what key messages carry: a virtual-key code and a set-1 scan code with its extended
// bit.
#pragma once

namespace TavikUI {

struct KeyStroke {
    unsigned vk = 0;   // 0: the key has no virtual-key code; its message still carries the scan code
    unsigned scan = 0; // set-1 scan code, 0 when unknown
    bool extended = false;
    wchar_t character = 0; // what a key without virtual-key code types, for its WM_CHAR; 0 for none
};

// `sym` is the SDL key code (the character of the key in the current layout, or a code with bit 30 set for
// keys without one); `scancode` the SDL scan code. Keys whose character has no virtual-key code (letters of
// other layouts) take the code of their position, as Win32 layouts do.
KeyStroke TranslateKey(int sym, int scancode);

// The USB usage of the key a key message's set-1 scan code and extended bit stand for; 0 when none does.
int UsageOfScanCode(unsigned scan, bool extended);

} // namespace TavikUI
