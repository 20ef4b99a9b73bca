// Lets a macro's pauses end at once: stopping, quitting, switching profiles or letting go of the
// keyboard must not wait minutes for a long macro to run out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class PacingClock;

class PlaybackCancel {
public:
    using Token = std::uint64_t;

    // The token a playback takes when it starts; CancelAll makes every earlier token stale.
    Token Current() const;
    bool Cancelled(Token token) const;
    // Ends every playback that took its token before this call, waking it from its pause.
    void CancelAll();
    // Pauses `duration` on `clock`; false (at once) when `token` is or becomes stale meanwhile.
    // Real time waits on a condition variable; a virtual clock only advances.
    bool Pause(PacingClock& clock, std::chrono::microseconds duration, Token token);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    Token m_generation = 0;
};
