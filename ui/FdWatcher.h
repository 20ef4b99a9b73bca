// Watches a few file descriptors on one thread that sleeps in poll(), so nothing polls on a timer.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class FdWatcher {
public:
    FdWatcher();
    ~FdWatcher();
    FdWatcher(const FdWatcher&) = delete;
    FdWatcher& operator=(const FdWatcher&) = delete;

    // `onReadable` runs on the watcher's thread each time `fd` is readable; it must read what is
    // waiting. Add every fd before Start.
    void Add(int fd, std::function<void()> onReadable);
    void Start();
    // Ends the thread; safe to call twice.
    void Stop();

private:
    void Run();

    struct Entry {
        int fd;
        std::function<void()> onReadable;
    };
    std::vector<Entry> m_entries;
    int m_stopFd = -1; // an eventfd that ends the poll
    std::thread m_thread;
};
