// The key filter on the uhid keyboard's real evdev node, with real uinput clones.
#include "KernelSupport.h"

#include "keys/EvdevNode.h"
#include "keys/HidUsbFilter.h"

namespace {

using kernel::KeyList;

constexpr uint8_t kUsageA = 0x04;

struct FilterFixture : ::testing::Test {
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(keyboard.Create(error)) << error;
        node = kernel::MainKeyboardNode();
        ASSERT_FALSE(node.empty()) << "hid-generic made no input node";
    }

    // Starts the filter on the keyboard node and opens a reader on its clone.
    void StartFilter() {
        std::string error;
        auto evdev = EvdevNode::Open(node, error);
        ASSERT_TRUE(evdev) << error;
        std::vector<std::unique_ptr<IKeyboardNode>> nodes;
        nodes.push_back(std::move(evdev));
        ASSERT_TRUE(filter.Start(std::move(nodes)));
        auto clones = kernel::WaitFor([] { return kernel::NodesNamed("(Molvane)"); });
        ASSERT_EQ(clones.size(), 1u);
        clone = std::make_unique<kernel::EvdevReader>(clones[0]);
        ASSERT_TRUE(clone->IsOpen());
        ASSERT_TRUE(WaitForGrabs(1));
    }

    // Keys sent before the grab belong to the system and are dropped, so tests wait for it.
    bool WaitForGrabs(int count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (filter.GrabbedCount() != count)
            if (std::chrono::steady_clock::now() > end)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
    ASSERT_NO_FATAL_FAILURE(StartFilter());
    ASSERT_TRUE(keyboard.SendKeys(0x02, {kUsageA})); // Left Shift + A
    ASSERT_TRUE(keyboard.SendKeys(0x00, {}));
    EXPECT_EQ(clone->KeysUntilQuiet(),
              (KeyList{{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_LEFTSHIFT, 0}, {KEY_A, 0}}));
}

} // namespace
