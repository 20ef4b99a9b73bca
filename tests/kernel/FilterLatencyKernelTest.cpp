// What the key filter adds to a key's way through the real stack: uhid input report -> hid-input ->
// evdev -> filter -> uinput clone -> evdev reader, against the same way without the filter.
#include "KernelSupport.h"

#include "keys/EvdevNode.h"
#include "keys/HidUsbFilter.h"

#include <algorithm>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds from each input report written to its key event read at `reader`, presses and releases.
std::vector<double> RoundTrips(UhidKeyboard& keyboard, kernel::EvdevReader& reader, int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        for (bool press : {true, false}) {
            const auto start = Clock::now();
            if (!keyboard.SendKeys(0, press ? std::vector<uint8_t>{0x04} : std::vector<uint8_t>{})) return {};
            if (reader.NextKeys() != kernel::KeyList{{KEY_A, press ? 1 : 0}}) return {};
            times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    return times;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Catches a filter that loses or delays keys under a steady typing stream, and reports its cost as a
// ratio to the unfiltered path (absolute times under emulation mean little).
TEST(FilterLatencyKernel, FilteredPathAgainstTheDirectOne) {
    constexpr int kRounds = 150;
    KeyboardEmulator emulator;
    UhidKeyboard keyboard(emulator, kernel::kModeBluetooth);
    ASSERT_TRUE(kernel::Connect(keyboard));
    const std::string node = kernel::MainKeyboardNode();

    std::vector<double> direct;
    {
        kernel::EvdevReader reader(node);
        ASSERT_TRUE(reader.IsOpen());
        direct = RoundTrips(keyboard, reader, kRounds);
        ASSERT_EQ(direct.size(), 2u * kRounds) << "the direct path lost a key";
    }

    HidUsbFilter filter;
    std::string error;
    auto evdev = EvdevNode::Open(node, error);
    ASSERT_TRUE(evdev) << error;
    std::vector<std::unique_ptr<IKeyboardNode>> nodes;
    nodes.push_back(std::move(evdev));
    ASSERT_TRUE(filter.Start(std::move(nodes)));
    auto clones = kernel::WaitFor([] { return kernel::NodesNamed("(Molvane)"); });
    ASSERT_EQ(clones.size(), 1u);
    kernel::EvdevReader clone(clones[0]);
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (filter.GrabbedCount() != 1 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(filter.GrabbedCount(), 1);
    const std::vector<double> filtered = RoundTrips(keyboard, clone, kRounds);
    ASSERT_EQ(filtered.size(), 2u * kRounds) << "the filtered path lost a key";

    const double d = Median(direct), f = Median(filtered);
    std::printf(
        "kernel-latency: median without the filter %.0f us, with it %.0f us, ratio %.2f (%d keys each)\n", d,
        f, f / d, 2 * kRounds);
    RecordProperty("latency_ratio", std::to_string(f / d));
}

} // namespace
