// A profile switcher over a database of its own whose profiles name programs, logging the profiles
// it follows, for the tests of a desktop that goes away and comes back.
#pragma once

#include "keys/FocusProfileSwitcher.h"
#include "store/ProfileDatabase.h"
#include "store/ProgramList.h"
#include "tests/TempFolder.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// The voluntary and involuntary context switches of every thread but the main one: how often the
// switcher's thread woke, where it is the only other thread.
inline long OtherThreadsSwitches() {
    long total = 0;
    const std::string self = std::to_string(getpid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    return total;
}

// The CPU time, in clock ticks, of every thread but the main one: a thread spinning on a free core
// may never be switched out, but its time shows.
inline long OtherThreadsCpuTicks() {
    long total = 0;
    const std::string self = std::to_string(getpid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // After the name in parentheses: state, then ten fields, then utime and stime.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 0; i < 11 && fields >> field; ++i) {
        }
        fields >> utime >> stime;
        total += utime + stime;
    }
    return total;
}

class SwitcherRig {
public:
    // One profile for each list of programs; their ids in m_ids, in the same order.
    explicit SwitcherRig(const std::vector<std::vector<std::string>>& programs) {
        std::filesystem::create_directories(m_folder.Path("db"));
        m_opened = m_db.Open(m_folder.Path(), "MK71");
        for (const std::vector<std::string>& list : programs) {
            ProfileRecord profile;
            profile.m_name = "P";
            profile.m_app = FormatProgramList(list);
            m_ids.push_back(m_db.InsertProfile(profile));
        }
        m_switcher = std::make_unique<FocusProfileSwitcher>(m_db, [this](int profile) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_follows.push_back(profile);
            m_changed.notify_all();
        });
    }
    ~SwitcherRig() {
        m_switcher.reset();
        m_db.Close();
    }
    SwitcherRig(const SwitcherRig&) = delete;
    SwitcherRig& operator=(const SwitcherRig&) = delete;

    bool Opened() const { return m_opened; }
    FocusProfileSwitcher& Switcher() { return *m_switcher; }
    // True once the profile followed last is `profile` (0: the one selected by hand), within `ms`.
    bool WaitForFollow(int profile, int ms = 3000) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                                  [&] { return !m_follows.empty() && m_follows.back() == profile; });
    }
    std::vector<int> Follows() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_follows;
    }

    std::vector<int> m_ids;

private:
    TempFolder m_folder{"molvane-focus"};
    ProfileDatabase m_db;
    bool m_opened = false;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> m_follows;
    std::unique_ptr<FocusProfileSwitcher> m_switcher;
};
