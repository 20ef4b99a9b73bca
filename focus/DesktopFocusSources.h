// The openers of the Wayland desktops' focus sources: wlroots compositors, KWin and GNOME Shell.
#pragma once

#include "focus/FocusSource.h"

#include <memory>
#include <string>

// Each returns nullptr and says why, in words for the user, when its desktop is not there or
// refuses; the reason for GNOME Shell says how to enable the extension it needs.
std::unique_ptr<IFocusSource> OpenWlrootsFocusSource(FocusChanged changed, std::string& whyNot);
std::unique_ptr<IFocusSource> OpenKWinFocusSource(FocusChanged changed, std::string& whyNot);
std::unique_ptr<IFocusSource> OpenGnomeFocusSource(FocusChanged changed, std::string& whyNot);

// The GNOME Shell extension's uuid, and the folder below the data folder it ships in.
inline constexpr const char* kGnomeFocusExtensionUuid = "molvane-focus@example.molvane";
inline constexpr const char* kGnomeFocusExtensionFolder = "gnome-shell/molvane-focus@example.molvane";
// The KWin script below the data folder, with "@MOLVANE_SERVICE@" where the program's bus name goes.
inline constexpr const char* kKWinFocusScript = "kwin/molvane-focus.js";
