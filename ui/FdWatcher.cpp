// The fd watcher's thread: one poll() over the watched fds and a stop eventfd.
#include "ui/FdWatcher.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// The stop eventfd is close-on-exec and nonblocking; if eventfd fails, m_stopFd stays negative and
// Start refuses to run.
FdWatcher::FdWatcher() : m_stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

FdWatcher::~FdWatcher() {
    Stop();
    // Stop runs first, so the thread is joined before the fd it polls is closed.
    if (m_stopFd >= 0) close(m_stopFd);
}

void FdWatcher::Add(int fd, std::function<void()> onReadable) {
    if (fd >= 0) m_entries.push_back({fd, std::move(onReadable)});
}

void FdWatcher::Start() {
    // Nothing starts without a stop fd, while a thread already runs, or with no fd to watch.
    if (m_stopFd < 0 || m_thread.joinable() || m_entries.empty()) return;
    m_thread = std::thread([this] { Run(); });
}

void FdWatcher::Stop() {
    if (!m_thread.joinable()) return;
    const uint64_t one = 1;
    (void)!write(m_stopFd, &one, sizeof(one));
    // The counter written above wakes the poll in Run, which then returns, so this join ends.
    m_thread.join();
}

void FdWatcher::Run() {
    std::vector<pollfd> fds;
    // Slot 0 is the stop fd, so pollfd slot i belongs to m_entries[i - 1].
    fds.push_back({m_stopFd, POLLIN, 0});
    for (const Entry& entry : m_entries)
        fds.push_back({entry.fd, POLLIN, 0});
    for (;;) {
        const int n = poll(fds.data(), fds.size(), -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        for (size_t i = 1; i < fds.size(); ++i) {
            // poll skips a negative fd, so a dropped source reports nothing more.
            if (fds[i].revents & (POLLERR | POLLNVAL))
                fds[i].fd = -1; // a dead source is dropped
            else if (fds[i].revents & (POLLIN | POLLHUP))
                m_entries[i - 1].onReadable();
        }
    }
}
