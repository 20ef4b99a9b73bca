// Plays a keyboard whose every answer comes from the fuzzer's bytes: the HID collection's path and
// product string, then for each feature read a length (which may be negative, short or longer than
// the buffer, as a damaged device or driver might claim) and the bytes. The link reads the slot table
// and the firmware version from it on virtual time.
//   hid_reply_fuzz -max_total_time=60 fuzz/link/corpus
#include "link/DeviceLink.h"
#include "link/PacingClock.h"
#include "link/ProtocolReports.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::string Text() {
        std::string text;
        for (size_t length = Next(); length > 0 && m_pos < m_size; --length)
            text += static_cast<char>(Next());
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

class FuzzDevice final : public HidDevice {
public:
    explicit FuzzDevice(Bytes& bytes) : m_bytes(bytes) {}
    int SendFeatureReport(std::span<const uint8_t> report) override {
        return m_bytes.Next() == 0xFF ? -1 : static_cast<int>(report.size());
    }
    int GetFeatureReport(std::span<uint8_t> report) override {
        const int length = static_cast<int8_t>(m_bytes.Next());
        for (size_t i = 0; i < report.size() && static_cast<int>(i) < length; ++i)
            report[i] = m_bytes.Next();
        return length;
    }
    int Write(std::span<const uint8_t> report) override { return static_cast<int>(report.size()); }
    std::string LastError() const override { return "fuzzed failure"; }

private:
    Bytes& m_bytes;
};

class FuzzBackend final : public HidBackend {
public:
    explicit FuzzBackend(Bytes& bytes) : m_bytes(bytes) {}
    bool Init() override { return true; }
    std::vector<HidDeviceInfo> Enumerate() override {
        HidDeviceInfo info;
        info.path = m_bytes.Text();
        info.productString = m_bytes.Text();
        info.vendorId = 0x2F5A;
        info.productId = 0x7101;
        info.usagePage = 0xFF02;
        info.usage = 2;
        info.interfaceNumber = static_cast<int8_t>(m_bytes.Next());
        return {info};
    }
    std::unique_ptr<HidDevice> OpenPath(const std::string&) override {
        return std::make_unique<FuzzDevice>(m_bytes);
    }

private:
    Bytes& m_bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes bytes(data, size);
    VirtualPacingClock clock;
    DeviceLink link(std::make_unique<FuzzBackend>(bytes), &clock);
    link.AddCatalogueEntry(0x2F5A, 0x7101, "", 201, ConnectionModeCode::Cable, "PID_7101&MI_02");
    link.Enumerate();
    link.SelectType(DeviceLink::kKeyboardDeviceType);
    if (!link.Ready()) return 0;
    const SlotTableRead table = link.QueryTable(BuildSlotTableRequest());
    Check(!table.complete || table.sent);
    if (const std::optional<Report8> reply = link.ReadFeatureReply(BuildFirmwareVersionRequest()))
        Check((*reply)[0] == kCommandReportId);
    return 0;
}
