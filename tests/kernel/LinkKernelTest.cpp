// The device link and the hot-plug monitor over hidraw, against the emulator on /dev/uhid.
#include "KernelSupport.h"

#include "link/DeviceLink.h"
#include "link/HidapiBackend.h"
#include "link/InterfaceName.h"
#include "link/KeyboardProtocol.h"
#include "link/PacingClock.h"
#include "link/ProtocolReports.h"
#include "link/UdevDeviceMonitor.h"
#include "store/ProfileDatabase.h"
#include "tests/TempFolder.h"

#include <poll.h>

#include <atomic>
#include <filesystem>
#include <future>

namespace {

constexpr int kProfile = 1;

void AddBluetoothEntry(DeviceLink& link) {
    link.AddCatalogueEntry(kernel::kVendorId, kernel::kProductId, "Molvane MK71 BT",
                           DeviceLink::kKeyboardDeviceType, ConnectionModeCode::Bluetooth,
                           "VID_2F5A&PID_7103");
}

void Rescan(DeviceLink& link) {
    link.CloseAll();
    link.Enumerate();
    link.SelectType(DeviceLink::kKeyboardDeviceType);
    link.ClearCurrent();
}

// A profile with a macro, a shortcut, a remapped key, a selected lighting effect and two key colours.
class ProfileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Made());
        std::filesystem::create_directories(m_folder.Path("db"));
        ASSERT_TRUE(m_db.Open(m_folder.Path(), "MK71"));
        MacroRecord macro;
        macro.m_name = "m";
        macro.m_playTimes = 2;
        const int id = m_db.InsertMacro(macro);
        for (int i = 0; i < 6; ++i) {
            MacroEventRecord e;
            e.m_macroId = id;
            e.m_type = i % 2 == 0 ? kEventKeyDown : kEventKeyUp;
            e.m_recordIndex = i;
            e.m_value = 'A' + i / 2;
            e.m_delayTime = 30 * (i + 1);
            m_db.InsertMacroEvent(e);
        }
        Assign(0x04, KeyFunction::Macro, id);
        Assign(0x05, KeyFunction::Shortcut, 2);
        Assign(0x08, KeyFunction::Disabled, 0x2C);
        LightModeRecord effect;
        effect.m_profile = kProfile;
        effect.m_mode = 9;
        effect.m_colorIndex = 1;
        effect.m_direction = 1;
        effect.m_speed = 3;
        effect.m_brightness = 4;
        ASSERT_NE(m_db.InsertLightMode(effect), 0);
        ASSERT_TRUE(m_db.SelectLightMode(kProfile, 9));
        std::vector<KeyLightRecord> lights(2);
        lights[0].m_profile = kProfile, lights[0].m_lightId = kCustomColourLightId;
        lights[0].m_keyCode = 0x04, lights[0].m_keyRgb = 0x00C0B0A0;
        lights[1] = lights[0];
        lights[1].m_keyCode = 0x05, lights[1].m_keyRgb = 0x000000FF;
        m_db.SaveKeyLights(lights);
    }

    void Assign(int keyCode, KeyFunction type, int value) {
        KeyAssignmentRecord r;
        r.m_profile = kProfile;
        r.m_keyCode = keyCode;
        r.m_macroType = type;
        r.m_macroValue = value;
        ASSERT_NE(m_db.SaveKeyAssignment(r), 0);
    }

    // Uploads keys, the lighting effect and the colours over `link`; what the emulator saw, in order.
    std::vector<std::pair<EmulatedReport::Kind, std::vector<uint8_t>>> Upload(DeviceLink& link,
                                                                              KeyboardEmulator& emulator) {
        KeyboardProtocol protocol(link, m_db);
        protocol.SetProfile(kProfile, 0);
        emulator.ClearLog();
        const KeyUploadResult keys = protocol.UploadKeyAssignments();
        EXPECT_TRUE(keys.slotTableKnown);
        EXPECT_EQ(keys.macroSlotsUsed, 2);
        EXPECT_EQ(keys.remapSlotsUsed, 1);
        EXPECT_TRUE(protocol.UploadLightEffect(0));
        EXPECT_TRUE(protocol.UploadKeyColours({{0x04, 0}, {0x05, 109}}));
        // Output reports get no answer: the kernel hands them to the emulator's thread after write returns.
        std::size_t count = emulator.State().log.size();
        for (int quiet = 0; quiet < 20; ++quiet) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::size_t now = emulator.State().log.size();
            if (now != count) quiet = 0;
            count = now;
        }
        std::vector<std::pair<EmulatedReport::Kind, std::vector<uint8_t>>> seen;
        for (const EmulatedReport& r : emulator.State().log)
            seen.emplace_back(r.kind, r.bytes);
        return seen;
    }

    TempFolder m_folder{"molvane-kernel"};
    ProfileDatabase m_db;
};

// Catches report bytes that the kernel path (hidraw, uhid) changes, cuts, pads or reorders against
// the same uploads straight into the emulator: feature writes and reads and the 65-byte output reports.
TEST_F(ProfileFixture, UploadsReachTheKeyboardByteExactThroughTheKernel) {
    VirtualPacingClock clock;
    KeyboardEmulator direct(KeyboardEmulator::DefaultModes(), &clock);
    DeviceLink directLink(direct.CreateBackend(), &clock);
    AddBluetoothEntry(directLink);
    direct.Plug(kernel::kModeBluetooth);
    Rescan(directLink);
    const auto expected = Upload(directLink, direct);
    ASSERT_GT(expected.size(), 60u);

    KeyboardEmulator emulator;
    UhidKeyboard keyboard(emulator, kernel::kModeBluetooth);
    std::string error;
    ASSERT_TRUE(kernel::Connect(keyboard));
    DeviceLink link(std::make_unique<HidapiBackend>());
    AddBluetoothEntry(link);
    Rescan(link);
    ASSERT_EQ(link.CountInterfaces(), 1);
    const auto seen = Upload(link, emulator);
    auto describe = [](const auto& log) {
        std::string text;
        for (const auto& [kind, bytes] : log) {
            text += kind == EmulatedReport::Kind::FeatureWrite  ? "W"
                    : kind == EmulatedReport::Kind::FeatureRead ? "R"
                                                                : "O";
            for (std::size_t i = 0; i < bytes.size() && i < 3; ++i)
                text += (i ? "." : ":") + std::to_string(bytes[i]);
            text += " ";
        }
        return text;
    };
    ASSERT_EQ(seen.size(), expected.size())
        << "kernel: " << describe(seen) << "\ndirect: " << describe(expected);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, expected[i].first) << "report " << i;
        EXPECT_EQ(seen[i].second, expected[i].second) << "report " << i;
    }
    const EmulatorState a = direct.State(), b = emulator.State();
    EXPECT_EQ(a.slotTable, b.slotTable);
    EXPECT_EQ(a.colours, b.colours);
    EXPECT_EQ(a.wirelessEffect, b.wirelessEffect);
    EXPECT_EQ(b.rejectedReports, 0);
}

// Catches a link that hangs, crashes or keeps reporting success when the keyboard vanishes in the middle
// of a music-level stream, and a hot-plug monitor that does not report the removal of the node it named
// or names the returning Bluetooth keyboard as a GATT service (its arrival would then be ignored).
TEST(LinkKernel, RemovalDuringMusicStreamFailsCleanlyAndTheMonitorSeesIt) {
    KeyboardEmulator emulator;
    UhidKeyboard keyboard(emulator, kernel::kModeBluetooth);
    std::string error;
    ASSERT_TRUE(kernel::Connect(keyboard));
    UdevDeviceMonitor monitor;
    ASSERT_TRUE(monitor.Start());
    DeviceLink link(std::make_unique<HidapiBackend>());
    AddBluetoothEntry(link);
    Rescan(link);
    std::vector<LinkInterfaceInfo> interfaces;
    ASSERT_EQ(link.CountInterfaces(&interfaces), 1);
    ProfileDatabase unusedDb;
    KeyboardProtocol protocol(link, unusedDb);

    std::atomic<bool> stop{false};
    std::atomic<int> sent{0}, failed{0};
    auto stream = std::async(std::launch::async, [&] {
        for (int level = 0; !stop; level = (level + 7) % 256) {
            if (protocol.SendMusicLevel(level, 1.0, 1, 0) >= 0)
                ++sent;
            else
                ++failed;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    while (sent < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    keyboard.Destroy();
    const auto removedAt = std::chrono::steady_clock::now();
    while (failed < 5 && std::chrono::steady_clock::now() - removedAt < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    ASSERT_EQ(stream.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the stream hangs";
    EXPECT_GE(failed, 5) << "sends after the removal kept succeeding";
    // Every send reported done reached the keyboard; at most the one in flight at the removal did
    // and was still reported failed (its answer could not come back).
    const std::size_t levels = emulator.State().musicLevels.size();
    EXPECT_GE(levels, static_cast<std::size_t>(sent.load()));
    EXPECT_LE(levels, static_cast<std::size_t>(sent.load()) + 1);

    // The monitor names the removed node as it named the arrival.
    std::vector<DeviceEvent> events;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        pollfd fd{monitor.Fd(), POLLIN, 0};
        if (::poll(&fd, 1, 100) > 0)
            for (DeviceEvent& e : monitor.ReadEvents())
                events.push_back(e);
        if (!events.empty()) break;
    }
    ASSERT_FALSE(events.empty()) << "no removal event";
    EXPECT_EQ(events[0].eventCode, kDeviceRemoveComplete);
    const std::string prefix = "HID#VID_2F5A&PID_7103#" + ToUpperAscii(interfaces[0].path);
    EXPECT_EQ(events[0].interfaceName.rfind(prefix, 0), 0u) << events[0].interfaceName;

    // A new keyboard is found again by a rescan, which its arrival asks for: a Bluetooth LE keyboard
    // comes through uhid, and its hidraw node is the HID interface, never the GATT service the
    // connection monitor skips.
    ASSERT_TRUE(kernel::Connect(keyboard));
    events.clear();
    const auto arrivalEnd = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (events.empty() && std::chrono::steady_clock::now() < arrivalEnd) {
        pollfd fd{monitor.Fd(), POLLIN, 0};
        if (::poll(&fd, 1, 100) > 0)
            for (DeviceEvent& e : monitor.ReadEvents())
                if (e.eventCode == kDeviceArrival) events.push_back(e);
    }
    ASSERT_FALSE(events.empty()) << "no arrival event";
    EXPECT_EQ(events[0].interfaceName.find(kGattHidServiceId), std::string::npos) << events[0].interfaceName;
    Rescan(link);
    EXPECT_EQ(link.CountInterfaces(), 1);
    EXPECT_GE(protocol.SendMusicLevel(9, 1.0, 1, 0), 0);
}

} // namespace
