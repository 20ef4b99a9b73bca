// The emulated keyboard on /dev/uhid, reached through hidapi and hidraw as the program reaches the real one.
#include "KernelSupport.h"

#include "link/DeviceLink.h"
#include "link/HidapiBackend.h"
#include "link/ProtocolReports.h"

#include <algorithm>

namespace {

struct UhidFixture : ::testing::Test {
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(kernel::Connect(keyboard));
        ASSERT_FALSE(kernel::MainKeyboardNode().empty()) << "hid-generic made no input node";
    }

    KeyboardEmulator emulator;
    UhidKeyboard keyboard{emulator, kernel::kModeBluetooth};
};

// Catches a descriptor or identity that hidraw and hidapi do not list as the keyboard's vendor
// collection, and a link that does not pick it or names it unlike the hot-plug monitor does.
TEST_F(UhidFixture, HidapiListsTheKeyboardAndTheLinkOpensItsVendorCollection) {
    HidapiBackend backend;
    std::vector<HidDeviceInfo> ours;
    for (const HidDeviceInfo& info : backend.Enumerate())
        if (info.vendorId == kernel::kVendorId && info.productId == kernel::kProductId) ours.push_back(info);
    ASSERT_FALSE(ours.empty());
    EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [](const HidDeviceInfo& i) {
        return i.usagePage == 0xFF02 && i.usage == 0x0002;
    }));
    EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [](const HidDeviceInfo& i) {
        return i.usagePage == 0x0001 && i.usage == 0x0006;
    }));
    for (const HidDeviceInfo& info : ours) {
        EXPECT_EQ(info.bus, HidBus::Bluetooth);
        EXPECT_EQ(info.productString, "Molvane MK71 BT");
        EXPECT_EQ(info.path.rfind("/dev/hidraw", 0), 0u) << info.path;
    }

    DeviceLink link(std::make_unique<HidapiBackend>());
    link.AddCatalogueEntry(0x2F5A, 0x7103, "Molvane MK71 BT", DeviceLink::kKeyboardDeviceType,
                           ConnectionModeCode::Bluetooth, "VID_2F5A&PID_7103");
    ASSERT_EQ(link.Enumerate(), 1);
    link.SelectType(DeviceLink::kKeyboardDeviceType);
    std::vector<LinkInterfaceInfo> interfaces;
    ASSERT_EQ(link.CountInterfaces(&interfaces), 1);
    EXPECT_EQ(interfaces[0].interfaceName.rfind("HID#VID_2F5A&PID_7103#/DEV/HIDRAW", 0), 0u)
        << interfaces[0].interfaceName;
    EXPECT_EQ(link.ConnectionMode(), ConnectionModeCode::Bluetooth);

    // A feature write and read go through the kernel to the emulator and back.
    emulator.SetFirmwareVersion(0x0307);
    auto reply = link.ReadFeatureReply(BuildFirmwareVersionRequest());
    ASSERT_TRUE(reply.has_value()) << link.LastError();
    EXPECT_EQ((*reply)[0], kCommandReportId);
    EXPECT_EQ((*reply)[1], 0x03);
    EXPECT_EQ((*reply)[2], 0x07);
}

} // namespace
