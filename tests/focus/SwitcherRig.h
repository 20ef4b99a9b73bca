// A profile switcher over a database of its own whose profiles name programs, logging the profiles
// it follows, for the tests of a desktop that goes away and comes back.
#pragma once

#include "keys/FocusProfileSwitcher.h"
#include "store/ProfileDatabase.h"
#include "store/ProgramList.h"
#include "tests/TempFolder.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
