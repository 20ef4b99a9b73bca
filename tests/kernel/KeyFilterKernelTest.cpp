// The key filter on the uhid keyboard's real evdev node, with real uinput clones and virtual device.
#include "KernelSupport.h"

#include "keys/EvdevNode.h"
#include "keys/HidUsbFilter.h"
#include "keys/IMacroSource.h"
#include "keys/InputNodeFinder.h"
#include "keys/KeyRecorder.h"
#include "keys/SoftwarePlayback.h"
#include "keys/UdevKeyboardNodeSource.h"
#include "keys/VHidev.h"
#include "link/PacingClock.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <map>
#include <mutex>

namespace {

using kernel::KeyList;

constexpr uint8_t kUsageA = 0x04;
constexpr uint8_t kUsageB = 0x05;
constexpr uint8_t kUsageC = 0x06;
constexpr uint8_t kUsageF2 = 0x3B;
constexpr uint8_t kUsageF3 = 0x3C;
constexpr uint8_t kUsageF4 = 0x3D;

// Keys a reader's device reports held (EVIOCGKEY).
std::vector<int> HeldKeys(int fd) {
    unsigned char bits[KEY_CNT / 8] = {};
    std::vector<int> held;
    if (::ioctl(fd, EVIOCGKEY(sizeof bits), bits) < 0) return {-1};
    for (int code = 0; code < KEY_CNT; ++code)
        if (bits[code / 8] & (1u << (code % 8))) held.push_back(code);
    return held;
}

// Withheld keys as the proxies see them; a press of `stallKey` keeps the filter thread busy.
class RecordingProxy final : public HidUsbFilter::IMonitorProxy {
public:
    int OnKey(uint8_t, uint16_t keyCode, bool pressed) override {
        {
            std::lock_guard lock(m_lock);
            m_events.emplace_back(keyCode, pressed ? 1 : 0);
        }
        if (pressed && keyCode == stallKey) {
            stalling = true;
            std::this_thread::sleep_for(stall);
            stalling = false;
        }
        return 0;
    }
    KeyList Events() const {
        std::lock_guard lock(m_lock);
        return m_events;
    }
    int Count(int keyCode, int value) const {
        const KeyList events = Events();
        return static_cast<int>(std::count(events.begin(), events.end(), std::make_pair(keyCode, value)));
    }

    int stallKey = -1;
    std::chrono::milliseconds stall{0};
    std::atomic<bool> stalling{false};

private:
    mutable std::mutex m_lock;
    KeyList m_events;
};

// An assignment that withholds `usage` and produces nothing.
KeyAssignmentRecord Withheld(int usage) {
    KeyAssignmentRecord row;
    row.m_keyCode = usage;
    row.m_macroType = KeyFunction::Disabled;
    return row;
}

// An assignment of `usage` to the key combination of `usage2` with `modifiers` (1 Ctrl, 2 Shift, ...).
KeyAssignmentRecord Combination(int usage, int usage2, int modifiers) {
    KeyAssignmentRecord row;
    row.m_keyCode = usage;
    row.m_macroType = KeyFunction::KeyCombination;
    row.m_macroValue = usage2;
    row.m_macroValue2 = modifiers;
    return row;
}

class NoMacros final : public IMacroSource {
public:
    bool LoadMacro(int, MacroRecord&) override { return false; }
    std::vector<MacroEventRecord> LoadMacroEvents(int) override { return {}; }
};

// Software playback on the real virtual keyboard, with a reader on what that keyboard types.
struct VirtualPlayback {
    VHidev device;
    NoMacros macros;
    SteadyPacingClock clock;
    SoftwarePlayback playback{device, macros, clock};
    std::unique_ptr<kernel::EvdevReader> output;

    void Start() {
        ASSERT_TRUE(playback.InitSoftwarePlayback()) << device.UnavailableMessage();
        auto virtualNodes = kernel::WaitFor([] { return kernel::NodesNamed("Molvane virtual keyboard"); });
        ASSERT_EQ(virtualNodes.size(), 1u);
        output = std::make_unique<kernel::EvdevReader>(virtualNodes[0]);
    }
};

struct FilterFixture : ::testing::Test {
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(kernel::Connect(keyboard));
        node = kernel::MainKeyboardNode();
        ASSERT_FALSE(node.empty()) << "hid-generic made no input node";
    }

    std::vector<std::unique_ptr<IKeyboardNode>> OpenNode() {
        std::string error;
        std::vector<std::unique_ptr<IKeyboardNode>> nodes;
        auto evdev = EvdevNode::Open(node, error);
        EXPECT_TRUE(evdev) << error;
        if (evdev) nodes.push_back(std::move(evdev));
        return nodes;
    }

    // Opens a reader on the one clone there is.
    void OpenClone() {
        auto clones = kernel::WaitFor([] { return kernel::NodesNamed("(Molvane)"); });
        ASSERT_EQ(clones.size(), 1u);
        clone = std::make_unique<kernel::EvdevReader>(clones[0]);
        ASSERT_TRUE(clone->IsOpen());
    }

    // Starts `filter` on the keyboard node and opens a reader on its clone.
    void StartFilter(HidUsbFilter& f) {
        ASSERT_TRUE(f.Start(OpenNode()));
        ASSERT_NO_FATAL_FAILURE(OpenClone());
        ASSERT_TRUE(WaitForGrabs(f, 1));
    }

    // Keys sent before the grab belong to the system and are dropped, so tests wait for it.
    static bool WaitForGrabs(HidUsbFilter& f, int count,
                             std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (f.GrabbedCount() != count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    KeyboardEmulator emulator;
    UhidKeyboard keyboard{emulator, kernel::kModeBluetooth};
    std::string node;
    HidUsbFilter filter;
    std::unique_ptr<kernel::EvdevReader> clone;
};

// Catches a filter that loses, reorders or alters keys it should pass through on a real node.
TEST_F(FilterFixture, KeysPassThroughTheCloneUnchanged) {
    ASSERT_NO_FATAL_FAILURE(StartFilter(filter));
    ASSERT_TRUE(keyboard.SendKeys(0x02, {kUsageA})); // Left Shift + A
    ASSERT_TRUE(keyboard.SendKeys(0x02, {kUsageA, kUsageB}));
    ASSERT_TRUE(keyboard.SendKeys(0x00, {}));
    EXPECT_EQ(
        clone->KeysUntilQuiet(),
        (KeyList{{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_B, 1}, {KEY_LEFTSHIFT, 0}, {KEY_A, 0}, {KEY_B, 0}}));
}

// Catches a grab taken while a key is down (the key would stay down for every other program) and a
// grab that never comes once it is released.
TEST_F(FilterFixture, AKeyHeldAtGrabTimeDelaysTheGrabUntilItsRelease) {
    kernel::EvdevReader system(node);
    ASSERT_TRUE(keyboard.SendKeys(0, {kUsageA}));
    ASSERT_EQ(system.NextKeys(), (KeyList{{KEY_A, 1}}));
    ASSERT_TRUE(filter.Start(OpenNode()));
    ASSERT_NO_FATAL_FAILURE(OpenClone());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(filter.GrabbedCount(), 0) << "grabbed with A held";
    ASSERT_TRUE(keyboard.SendKeys(0, {}));
    EXPECT_EQ(system.NextKeys(), (KeyList{{KEY_A, 0}})) << "the system never saw A go up";
    ASSERT_TRUE(WaitForGrabs(filter, 1));
    ASSERT_TRUE(keyboard.SendKeys(0, {kUsageB}));
    ASSERT_TRUE(keyboard.SendKeys(0, {}));
    EXPECT_EQ(clone->KeysUntilQuiet(), (KeyList{{KEY_B, 1}, {KEY_B, 0}})) << "A leaked to the clone";
    system.Drain();
    EXPECT_TRUE(system.KeysUntilQuiet(std::chrono::milliseconds(100)).empty()) << "B leaked past the grab";
}

// Catches withheld keys leaking to the clone, and assigned key combinations missing or in the wrong
// order on the virtual device (modifier first, released last).
TEST_F(FilterFixture, WithheldKeysReachTheVirtualDeviceAsTheirAssignment) {
    VirtualPlayback virtualKeyboard;
    ASSERT_NO_FATAL_FAILURE(virtualKeyboard.Start());
    SoftwarePlayback& playback = virtualKeyboard.playback;
    kernel::EvdevReader& output = *virtualKeyboard.output;
    playback.ArmSoftwarePlayback({Combination(kUsageF2, kUsageC, 1)}); // Ctrl+C
    ASSERT_TRUE(playback.AttachKeyboard(OpenNode()));
    ASSERT_NO_FATAL_FAILURE(OpenClone());
    ASSERT_TRUE(WaitForGrabs(playback.Filter(), 1));

    ASSERT_TRUE(keyboard.SendKeys(0, {kUsageF2}));
    ASSERT_TRUE(keyboard.SendKeys(0, {kUsageF2, kUsageA}));
    ASSERT_TRUE(keyboard.SendKeys(0, {kUsageA}));
    ASSERT_TRUE(keyboard.SendKeys(0, {}));
    EXPECT_EQ(output.KeysUntilQuiet(),
              (KeyList{{KEY_LEFTCTRL, 1}, {KEY_C, 1}, {KEY_C, 0}, {KEY_LEFTCTRL, 0}}));
    EXPECT_EQ(clone->KeysUntilQuiet(), (KeyList{{KEY_A, 1}, {KEY_A, 0}}));
}

// Catches a key left down on the clone or the virtual device when the keyboard goes away while it is
// held, and a filter thread that spins on the dead node instead of going back to sleep.
TEST_F(FilterFixture, UnplugWhileHeldReleasesEverythingAndTheThreadSleeps) {
    VirtualPlayback virtualKeyboard;
    ASSERT_NO_FATAL_FAILURE(virtualKeyboard.Start());
    SoftwarePlayback& playback = virtualKeyboard.playback;
    kernel::EvdevReader& output = *virtualKeyboard.output;
    auto stallProxy = std::make_unique<RecordingProxy>();
    RecordingProxy* stall = stallProxy.get();
    stall->stallKey = kUsageF3;
    stall->stall = std::chrono::milliseconds(500);
    playback.Filter().AddProxy(std::move(stallProxy));
    playback.ArmSoftwarePlayback({Combination(kUsageF2, kUsageB, 2), Withheld(kUsageF3)}); // Shift+B
    ASSERT_TRUE(playback.AttachKeyboard(OpenNode()));
    ASSERT_NO_FATAL_FAILURE(OpenClone());
    ASSERT_TRUE(WaitForGrabs(playback.Filter(), 1));

    ASSERT_TRUE(keyboard.SendKeys(0, {kUsageA, kUsageF2}));
    EXPECT_EQ(clone->KeysUntilQuiet(), (KeyList{{KEY_A, 1}}));
    EXPECT_EQ(output.KeysUntilQuiet(), (KeyList{{KEY_LEFTSHIFT, 1}, {KEY_B, 1}}));
    // The removal comes while the filter thread is busy, so the kernel's own releases are still
    // queued when the node dies: a dead node answers read with ENODEV while poll reports input.
    ASSERT_TRUE(keyboard.SendKeys(0, {kUsageA, kUsageF2, kUsageF3}));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!stall->stalling && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    ASSERT_TRUE(stall->stalling);
    keyboard.Destroy();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // The clone goes with its keyboard (the kernel releases what a vanishing device holds); one
    // still there must hold nothing.
    EXPECT_EQ(kernel::NodesNamed("(Molvane)"), std::vector<std::string>{})
        << "the clone outlives its keyboard";
    if (const std::vector<int> held = HeldKeys(clone->Fd()); held != std::vector<int>{-1}) {
        EXPECT_EQ(held, std::vector<int>{}) << "a key stays down on the clone";
    }
    EXPECT_EQ(HeldKeys(output.Fd()), std::vector<int>{}) << "a key stays down on the virtual device";

    timespec before{}, after{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    const double busyMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_LT(busyMs, 100.0) << "the filter thread keeps running after the removal";
    EXPECT_EQ(playback.Filter().GrabbedCount(), 0);
}

// Catches a filter that never grabs the keyboard's new node after a replug (remapping silently ends)
// or leaves the old clone behind as a phantom keyboard.
TEST_F(FilterFixture, ReplugIsGrabbedAgainWithoutAPhantomClone) {
    // Every input node of the keyboard, followed through the kernel's uevents (no udev daemon here).
    auto source = std::make_unique<UdevKeyboardNodeSource>(
        InputNodeFinder::Ids{{kernel::kVendorId, kernel::kProductId}});
    ASSERT_TRUE(source->Start());
    std::vector<std::unique_ptr<IKeyboardNode>> nodes;
    const std::vector<std::string> paths =
        InputNodeFinder::FindKeyNodes(kernel::kVendorId, kernel::kProductId);
    EXPECT_EQ(paths, kernel::KeyboardNodes()) << "the finder needs a udev daemon";
    for (const std::string& path : paths) {
        std::string error;
        auto evdev = EvdevNode::Open(path, error);
        ASSERT_TRUE(evdev) << error;
        nodes.push_back(std::move(evdev));
    }
    const int count = static_cast<int>(nodes.size());
    ASSERT_TRUE(filter.Start(std::move(nodes), std::move(source)));
    ASSERT_TRUE(WaitForGrabs(filter, count));
    ASSERT_EQ(kernel::WaitFor([] { return kernel::NodesNamed("(Molvane)"); }).size(), paths.size());

    keyboard.Destroy();
    std::string error;
    ASSERT_TRUE(kernel::Connect(keyboard));
    const std::string name = kernel::ReadLine(
        "/sys/class/input/" + std::filesystem::path(kernel::MainKeyboardNode()).filename().string() +
        "/device/name");
    EXPECT_TRUE(WaitForGrabs(filter, count)) << "the new node was not grabbed";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto clones = kernel::NodesNamed(name + " (Molvane)");
    ASSERT_EQ(clones.size(), 1u) << "the old clone is still there";
    EXPECT_EQ(kernel::NodesNamed("(Molvane)").size(), paths.size()) << "phantom clones";
    kernel::EvdevReader newClone(clones[0]);
    ASSERT_TRUE(keyboard.SendKeys(0, {kUsageA}));
    ASSERT_TRUE(keyboard.SendKeys(0, {}));
    EXPECT_EQ(newClone.KeysUntilQuiet(), (KeyList{{KEY_A, 1}, {KEY_A, 0}}));
}

// Catches Caps Lock set by the desktop on the clone never reaching the keyboard's light.
TEST_F(FilterFixture, CapsLockOnTheCloneReachesTheKeyboard) {
    // Without the filter the kernel passes the LED on by itself: the harness's own check.
    {
        int fd = ::open(node.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        input_event led[2] = {};
        led[0].type = EV_LED, led[0].code = LED_NUML, led[0].value = 1;
        led[1].type = EV_SYN, led[1].code = SYN_REPORT;
        ASSERT_EQ(::write(fd, led, sizeof led), static_cast<ssize_t>(sizeof led));
        ::close(fd);
    }
    auto ledsHave = [&](uint8_t bit) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            const auto leds = keyboard.LedReports();
            if (!leds.empty() && (leds.back() & bit)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    ASSERT_TRUE(ledsHave(0x01)) << "the uhid keyboard got no LED report from the kernel";

    ASSERT_NO_FATAL_FAILURE(StartFilter(filter));
    int fd = ::open(kernel::NodesNamed("(Molvane)")[0].c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    input_event led[2] = {};
    led[0].type = EV_LED, led[0].code = LED_CAPSL, led[0].value = 1;
    led[1].type = EV_SYN, led[1].code = SYN_REPORT;
    ASSERT_EQ(::write(fd, led, sizeof led), static_cast<ssize_t>(sizeof led));
    ::close(fd);
    EXPECT_TRUE(ledsHave(0x02)) << "Caps Lock set on the clone never reached the keyboard";
}

// Catches a burst that overflows the kernel's buffer (SYN_DROPPED) leaving a key stuck on the clone
// or reporting a withheld key (a macro trigger) twice.
TEST_F(FilterFixture, OverflowingBurstLeavesNoStuckKeyAndNoDuplicateTrigger) {
    auto proxy = std::make_unique<RecordingProxy>();
    RecordingProxy* seen = proxy.get();
    seen->stallKey = kUsageF3;
    seen->stall = std::chrono::milliseconds(250);
    filter.AddProxy(std::move(proxy));
    filter.SetKeyTable({kUsageF3, kUsageF4});
    ASSERT_NO_FATAL_FAILURE(StartFilter(filter));

    // Where the last overflow leaves the trigger in the queue decides whether a replay can happen,
    // so the burst grows round by round until it has put the trigger at every place of one read.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int burst = 200 + 6 * round;
        // F3 keeps the filter thread busy while the burst fills the buffer far beyond its size.
        ASSERT_TRUE(keyboard.SendKeys(0, {kUsageF3}));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!seen->stalling && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        ASSERT_TRUE(seen->stalling);
        ASSERT_TRUE(keyboard.SendKeys(0, {}));
        for (int i = 0; i < burst; ++i)
            ASSERT_TRUE(keyboard.SendKeys(0, {i % 2 == 0 ? kUsageA : kUsageB}));
        ASSERT_TRUE(keyboard.SendKeys(0, {kUsageF4, kUsageC})); // the trigger and a key, held
        int passed = 0;
        for (const auto& [code, value] :
             clone->KeysUntilQuiet(std::chrono::milliseconds(400), std::chrono::milliseconds(700)))
            passed += (code == KEY_A || code == KEY_B) && value == 1 ? 1 : 0;
        ASSERT_LT(passed, burst) << "nothing was dropped: the burst did not overflow the kernel's buffer";
        EXPECT_EQ(HeldKeys(clone->Fd()), std::vector<int>{KEY_C}) << "only C is held on the keyboard";
        EXPECT_EQ(seen->Count(kUsageF4, 1), round + 1) << "the trigger was reported more or less than once";

        ASSERT_TRUE(keyboard.SendKeys(0, {}));
        clone->KeysUntilQuiet(std::chrono::milliseconds(150), std::chrono::milliseconds(500));
        EXPECT_EQ(HeldKeys(clone->Fd()), std::vector<int>{}) << "a key is stuck on the clone";
        EXPECT_EQ(seen->Count(kUsageF4, 0), round + 1);
        if (HasFailure()) break;
    }
}

// Catches recording that misses, reorders or doubles keys typed on the grabbed keyboard, or lets
// them through to other programs while it records.
TEST_F(FilterFixture, RecordingYieldsTheKeysTyped) {
    std::mutex lock;
    std::vector<std::pair<int, bool>> recorded;
    KeyRecorder recorder([&](const CapturedInputEvent& e) {
        std::lock_guard guard(lock);
        recorded.emplace_back(e.code, e.released);
    });
    filter.SetRecordingSink(&recorder);
    ASSERT_NO_FATAL_FAILURE(StartFilter(filter));
    ASSERT_TRUE(keyboard.SendKeys(0x02, {}));        // Shift
    ASSERT_TRUE(keyboard.SendKeys(0x02, {kUsageA})); // Shift+A
    ASSERT_TRUE(keyboard.SendKeys(0x00, {kUsageA}));
    ASSERT_TRUE(keyboard.SendKeys(0x00, {}));
    ASSERT_TRUE(keyboard.SendKeys(0x00, {kUsageF2}));
    ASSERT_TRUE(keyboard.SendKeys(0x00, {}));
    EXPECT_TRUE(clone->KeysUntilQuiet().empty()) << "recorded keys reached other programs";
    filter.SetRecordingSink(nullptr);
    std::lock_guard guard(lock);
    // Windows virtual-key codes: Shift 0xA0 (left), A 0x41, F2 0x71.
    EXPECT_EQ(recorded,
              (std::vector<std::pair<int, bool>>{
                  {0xA0, false}, {0x41, false}, {0xA0, true}, {0x41, true}, {0x71, false}, {0x71, true}}));
}

} // namespace
