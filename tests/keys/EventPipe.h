// Test helpers: a pipe standing in for a uinput or evdev descriptor, and event builders.
#pragma once

#include <linux/input.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

// Zeroes the whole struct before filling it so padding bytes are zero too; SameBytes compares
// events with memcmp, and stray padding would make two equal events differ.
inline input_event Ev(unsigned short type, unsigned short code, int value, long sec = 0, long usec = 0) {
    input_event event;
    std::memset(&event, 0, sizeof event);
    event.input_event_sec = sec;
    event.input_event_usec = usec;
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

// Key and Syn leave the timestamp at zero, so they match only events that were also written with
// zero time.
inline input_event Key(unsigned short code, int value) {
    return Ev(EV_KEY, code, value);
}
inline input_event Syn() {
    return Ev(EV_SYN, SYN_REPORT, 0);
}

// Byte-exact comparison of event sequences, with a readable message on mismatch.
inline std::string Describe(const std::vector<input_event>& events) {
    // Each event prints as type, code, value and seconds.microseconds without zero padding; for
    // example, second 12 and microsecond 5 print as "t=12.5".
    std::string text;
    for (const input_event& e : events)
        text += "[" + std::to_string(e.type) + " " + std::to_string(e.code) + " " + std::to_string(e.value) +
                " t=" + std::to_string(e.input_event_sec) + "." + std::to_string(e.input_event_usec) + "] ";
    return text;
}

// The empty check keeps memcmp away from the data pointers of two empty vectors, which count as
// equal.
inline bool SameBytes(const std::vector<input_event>& a, const std::vector<input_event>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(input_event)) == 0);
}

class EventPipe {
public:
    // Both ends start non-blocking, then the writer's file status flags are cleared so only the
    // reader stays non-blocking; ReadAvailable relies on that to return once the pipe is empty. If
    // pipe2 fails, both descriptors are -1.
    EventPipe() {
        if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
            m_fds[0] = m_fds[1] = -1;
        else
            ::fcntl(m_fds[1], F_SETFL, 0); // writers block like a uinput write would, never drop
    }
    ~EventPipe() {
        CloseWriter();
        if (m_fds[0] >= 0) ::close(m_fds[0]);
    }
    int ReadFd() const { return m_fds[0]; }
    int WriteFd() const { return m_fds[1]; }
    // Setting -1 stops the destructor from closing the writer a second time; once the writer is
    // closed, the reader sees end of file.
    void CloseWriter() {
        if (m_fds[1] >= 0) ::close(m_fds[1]);
        m_fds[1] = -1;
    }

    void Write(const std::vector<input_event>& events) {
        ssize_t ignored = ::write(m_fds[1], events.data(), events.size() * sizeof(input_event));
        (void)ignored;
    }

    // Everything readable right now.
    std::vector<input_event> ReadAvailable() {
        std::vector<input_event> events;
        input_event buffer[64];
        ssize_t got;
        // Loops until read returns 0 at end of file or -1 when nothing is queued; each read takes
        // up to 64 events, and bytes are counted as whole events.
        while ((got = ::read(m_fds[0], buffer, sizeof buffer)) > 0)
            events.insert(events.end(), buffer, buffer + got / static_cast<ssize_t>(sizeof(input_event)));
        return events;
    }

    // Waits (up to two seconds) until `count` events have arrived; returns what came.
    std::vector<input_event> ReadCount(std::size_t count) {
        std::vector<input_event> events;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Polls in 20 ms slices so the two-second deadline is checked again. A timeout returns
        // fewer than count events, and more than count can come back if more were queued.
        while (events.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{m_fds[0], POLLIN, 0};
            ::poll(&fd, 1, 20);
            auto more = ReadAvailable();
            events.insert(events.end(), more.begin(), more.end());
        }
        return events;
    }

private:
    int m_fds[2];
};

// Copies the actual value once and wraps the check in do/while(0) so the macro acts as a single
// statement.
#define EXPECT_EVENTS(actual, ...)                                                                           \
    do {                                                                                                     \
        std::vector<input_event> expected__ = __VA_ARGS__;                                                   \
        std::vector<input_event> actual__ = (actual);                                                        \
        EXPECT_TRUE(SameBytes(actual__, expected__))                                                         \
            << "actual:   " << Describe(actual__) << "\nexpected: " << Describe(expected__);                 \
    } while (0)
