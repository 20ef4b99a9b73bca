// Keyboard emulator: answers the command protocol as the firmware does and keeps what it was sent.
#include "sim/KeyboardEmulator.h"

#include <algorithm>
#include <mutex>

#include "link/InterfaceName.h"

namespace {

// The four-byte prefix that, after report ID 0, marks a 65-byte output report as a wireless
// command (see OnOutput).
constexpr uint8_t kWirelessMagic[4] = {0xBB, 0xAA, 0x99, 0x88};

// Only a Vendor handle passes reports on to the firmware logic; Keyboard and Auxiliary handles
// still log their writes, but their feature reads fail.
enum class Role { Keyboard, Vendor, Auxiliary };
// Which reply the next feature read returns. A feature write sets it; it is cleared once the reply
// is complete, and also by a factory reset and by Unplug.
enum class PendingRead { None, SlotTable, Version };

struct Collection {
    std::string path;
    uint16_t usagePage;
    uint16_t usage;
    int interfaceNumber;
    Role role;
};

// Paths are built from the mode's numeric code, so mode 1 over USB gives "sim/kbd-mode1/if0",
// ".../if2" and ".../if3". Plugging the same mode again gives the same paths, but old handles
// still fail because of the generation check.
std::vector<Collection> CollectionsOf(const EmulatedMode& mode) {
    const std::string base = "sim/kbd-mode" + std::to_string(static_cast<int>(mode.mode));
    // Bluetooth has no interface number, so both collections report -1.
    if (mode.bus == HidBus::Bluetooth) {
        // One node carries both collections, as a Bluetooth keyboard's hidraw node does.
        return {{base + "/bt", 0x0001, 0x0006, -1, Role::Keyboard},
                {base + "/bt", 0xFF02, 0x0002, -1, Role::Vendor}};
    }
    return {{base + "/if0", 0x0001, 0x0006, 0, Role::Keyboard},
            {base + "/if2", 0xFF02, 0x0002, 2, Role::Vendor},
            {base + "/if3", 0xFF01, 0x0001, 3, Role::Auxiliary}};
}

} // namespace

// Core holds all firmware state behind one mutex. The emulator, every backend and every handle
// share it through shared_ptr, so backends and handles can outlive the emulator. The *Locked
// methods and the On*, Fill*, Log and Take* helpers expect the caller to hold `mutex` already.
class KeyboardEmulator::Core {
public:
    Core(std::vector<EmulatedMode> modes, PacingClock* clock)
        : m_modes(std::move(modes)), m_clock(clock ? clock : &SteadyPacingClock::Shared()) {}

    // It is mutable so that const queries such as IsPlugged and InterfaceNames can lock it. It is
    // not recursive, so no helper may lock it again.
    mutable std::mutex mutex;
    std::vector<EmulatedMode> m_modes;
    // Never null: the constructor falls back to the shared steady clock.
    PacingClock* m_clock;
    int m_plugged = -1;        // index into m_modes
    unsigned m_generation = 0; // bumped by every unplug; older handles are dead
    EmulatorState m_state;
    // A version read returns it high byte first, so 0x0102 answers 0x01, 0x02.
    uint16_t m_version = 0x0102;
    PendingRead m_pending = PendingRead::None;
    // Which 7-byte chunk of the slot table the next slot-table read returns, from 0 to 3.
    int m_tableChunk = 0;
    // The macro block being assembled from one header packet and the continuation packets that
    // follow it.
    MacroBlock m_assembly{};
    int m_nextPacket = -1; // -1: no macro slot being assembled
    // The number of writes still to fail, set by FailWrites and spent by TakeWriteFailure.
    int m_failWrites = 0;
    // The number of feature reads still to shorten, and the length they are cut to.
    int m_shortReads = 0;
    int m_shortLength = 0;
    // Plug and Unplug copy it under the lock and call it outside the lock. The emulator's
    // destructor clears it.
    std::function<void(bool, const std::string&)> m_listener;

    // Empty while unplugged. Otherwise there is one entry per collection, each with the mode's
    // identity and a fixed release number of 0x0100.
    std::vector<HidDeviceInfo> EnumerateLocked() const {
        std::vector<HidDeviceInfo> list;
        if (m_plugged < 0) return list;
        const EmulatedMode& mode = m_modes[m_plugged];
        for (const Collection& c : CollectionsOf(mode)) {
            HidDeviceInfo info;
            info.path = c.path;
            info.vendorId = mode.vendorId;
            info.productId = mode.productId;
            info.releaseNumber = 0x0100;
            info.usagePage = c.usagePage;
            info.usage = c.usage;
            info.productString = mode.productString;
            info.interfaceNumber = c.interfaceNumber;
            info.bus = mode.bus;
            list.push_back(std::move(info));
        }
        return list;
    }

    // Duplicate names are dropped and first-seen order is kept, so the listener hears each name
    // once per plug or unplug.
    std::vector<std::string> NamesLocked() const {
        std::vector<std::string> names;
        for (const HidDeviceInfo& info : EnumerateLocked()) {
            std::string name = MakeInterfaceName(info);
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
        }
        return names;
    }

    // A simulated session may run for hours with music levels streaming in; keep the recent history only.
    static constexpr size_t kHistoryLimit = 100000;

    // Once a list reaches 100000 entries, the oldest 50000 are dropped before the next append. A
    // long session's log therefore swings between 50000 and 100000 entries instead of being
    // trimmed one entry per call.
    template <typename T> static void Bound(std::vector<T>& list) {
        if (list.size() >= kHistoryLimit) list.erase(list.begin(), list.begin() + kHistoryLimit / 2);
    }

    // Stamps each report with the pacing clock's current time and keeps its own copy of the bytes.
    void Log(EmulatedReport::Kind kind, std::span<const uint8_t> bytes) {
        Bound(m_state.log);
        m_state.log.push_back({m_clock->Now(), kind, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }

    // A factory reset clears the slots, the slot table, the effects, the colours, any macro upload
    // in progress and any pending read. It keeps the reject and failure counters, the log and the
    // music levels, and increments factoryResets, so a test can still inspect what led up to the
    // reset.
    void ResetFirmware() {
        const int resets = m_state.factoryResets + 1;
        const int rejected = m_state.rejectedReports;
        const int failed = m_state.failedWrites;
        std::vector<EmulatedReport> log = std::move(m_state.log);
        std::vector<EmulatedMusicLevel> levels = std::move(m_state.musicLevels);
        m_state = EmulatorState{};
        m_state.factoryResets = resets;
        m_state.rejectedReports = rejected;
        m_state.failedWrites = failed;
        m_state.log = std::move(log);
        m_state.musicLevels = std::move(levels);
        m_nextPacket = -1;
        m_pending = PendingRead::None;
    }

    // The header must carry 1 in byte 0 and a slot from 1 to kMacroSlotCount in byte 1; otherwise
    // the whole block is counted as rejected. For example, byte 1 = 3 and byte 2 = 0x1E fills
    // macroSlots[2] and sets slotTable[3] to 0x1E.
    void CommitMacroSlot() {
        const int slot = m_assembly[1];
        m_nextPacket = -1;
        if (m_assembly[0] != 1 || slot < 1 || slot > kMacroSlotCount) {
            ++m_state.rejectedReports;
            return;
        }
        EmulatedMacroSlot& s = m_state.macroSlots[slot - 1];
        s = EmulatedMacroSlot{};
        s.block = m_assembly;
        s.keyCode = m_assembly[2];
        s.repeatCount = m_assembly[3];
        // Events are read in (usage, timing) pairs starting at byte 4, stopping at the first pair
        // whose usage is zero or at the end of the block.
        for (size_t at = 4; at + 1 < m_assembly.size() && m_assembly[at] != 0; at += 2)
            s.events.emplace_back(m_assembly[at], m_assembly[at + 1]);
        m_state.slotTable[slot] = s.keyCode;
    }

    // `r` is an 8-byte feature report: r[0] is the report ID and r[1] the command byte.
    void OnFeature(const uint8_t* r) {
        switch (r[1]) {
        // The next four feature reads return the slot table, 7 bytes at a time.
        case 0xFB:
            m_pending = PendingRead::SlotTable;
            m_tableChunk = 0;
            return;
        case 0xFD:
            m_pending = PendingRead::Version;
            return;
        // r[3] is a remap slot from 1 to kRemapSlotCount, r[4] its key code and r[6] its value.
        // Remap slot n is mirrored at slot-table byte 13+n, so slot 1 lands at byte 14.
        case 0xFA: {
            const int slot = r[3];
            if (slot < 1 || slot > kRemapSlotCount) {
                ++m_state.rejectedReports;
                return;
            }
            m_state.remapSlots[slot - 1] = {r[4], r[6]};
            m_state.slotTable[13 + slot] = r[4];
            return;
        }
        // Starts a macro upload: the header's six bytes fill block bytes 0-5, which discards any
        // upload already in progress.
        case 0xF1:
            m_assembly = MacroBlock{};
            std::copy_n(r + 2, 6, m_assembly.begin());
            m_nextPacket = 1;
            return;
        // Continuation packet n fills block bytes 6n to 6n+5. A continuation with no header before
        // it is rejected. The packet that brings the count to kMacroPacketCount commits the slot.
        case 0x00:
            if (m_nextPacket < 1) {
                ++m_state.rejectedReports;
                return;
            }
            std::copy_n(r + 2, 6, m_assembly.begin() + 6 * m_nextPacket);
            if (++m_nextPacket == kMacroPacketCount) CommitMacroSlot();
            return;
        case 0xF7:
            m_state.featureEffect = std::array<uint8_t, 6>{r[2], r[3], r[4], r[5], r[6], r[7]};
            return;
        // Resets only when r[2] is 0xAA; any other byte there counts as a rejected report.
        case 0xF0:
            if (r[2] == 0xAA)
                ResetFirmware();
            else
                ++m_state.rejectedReports;
            return;
        // A music level is stored only when r[2..4] are 0x45 0x67 0x89; the list is trimmed the
        // same way as the log.
        case 0x23:
            if (r[2] == 0x45 && r[3] == 0x67 && r[4] == 0x89) {
                Bound(m_state.musicLevels);
                m_state.musicLevels.push_back({r[5], r[6], r[7]});
            } else
                ++m_state.rejectedReports;
            return;
        default:
            ++m_state.rejectedReports;
        }
    }

    // `p` is the 64-byte payload after the report ID.
    void OnWireless(const uint8_t* p) {
        // A wireless reset takes two reports. The first, with bytes 4-9 all 0xAA and bytes 10-63
        // zero, arms it; the next report with bytes 4-63 all zero performs it. An all-zero report
        // without that arming report is rejected, and it disarms in either case.
        const bool allAa = std::all_of(p + 4, p + 10, [](uint8_t b) { return b == 0xAA; });
        const bool restZero = std::all_of(p + 4, p + 64, [](uint8_t b) { return b == 0; });
        if (allAa && std::all_of(p + 10, p + 64, [](uint8_t b) { return b == 0; })) {
            m_wirelessResetArmed = true;
        } else if (restZero) {
            if (m_wirelessResetArmed)
                ResetFirmware();
            else
                ++m_state.rejectedReports;
            m_wirelessResetArmed = false;
        } else if (p[4] == 0xAA) {
            m_state.wirelessEffect = std::array<uint8_t, 6>{p[5], p[6], p[7], p[8], p[9], p[10]};
        } else {
            ++m_state.rejectedReports;
        }
    }

    // r[2] is the length and r[3..4] a little-endian offset, with the data starting at r[5]. For
    // example, r[3] = 0x00 and r[4] = 0x01 give offset 256; 60 bytes there need kColourTableSize
    // to be at least 316, or the report is rejected.
    void OnColourReport(const uint8_t* r) {
        const int length = r[2];
        const int offset = r[3] | (r[4] << 8);
        if (length > 60 || offset + length > kColourTableSize) {
            ++m_state.rejectedReports;
            return;
        }
        std::copy_n(r + 5, length, m_state.colours.begin() + offset);
    }

    // Only 65-byte reports with report ID 0 are understood. The wireless prefix in bytes 1-4
    // selects a wireless command; otherwise 0x8B in byte 1 selects a colour write.
    void OnOutput(std::span<const uint8_t> report) {
        if (report.size() == 65 && report[0] == 0 &&
            std::equal(kWirelessMagic, kWirelessMagic + 4, report.begin() + 1))
            OnWireless(report.data() + 1);
        else if (report.size() == 65 && report[0] == 0 && report[1] == 0x8B)
            OnColourReport(report.data());
        else
            ++m_state.rejectedReports;
    }

    // The reply is always 8 bytes starting with the command report ID, and it is all zero after
    // that when nothing is pending. A slot-table read returns bytes 0-6, 7-13, 14-20 and 21-27
    // over four reads, then clears the pending state.
    int FillReply(std::span<uint8_t> buffer) {
        Report8 reply{};
        reply[0] = kCommandReportId;
        if (m_pending == PendingRead::SlotTable) {
            std::copy_n(m_state.slotTable.begin() + 7 * m_tableChunk, 7, reply.begin() + 1);
            if (++m_tableChunk == 4) m_pending = PendingRead::None;
        } else if (m_pending == PendingRead::Version) {
            reply[1] = static_cast<uint8_t>(m_version >> 8);
            reply[2] = static_cast<uint8_t>(m_version);
            m_pending = PendingRead::None;
        }
        // The reply is cut to the caller's buffer, then to the short-read length while short reads
        // remain. A short length of 0 or less makes the read fail without being logged, and
        // otherwise only the bytes actually returned are logged.
        int length = static_cast<int>(std::min(buffer.size(), reply.size()));
        if (m_shortReads > 0) {
            --m_shortReads;
            if (m_shortLength <= 0) return -1;
            length = std::min(length, m_shortLength);
        }
        std::copy_n(reply.begin(), length, buffer.begin());
        Log(EmulatedReport::Kind::FeatureRead, std::span<const uint8_t>(reply.data(), length));
        return length;
    }

    // Spends one failure set by FailWrites and counts it in failedWrites.
    bool TakeWriteFailure() {
        if (m_failWrites == 0) return false;
        --m_failWrites;
        ++m_state.failedWrites;
        return true;
    }

    // Set by the arming wireless report and cleared by the next all-zero one; neither a factory
    // reset nor Unplug touches it.
    bool m_wirelessResetArmed = false;
};

namespace {

// A handle on one collection. It records the generation it was opened in, so after an unplug every
// call fails, even if the same mode is plugged in again.
class EmulatedDevice final : public HidDevice {
public:
    EmulatedDevice(std::shared_ptr<KeyboardEmulator::Core> core, Role role, unsigned generation)
        : m_core(std::move(core)), m_role(role), m_generation(generation) {}

    // A dead handle or an injected failure is checked before the report's shape, so an injected
    // failure is never counted as rejected. Every accepted write is logged, but only a vendor
    // handle acts on it.
    int SendFeatureReport(std::span<const uint8_t> report) override {
        std::lock_guard lock(m_core->mutex);
        if (!Alive() || m_core->TakeWriteFailure()) return Fail("write failed");
        if (report.size() != 8 || report[0] != kCommandReportId) {
            ++m_core->m_state.rejectedReports;
            return Fail("unexpected feature report");
        }
        m_core->Log(EmulatedReport::Kind::FeatureWrite, report);
        if (m_role == Role::Vendor) m_core->OnFeature(report.data());
        return static_cast<int>(report.size());
    }

    // Only a vendor handle answers, and only when the caller's buffer already starts with the
    // command report ID.
    int GetFeatureReport(std::span<uint8_t> report) override {
        std::lock_guard lock(m_core->mutex);
        if (!Alive()) return Fail("device disconnected");
        if (report.empty() || report[0] != kCommandReportId || m_role != Role::Vendor)
            return Fail("no such report");
        return m_core->FillReply(report);
    }

    // Output writes are logged whatever their shape; a malformed one is counted as rejected only
    // on a vendor handle.
    int Write(std::span<const uint8_t> report) override {
        std::lock_guard lock(m_core->mutex);
        if (!Alive() || m_core->TakeWriteFailure()) return Fail("write failed");
        m_core->Log(EmulatedReport::Kind::OutputWrite, report);
        if (m_role == Role::Vendor) m_core->OnOutput(report);
        return static_cast<int>(report.size());
    }

    std::string LastError() const override {
        std::lock_guard lock(m_core->mutex);
        return m_error;
    }

private:
    bool Alive() const { return m_core->m_plugged >= 0 && m_core->m_generation == m_generation; }
    // Once the handle is dead, every failure is recorded as "device disconnected" instead of the
    // given text.
    int Fail(const char* text) {
        m_error = Alive() ? text : "device disconnected";
        return -1;
    }

    std::shared_ptr<KeyboardEmulator::Core> m_core;
    Role m_role;
    unsigned m_generation;
    std::string m_error;
};

class EmulatedBackend final : public HidBackend {
public:
    explicit EmulatedBackend(std::shared_ptr<KeyboardEmulator::Core> core) : m_core(std::move(core)) {}

    bool Init() override { return true; }

    std::vector<HidDeviceInfo> Enumerate() override {
        std::lock_guard lock(m_core->mutex);
        return m_core->EnumerateLocked();
    }

    // Returns null while unplugged or when the path belongs to none of the plugged mode's
    // collections.
    std::unique_ptr<HidDevice> OpenPath(const std::string& path) override {
        std::lock_guard lock(m_core->mutex);
        if (m_core->m_plugged < 0) return nullptr;
        // A Bluetooth node lists the keyboard collection first; the vendor one is what answers.
        std::optional<Role> role;
        // On a shared path the first matching role is taken and then replaced by Vendor if a
        // vendor collection also matches.
        for (const Collection& c : CollectionsOf(m_core->m_modes[m_core->m_plugged]))
            if (c.path == path && (!role || c.role == Role::Vendor)) role = c.role;
        if (!role) return nullptr;
        return std::make_unique<EmulatedDevice>(m_core, *role, m_core->m_generation);
    }

private:
    std::shared_ptr<KeyboardEmulator::Core> m_core;
};

} // namespace

// All three modes share one vendor ID with a distinct product ID each; only the third is on
// Bluetooth.
std::vector<EmulatedMode> KeyboardEmulator::DefaultModes() {
    return {{ConnectionModeCode::Cable, 0x2F5A, 0x7101, "Molvane MK71", HidBus::Usb},
            {ConnectionModeCode::Receiver, 0x2F5A, 0x7102, "Molvane MK71 2.4G", HidBus::Usb},
            {ConnectionModeCode::Bluetooth, 0x2F5A, 0x7103, "Molvane MK71 BT", HidBus::Bluetooth}};
}

KeyboardEmulator::KeyboardEmulator(std::vector<EmulatedMode> modes, PacingClock* clock)
    : m_core(std::make_shared<Core>(std::move(modes), clock)) {}

// Clearing the listener keeps a Core that backends still hold from calling into a listener tied to
// the destroyed emulator.
KeyboardEmulator::~KeyboardEmulator() {
    std::lock_guard lock(m_core->mutex);
    m_core->m_listener = nullptr;
}

std::unique_ptr<HidBackend> KeyboardEmulator::CreateBackend() const {
    return std::make_unique<EmulatedBackend>(m_core);
}

// m_modes never changes after construction, so the search runs without the lock. Departures for
// the old mode are sent before arrivals for the new one. The listener runs outside the lock, so it
// may call back into the emulator without deadlocking.
bool KeyboardEmulator::Plug(ConnectionModeCode mode) {
    const auto it = std::find_if(m_core->m_modes.begin(), m_core->m_modes.end(),
                                 [&](const EmulatedMode& m) { return m.mode == mode; });
    if (it == m_core->m_modes.end()) return false;
    Unplug();
    std::vector<std::string> names;
    std::function<void(bool, const std::string&)> listener;
    {
        std::lock_guard lock(m_core->mutex);
        m_core->m_plugged = static_cast<int>(it - m_core->m_modes.begin());
        names = m_core->NamesLocked();
        listener = m_core->m_listener;
    }
    if (listener)
        for (const std::string& name : names)
            listener(true, name);
    return true;
}

// The names are taken before m_plugged is cleared, because NamesLocked returns nothing while
// unplugged. Raising the generation kills this plug's handles. Slots, colours and effects survive,
// as they do after a real disconnect.
void KeyboardEmulator::Unplug() {
    std::vector<std::string> names;
    std::function<void(bool, const std::string&)> listener;
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->m_plugged < 0) return;
        names = m_core->NamesLocked();
        m_core->m_plugged = -1;
        ++m_core->m_generation;
        m_core->m_nextPacket = -1;
        m_core->m_pending = PendingRead::None;
        listener = m_core->m_listener;
    }
    if (listener)
        for (const std::string& name : names)
            listener(false, name);
}

bool KeyboardEmulator::IsPlugged() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->m_plugged >= 0;
}

std::vector<std::string> KeyboardEmulator::InterfaceNames() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->NamesLocked();
}

void KeyboardEmulator::SetHotplugListener(std::function<void(bool, const std::string&)> listener) {
    std::lock_guard lock(m_core->mutex);
    m_core->m_listener = std::move(listener);
}

// Replaces, rather than adds to, any failures still left.
void KeyboardEmulator::FailWrites(int count) {
    std::lock_guard lock(m_core->mutex);
    m_core->m_failWrites = count;
}

void KeyboardEmulator::ShortReads(int count, int length) {
    std::lock_guard lock(m_core->mutex);
    m_core->m_shortReads = count;
    m_core->m_shortLength = length;
}

void KeyboardEmulator::SetFirmwareVersion(uint16_t version) {
    std::lock_guard lock(m_core->mutex);
    m_core->m_version = version;
}

// Only the key code is set; the slot's events and block stay as they were.
void KeyboardEmulator::PresetMacroSlot(int slot, uint8_t keyCode) {
    std::lock_guard lock(m_core->mutex);
    if (slot >= 1 && slot <= kMacroSlotCount) {
        m_core->m_state.slotTable[slot] = keyCode;
        m_core->m_state.macroSlots[slot - 1].keyCode = keyCode;
    }
}

void KeyboardEmulator::PresetRemapSlot(int slot, uint8_t keyCode) {
    std::lock_guard lock(m_core->mutex);
    if (slot >= 1 && slot <= kRemapSlotCount) {
        m_core->m_state.slotTable[13 + slot] = keyCode;
        m_core->m_state.remapSlots[slot - 1].keyCode = keyCode;
    }
}

// Returns a full copy, including a log of up to 100000 reports.
EmulatorState KeyboardEmulator::State() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->m_state;
}

// Clears only the log; the counters and music levels stay.
void KeyboardEmulator::ClearLog() {
    std::lock_guard lock(m_core->mutex);
    m_core->m_state.log.clear();
}
