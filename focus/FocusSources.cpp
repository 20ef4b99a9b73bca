// Chooses the focus source by the session's environment.
#include "focus/FocusSources.h"

#include <cstdlib>

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::unique_ptr<IFocusSource> OpenFocusSource(FocusChanged changed, std::string& whyNot) {
    whyNot.clear();
    // Under a Wayland session DISPLAY names Xwayland, whose active window covers only X11
    // programs: X11 would follow some windows and miss the others, so it is not a fallback there.
    if (!Env("WAYLAND_DISPLAY").empty()) {
        // KWin and GNOME Shell keep the focus to themselves and are asked through their own
        // extension points; the other compositors (sway, Hyprland, river, ...) speak the wlroots
        // toplevel protocol.
        const std::string desktops = ":" + Env("XDG_CURRENT_DESKTOP") + ":";
        if (desktops.find(":KDE:") != std::string::npos)
            return OpenKWinFocusSource(std::move(changed), whyNot);
        if (desktops.find(":GNOME:") != std::string::npos)
            return OpenGnomeFocusSource(std::move(changed), whyNot);
        return OpenWlrootsFocusSource(std::move(changed), whyNot);
    }
    if (!Env("DISPLAY").empty()) return OpenX11FocusSource(std::move(changed), whyNot);
    whyNot = "no desktop session: neither WAYLAND_DISPLAY nor DISPLAY is set";
    return nullptr;
}
