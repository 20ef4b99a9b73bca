// Opens the focus source of the desktop the program runs in, and each desktop's own opener.
#pragma once

#include "focus/FocusSource.h"

#include <memory>
#include <string>

// The source that fits the session's environment, or nullptr with the reason in words (no
// desktop whose focus can be followed, or the one there refused).
std::unique_ptr<IFocusSource> OpenFocusSource(FocusChanged changed, std::string& whyNot);

// Each opener returns nullptr and says why when its desktop is not there.
std::unique_ptr<IFocusSource> OpenX11FocusSource(FocusChanged changed, std::string& whyNot);
// The X11 source of the server named `display` (":1"), whatever DISPLAY says.
std::unique_ptr<IFocusSource> OpenX11FocusSourceOn(const std::string& display, FocusChanged changed,
                                                   std::string& whyNot);
std::unique_ptr<IFocusSource> OpenWlrootsFocusSource(FocusChanged changed, std::string& whyNot);
std::unique_ptr<IFocusSource> OpenKWinFocusSource(FocusChanged changed, std::string& whyNot);
// Its reason, when the shipped extension is not enabled, says how to enable it.
std::unique_ptr<IFocusSource> OpenGnomeFocusSource(FocusChanged changed, std::string& whyNot);

// The GNOME Shell extension's uuid, and the folder below the data folder it ships in.
inline constexpr const char* kGnomeFocusExtensionUuid = "molvane-focus@example.molvane";
inline constexpr const char* kGnomeFocusExtensionFolder = "gnome-shell/molvane-focus@example.molvane";
// The KWin script below the data folder, with "@MOLVANE_SERVICE@" where the program's bus name goes.
inline constexpr const char* kKWinFocusScript = "kwin/molvane-focus.js";
