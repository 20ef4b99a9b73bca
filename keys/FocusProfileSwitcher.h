// Follows the focused program: when the focus moves to a program a profile names, that profile's
// mapping becomes the software remapping's; elsewhere the profile selected by hand comes back.
#pragma once

#include "focus/FocusSource.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class ProfileDatabase;

class FocusProfileSwitcher {
public:
    using Opener = std::function<std::unique_ptr<IFocusSource>(FocusChanged, std::string& whyNot)>;
    // `follow` receives the profile the focused program calls for (0: none, the selected profile
    // applies) on the switcher's thread, each time it changes.
    FocusProfileSwitcher(ProfileDatabase& db, std::function<void(int profileId)> follow);
    ~FocusProfileSwitcher();
    FocusProfileSwitcher(const FocusProfileSwitcher&) = delete;
    FocusProfileSwitcher& operator=(const FocusProfileSwitcher&) = delete;

    // Opens the desktop's source with `open`, applies the focus of now and follows it on a thread
    // that sleeps until the source's fd has something. False with `whyNot` when no source opens.
    // When the source's connection dies (the X server or the compositor quit) the selected profile
    // applies at once and `open` is tried again after 1 s, 2 s, 4 s ... at most kLastRetry apart:
    // nothing tells when such a desktop is back.
    bool Start(const Opener& open, std::string& whyNot);
    // Ends the thread and drops the source; the profile it chose stays until the owner re-arms.
    void Stop();
    // "X11", ...: the source followed; empty before Start or after Stop.
    std::string SourceName() const;
    // The profile the focused program calls for; 0 when it names none.
    int FocusProfile() const { return m_profile.load(); }
    // A focus change: looks the program up among the profiles and tells `follow` when the profile
    // changes. The thread calls it; tests may too.
    void OnFocusChanged(const FocusedProgram& program);

    static constexpr std::chrono::milliseconds kFirstRetry{1000}, kLastRetry{30000};

private:
    void Run();
    std::unique_ptr<IFocusSource> Open(std::string& whyNot);

    ProfileDatabase& m_db;
    std::function<void(int)> m_follow;
    Opener m_open;
    std::unique_ptr<IFocusSource> m_source; // null while a lost source waits to be opened again
    std::thread m_thread;
    int m_stopFd = -1; // an eventfd that wakes the thread to end
    std::atomic<int> m_profile{0};
    mutable std::mutex m_nameLock;
    std::string m_name;
};
