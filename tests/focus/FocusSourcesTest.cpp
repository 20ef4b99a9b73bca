// The factory's choice of focus source by the session's environment.
#include "focus/FocusSources.h"
#include "tests/ui/PrivateBus.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

struct EnvCase {
    const char* display;
    const char* wayland;
    const char* reasonPart;
};

} // namespace

// Catches a factory that hands back nothing without a reason, or connects where no desktop is.
TEST(FocusSources, NoUsableDesktopGivesNullAndAReason) {
    const EnvCase cases[] = {
        {nullptr, nullptr, "DISPLAY"},
        {"", "", "DISPLAY"},
        // A display that no server answers (display numbers this high are never used).
        {":59999", nullptr, ":59999"},
    };
    for (const EnvCase& c : cases) {
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);
        std::string whyNot;
        EXPECT_EQ(OpenFocusSource([](const FocusedProgram&) {}, whyNot), nullptr) << c.reasonPart;
        EXPECT_NE(whyNot.find(c.reasonPart), std::string::npos) << whyNot;
    }
}

// Catches a factory that sends a Wayland desktop to another desktop's source, or to Xwayland's
// partial view of the windows.
TEST(FocusSources, WaylandSessionsGoToTheirDesktopsSource) {
    const struct {
        const char* desktop;
        const char* reasonPart;
    } cases[] = {
        {"KDE", "KWin"},
        {"ubuntu:GNOME", "GNOME Shell"},
        {"sway", "molvane-no-such-compositor"},
        {nullptr, "molvane-no-such-compositor"},
    };
    PrivateBus bus; // a session bus with neither KWin nor GNOME Shell on it
    for (const auto& c : cases) {
        ScopedEnv display("DISPLAY", ":59999");
        ScopedEnv wayland("WAYLAND_DISPLAY", "molvane-no-such-compositor");
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", c.desktop);
        std::string whyNot;
        EXPECT_EQ(OpenFocusSource([](const FocusedProgram&) {}, whyNot), nullptr) << c.reasonPart;
        EXPECT_NE(whyNot.find(c.reasonPart), std::string::npos) << whyNot;
        EXPECT_EQ(whyNot.find(":59999"), std::string::npos) << whyNot;
    }
}
