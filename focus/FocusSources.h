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
