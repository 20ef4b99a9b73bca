// Command sequences of the keyboard protocol, read from the profile database.
#include "link/KeyboardProtocol.h"

#include <algorithm>
#include <vector>

#include "link/DeviceLink.h"
#include "link/ProtocolReports.h"
#include "store/ProfileDatabase.h"

using namespace std::chrono_literals;

namespace {

// Pause before each command packet; the reset pauses follow their reset command, and the colour
// pause comes before each colour report.
constexpr auto kCommandPause = 16ms;
constexpr auto kWiredResetPause = 100ms;
constexpr auto kWirelessResetPause = 1600ms;
constexpr auto kColourReportPause = 1ms;

// Macro slot 13 is left alone by the clearing pass.
constexpr int kClearedMacroSlots = 12;

} // namespace

KeyboardProtocol::KeyboardProtocol(DeviceLink& link, ProfileDatabase& database)
    : m_link(link), m_database(database) {}

// Only stores the pair; every later upload and lighting call reads assignments and lighting for
// this profile and layer.
void KeyboardProtocol::SetProfile(int profile, int fnLayer) {
    m_profile = profile;
    m_fnLayer = fnLayer;
}

bool KeyboardProtocol::Wireless() const {
    return IsWireless(m_link.ConnectionMode());
}

KeyUploadResult KeyboardProtocol::UploadKeyAssignments() {
    KeyUploadResult result;
    // Without a ready link nothing is sent, the counts stay 0 and slotTableKnown stays false.
    if (!m_link.Ready()) return result;
    const SlotTableRead table = m_link.QueryTable(BuildSlotTableRequest());
    // A table that did not arrive whole says nothing about the slots: clear every one of them.
    result.slotTableKnown = table.complete;
    // Byte i of the slot table stands for macro slot i and byte 13 + s for remap slot s, so remap
    // slot 1 is byte 14 and slot 10 is byte 23. When the table is incomplete every slot counts as
    // used and is cleared.
    auto used = [&](int byteIndex) { return !table.complete || table.bytes[byteIndex] != 0; };

    for (int slot = 1; slot <= kClearedMacroSlots; ++slot)
        if (used(slot)) {
            m_link.Clock().Sleep(kCommandPause);
            // With a complete table the byte itself is passed as key code, but the Default
            // function always builds a cleared block, so the slot is emptied either way.
            UploadMacroSlot(table.complete ? table.bytes[slot] : 0, slot, KeyFunction::Default, 0);
        }
    for (int slot = 1; slot <= kRemapSlotCount; ++slot)
        if (used(13 + slot)) {
            m_link.Clock().Sleep(kCommandPause);
            // Key code 0 looks up the assignment stored for code 0; when there is none, or its
            // value is below 1, the clearing remap report goes out.
            UploadRemapSlot(0, slot);
        }

    std::vector<KeyAssignmentRecord> rows;
    m_database.LoadKeyAssignments(m_profile, m_fnLayer, rows);
    for (const KeyAssignmentRecord& row : rows) {
        if (row.m_macroType == KeyFunction::Default) continue;
        const bool macroSlot =
            row.m_macroType == KeyFunction::Macro || row.m_macroType == KeyFunction::Shortcut;
        // Macros and shortcuts fill macro slots and every other non-default function fills remap
        // slots; each kind has its own counter.
        int& usedCount = macroSlot ? result.macroSlotsUsed : result.remapSlotsUsed;
        // Slots past the keyboard's last one do not exist; the caller tells the user what was left out.
        if (usedCount == (macroSlot ? kMacroSlotCount : kRemapSlotCount)) {
            ++result.notFitted;
            continue;
        }
        // Slots are numbered from 1: the first macro row goes to slot 1, and with 13 macro slots a
        // fourteenth macro row only raises notFitted.
        const int slot = ++usedCount;
        m_link.Clock().Sleep(kCommandPause);
        if (macroSlot)
            UploadMacroSlot(row.m_keyCode, slot, row.m_macroType, row.m_macroValue);
        else
            UploadRemapSlot(row.m_keyCode, slot);
    }
    return result;
}

void KeyboardProtocol::UploadMacroSlot(int keyCode, int slot, KeyFunction functionType, int functionValue) {
    if (!m_link.Ready()) return;
    MacroBlock block;
    if (functionType == KeyFunction::Shortcut) {
        block = BuildShortcutMacroBlock(slot, keyCode, functionValue);
    } else if (functionType == KeyFunction::Macro) {
        MacroRecord macro;
        const bool exists = m_database.LoadMacro(functionValue, macro);
        std::vector<MacroEventRecord> events;
        m_database.LoadMacroEvents(functionValue, events);
        block = BuildMacroBlock(slot, keyCode, exists ? &macro : nullptr, events);
    } else {
        block = BuildClearedMacroBlock(slot);
    }
    // A lost packet is not repeated; the rest of the slot still goes out.
    for (const Report8& packet : SplitMacroBlock(block)) {
        m_link.Clock().Sleep(kCommandPause);
        m_link.SetFeature8(packet);
    }
}

void KeyboardProtocol::UploadRemapSlot(int keyCode, int slot) {
    // The stored row, not the caller, decides what goes out: the remap value comes from the row
    // for keyCode in the current profile and layer.
    KeyAssignmentRecord row;
    const bool exists = m_database.LoadKeyAssignment(m_profile, m_fnLayer, keyCode, row);
    if (!exists || row.m_macroValue < 1) {
        m_link.SetFeature8Delayed(BuildRemapSlotReport(slot, 0, 0));
        return;
    }
    // A row holding a macro, shortcut or default function is handled by the macro pass or by no
    // slot, so this remap slot is left as it is.
    if (row.m_macroType == KeyFunction::Default || row.m_macroType == KeyFunction::Macro ||
        row.m_macroType == KeyFunction::Shortcut)
        return;
    m_link.SetFeature8Delayed(BuildRemapSlotReport(slot, keyCode, row.m_macroValue));
}

bool KeyboardProtocol::UploadLightEffect(int optionIndex) {
    LightModeRecord effect;
    // The && stops early: with no selected effect record nothing is built or sent.
    return SelectedLightEffect(effect) && SendLightEffect(LightEffectFor(effect, optionIndex));
}

bool KeyboardProtocol::SelectedLightEffect(LightModeRecord& effect) {
    const int mode = m_database.GetSelectedLightMode(m_profile);
    return m_database.LoadLightMode(m_profile, mode, effect);
}

LightEffectReport KeyboardProtocol::LightEffectFor(const LightModeRecord& effect, int optionIndex) const {
    LightEffectReport report;
    // The carrier is chosen from the link's connection mode at the time of this call, so a report
    // built before the keyboard changed mode keeps the old carrier.
    report.m_wireless = Wireless();
    if (report.m_wireless) {
        const Report64 bytes = BuildLightEffectWireless(effect, optionIndex);
        report.m_bytes.assign(bytes.begin(), bytes.end());
    } else {
        const Report8 bytes = BuildLightEffectFeature(effect, optionIndex);
        report.m_bytes.assign(bytes.begin(), bytes.end());
    }
    return report;
}

bool KeyboardProtocol::SendLightEffect(const LightEffectReport& report) {
    if (report.m_wireless) {
        Report64 bytes{};
        // A byte count that does not match the carrier's report size sends nothing and returns
        // false, instead of truncating or padding.
        if (report.m_bytes.size() != bytes.size()) return false;
        std::copy(report.m_bytes.begin(), report.m_bytes.end(), bytes.begin());
        return m_link.Write64(bytes);
    }
    Report8 bytes{};
    if (report.m_bytes.size() != bytes.size()) return false;
    std::copy(report.m_bytes.begin(), report.m_bytes.end(), bytes.begin());
    return m_link.SetFeature8Delayed(bytes);
}

void KeyboardProtocol::FactoryReset() {
    if (!m_link.Ready()) return;
    // The wireless reset takes two commands 1.6 s apart; the wired reset is one feature report
    // followed by a 100 ms pause before returning.
    if (Wireless()) {
        m_link.Write64(BuildWirelessResetFirst());
        m_link.Clock().Sleep(kWirelessResetPause);
        m_link.Write64(BuildWirelessResetSecond());
        return;
    }
    m_link.SetFeature8Delayed(BuildFactoryResetFeature());
    m_link.Clock().Sleep(kWiredResetPause);
}

std::optional<int> KeyboardProtocol::ReadFirmwareVersion() {
    const std::optional<Report8> reply = m_link.ReadFeatureReply(BuildFirmwareVersionRequest());
    if (!reply) return std::nullopt;
    // Byte 1 is the high byte: a reply with 2 in byte 1 and 5 in byte 2 gives 2 x 256 + 5 = 517.
    return (*reply)[1] * 256 + (*reply)[2];
}

int KeyboardProtocol::SendMusicLevel(int level, double sensitivity, int effect, int scheme) {
    const int scaled = ScaleMusicLevel(level, sensitivity);
    // The scaled level is returned only when the report was accepted, so a caller can tell a
    // failed send (-1) from a level of 0.
    return m_link.SetFeature8(BuildMusicLevelReport(effect, scheme, scaled)) ? scaled : -1;
}

bool KeyboardProtocol::UploadKeyColours(const std::map<int, int>& lightPositions) {
    if (!m_link.Ready()) return false;
    std::vector<KeyLightRecord> lights;
    // The colours come from the shared custom set stored under kCustomColourLightId, not from the
    // current profile.
    m_database.LoadKeyLights(kCustomColourLightId, lights);
    for (const Report65& report : BuildColourReports(BuildColourTable(lights, lightPositions))) {
        m_link.Clock().Sleep(kColourReportPause);
        // A failed report ends the upload; reports already sent stay on the keyboard.
        if (!m_link.WriteReport(report)) return false;
    }
    return true;
}
