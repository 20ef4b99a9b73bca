// Animation timers as periodic loop timers; a suspended timer has no loop timer at all.
#include "TavikUI/VortaTimer.h"

#include "TavikUI/Manager.h"

#include <algorithm>

namespace TavikUI {

unsigned VortaTimer::s_nextId = 0;

VortaTimer::~VortaTimer() {
    KillAllMTimers();
}

unsigned VortaTimer::SetMTimer(unsigned period_ms, const std::wstring& name, bool application) {
    Entry entry;
    entry.id = ++s_nextId;
    // A period of 0 becomes 1 ms, so every loop timer gets a positive interval.
    entry.period = std::max(1u, period_ms);
    entry.name = name;
    entry.application = application;
    m_entries.push_back(entry);
    // Arms the copy stored in m_entries rather than the local `entry`, so the stored entry is the
    // one that holds the loop timer handle; the returned id comes from the local copy.
    Arm(m_entries.back());
    return entry.id;
}

void VortaTimer::Arm(Entry& entry) {
    if (entry.loop_timer) return;
    // Only the id is captured, not the entry, so each tick finds its entry again through Find and
    // skips the call once the entry has been killed.
    unsigned id = entry.id;
    // The tick runs on the UI thread; the object is looked up again in case it was killed meanwhile.
    entry.loop_timer = Manager::SetCallbackTimer(entry.period, [this, id] {
        if (Find(id)) OnMTimer(id);
    });
}

void VortaTimer::KillMTimer(unsigned id) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.id == id; });
    if (it == m_entries.end()) return;
    // The loop timer is stopped before the entry is erased, so no tick can reach an erased id; an
    // unknown id does nothing.
    if (it->loop_timer) Manager::KillCallbackTimer(it->loop_timer);
    m_entries.erase(it);
}

void VortaTimer::KillAllMTimers() {
    for (auto& e : m_entries)
        if (e.loop_timer) Manager::KillCallbackTimer(e.loop_timer);
    m_entries.clear();
}

// Keeps the entry and its period and drops only the loop timer, so ResumeMTimer can re-arm it; Arm
// returns early when a loop timer already exists, so resuming twice never makes two timers.
void VortaTimer::SuspendMTimer(unsigned id) {
    if (Entry* e = Find(id); e && e->loop_timer) {
        Manager::KillCallbackTimer(e->loop_timer);
        e->loop_timer = 0;
    }
}

void VortaTimer::ResumeMTimer(unsigned id) {
    if (Entry* e = Find(id)) Arm(*e);
}

bool VortaTimer::IsMTimerArmed(unsigned id) const {
    const Entry* e = Find(id);
    return e && e->loop_timer != 0;
}

VortaTimer::Entry* VortaTimer::Find(unsigned id) {
    for (auto& e : m_entries)
        if (e.id == id) return &e;
    return nullptr;
}

const VortaTimer::Entry* VortaTimer::Find(unsigned id) const {
    for (auto& e : m_entries)
        if (e.id == id) return &e;
    return nullptr;
}

} // namespace TavikUI
