// Arrival/removal handling and the rescan that re-evaluates the connected keyboard.
#include "link/ConnectionMonitor.h"

#include "link/DeviceLink.h"
#include "link/InterfaceName.h"

ConnectionMonitor::ConnectionMonitor(DeviceLink& link, ConnectionClient& client)
    : m_link(link), m_client(client) {}

bool ConnectionMonitor::IsGattService(const std::string& upperName) {
    return upperName.find(kGattHidServiceId) != std::string::npos;
}

void ConnectionMonitor::OnDeviceChange(int eventCode, int broadcastType, const std::string& interfaceName) {
    // Only interface arrivals and completed removals are handled; every other notice is dropped
    // without a rescan.
    if (broadcastType != kBroadcastDeviceInterface ||
        (eventCode != kDeviceArrival && eventCode != kDeviceRemoveComplete))
        return;
    const std::string name = ToUpperAscii(interfaceName);
    // Bluetooth LE keyboards are reached through their other interfaces, never this one.
    if (IsGattService(name)) return;
    // The catalogue is copied before m_mutex is taken, so the link's own lock is never taken
    // inside this one.
    const std::vector<LinkModeEntry> entries = m_link.Catalogue();
    int job = 0;
    {
        std::lock_guard lock(m_mutex);
        // The catalogue can grow after the first scan; new entries start as not connected.
        m_state.entryConnected.resize(entries.size(), false);
        for (size_t i = 0; i < entries.size(); ++i) {
            const LinkModeEntry& e = entries[i];
            // An entry without a pattern never matches any notice.
            if (e.interfacePattern.empty() || name.find(e.interfacePattern) == std::string::npos) continue;
            // An arrival takes the first matching entry whether or not it is already marked
            // connected; the rescan decides what is really present.
            if (eventCode == kDeviceArrival) {
                m_state.pendingValue = e.deviceType;
                m_state.pendingEvent = PendingDeviceEvent::Arrival;
                job = kJobRescanOnArrival;
                break;
            }
            if (!m_state.entryConnected[i]) continue; // removal of an entry that was never connected
            m_state.entryConnected[i] = false;
            m_state.pendingValue = static_cast<int>(e.modeValue);
            m_state.pendingEvent = PendingDeviceEvent::Removal;
            job = kJobRescanOnRemoval;
            break;
        }
    }
    // The job is queued only after the lock is released, because m_mutex is never held across a
    // call out.
    if (job != 0) m_client.QueueJob(job);
}

void ConnectionMonitor::Dispatch(DeviceEventSource& source) {
    for (const DeviceEvent& e : source.ReadEvents())
        OnDeviceChange(e.eventCode, e.broadcastType, e.interfaceName);
}

void ConnectionMonitor::Refresh() {
    // Popups are closed before the interfaces they may be using are closed.
    m_client.CloseAllPopups();
    m_link.CloseAll();
    m_link.Enumerate();
    // Type 0 makes CountInterfaces count the interfaces of every model.
    m_link.SelectType(0);
    m_link.ClearCurrent();
    const bool present = m_link.CountInterfaces() > 0;

    const std::vector<LinkModeEntry> entries = m_link.Catalogue();
    std::vector<bool> found(entries.size(), false);
    bool listed = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const LinkModeEntry& e = entries[i];
        // found only turns entries on: an entry already marked connected stays so until a removal
        // notice clears it in OnDeviceChange.
        if (m_link.FindInterface(e.vendorId, e.productId, e.productName, e.modeValue) >= 0)
            found[i] = listed = true;
    }
    ConnectionModeCode mode = ConnectionModeCode::None;
    if (present) {
        // The connection mode is judged for the keyboard type only; ClearCurrent makes the next
        // send pick its interface anew.
        m_link.SelectType(DeviceLink::kKeyboardDeviceType);
        m_link.ClearCurrent();
        mode = m_link.ConnectionMode();
    }

    ConnectionState state;
    {
        std::lock_guard lock(m_mutex);
        m_state.entryConnected.resize(entries.size(), false);
        for (size_t i = 0; i < entries.size(); ++i)
            if (found[i]) m_state.entryConnected[i] = true;
        m_state.interfacesPresent = present;
        m_state.listedKeyboard = listed;
        m_state.connectionMode = mode;
        m_state.pendingEvent = PendingDeviceEvent::None;
        m_state.pendingValue = 0;
        m_state.firstScanDone = true;
        // The copy lets the client calls below run without the lock.
        state = m_state;
    }
    const bool usable = UsableWith(present, mode, listed);

    m_client.ResetAllDeviceStates();
    for (size_t i = 0; i < entries.size(); ++i)
        if (state.entryConnected[i]) m_client.SetDeviceState(entries[i].deviceType, 1);
    m_client.ShowConnection(state, usable);
    if (usable) {
        // Both jobs are queued only for a usable keyboard, the firmware check ahead of the device
        // read.
        m_client.QueueJob(kJobCheckFirmware);
        m_client.QueueJob(kJobReadDevice);
    }
}

bool ConnectionMonitor::UsableWith(bool present, ConnectionModeCode mode, bool listed) {
    // E.g. a keyboard present only in Bluetooth mode and not listed is unusable, while one in
    // cable mode is usable even when no catalogue entry matched.
    return present && (mode == ConnectionModeCode::Cable || mode == ConnectionModeCode::None || listed);
}

ConnectionState ConnectionMonitor::State() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool ConnectionMonitor::Usable() const {
    std::lock_guard lock(m_mutex);
    return UsableWith(m_state.interfacesPresent, m_state.connectionMode, m_state.listedKeyboard);
}
