// A real wlroots compositor for the focus tests: a headless sway of the test's own, and small
// xdg-shell windows with known app ids, each in a process of its own.
#pragma once

#include "tests/TempFolder.h"

#include <optional>
#include <string>
#include <sys/types.h>

class HeadlessSway {
public:
    HeadlessSway() = default;
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    static bool Installed();
    // Starts sway and points WAYLAND_DISPLAY and XDG_RUNTIME_DIR of this process at it; false with
    // sway's log in `whyNot` when no socket came up within a few seconds.
    bool Start(std::string& whyNot);
    // Ends sway and waits for it, as a desktop that quits.
    void Stop();

private:
    std::optional<TempFolder> m_folder; // sway's runtime folder, removed after it stopped
    std::string m_oldDisplay, m_oldRuntime;
    pid_t m_pid = 0;
};

// An xdg-shell toplevel with a buffer, so the compositor maps (and focuses) it.
class TestWindow {
public:
    explicit TestWindow(const std::string& appId);
    ~TestWindow(); // closes the window and waits for its process
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    // The window changes its title: an event for every toplevel listener, and no focus change.
    void Retitle();

private:
    pid_t m_pid = 0;
    int m_control = -1;
};
