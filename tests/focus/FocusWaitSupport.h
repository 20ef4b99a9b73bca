// Drives a focus source the way the program's loop does: wait for its fd, then Dispatch.
#pragma once

#include "focus/FocusSource.h"

#include <chrono>
#include <functional>
#include <poll.h>
#include <thread>
#include <vector>

// What a source reported, in order.
struct FocusLog {
    std::vector<FocusedProgram> m_seen;
    FocusChanged Callback() {
        return [this](const FocusedProgram& program) { m_seen.push_back(program); };
    }
};

// Result of watching a source for a while.
struct Watched {
    int m_wakeUps = 0;   // times the fd woke the loop
    bool m_alive = true; // false once Dispatch said the desktop is gone
    bool m_satisfied = false;
};

// Waits on the source's fd and dispatches until `done` holds, the source is gone or `ms` passed.
inline Watched WatchSource(IFocusSource& source, int ms, const std::function<bool()>& done = {}) {
    Watched watched;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!(done && (watched.m_satisfied = done()))) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd = {source.Fd(), POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        ++watched.m_wakeUps;
        if (!source.Dispatch()) {
            watched.m_alive = false;
            watched.m_satisfied = done && done();
            break;
        }
    }
    return watched;
}

// Checks `done` until it holds or `ms` passed; for what other threads bring about.
inline bool Eventually(const std::function<bool()>& done, int ms = 3000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
