// A generation counter under a mutex: a token is stale once the counter moved past it.
#include "keys/PlaybackCancel.h"

#include "link/PacingClock.h"

PlaybackCancel::Token PlaybackCancel::Current() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_generation;
}

bool PlaybackCancel::Cancelled(Token token) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_generation != token;
}

void PlaybackCancel::CancelAll() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Bumping the generation makes every token taken before this call differ from it;
        // notifying after the lock is released still wakes each waiter, because its predicate
        // rereads the generation under the lock.
        ++m_generation;
    }
    m_wake.notify_all();
}

bool PlaybackCancel::Pause(PacingClock& clock, std::chrono::microseconds duration, Token token) {
    // Only the steady clock waits on the condition variable; any other clock sleeps the full
    // duration, and the token is checked once afterwards.
    if (dynamic_cast<SteadyPacingClock*>(&clock) == nullptr) {
        clock.Sleep(duration);
        return !Cancelled(token);
    }
    std::unique_lock<std::mutex> guard(m_lock);
    // wait_for with a predicate returns true once the generation moved, even before waiting, so a
    // cancelled pause returns false.
    return !m_wake.wait_for(guard, duration, [&] { return m_generation != token; });
}
