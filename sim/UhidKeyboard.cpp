// One thread answers the kernel's requests; the kernel waits for each reply (up to 5 s) before it
// lets the hidraw caller go on, so the answers are as synchronous as the real firmware's.
#include "sim/UhidKeyboard.h"

#include <linux/input.h>
#include <linux/uhid.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// An LED output report is two bytes with the keyboard report ID; any other output goes to the
// vendor handle.
constexpr uint8_t kLedReportSize = 2; // report ID and the LED bits

// Every bus not named here, USB included, is announced as USB.
uint16_t BusOf(HidBus bus) {
    switch (bus) {
    case HidBus::Bluetooth:
        return BUS_BLUETOOTH;
    case HidBus::I2c:
        return BUS_I2C;
    case HidBus::Spi:
        return BUS_SPI;
    default:
        return BUS_USB;
    }
}

// Zeroed so that unused fields and padding reach the kernel as zero.
uhid_event Blank(uint32_t type) {
    uhid_event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

} // namespace

std::vector<uint8_t> UhidKeyboard::ReportDescriptor() {
    return {// Keyboard, report 1: modifiers, a reserved byte, six key usages; five LEDs out.
            0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, kKeyboardReportId, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
            0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01,
            0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03,
            0x91, 0x01, 0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x05, 0x07, 0x19, 0x00, 0x2A,
            0xFF, 0x00, 0x81, 0x00, 0xC0,
            // Consumer control, report 3: one 16-bit usage.
            0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, kConsumerReportId, 0x15, 0x00, 0x26, 0xFF, 0x03, 0x19,
            0x00, 0x2A, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,
            // Vendor collection FF02:0002, feature report 7 of seven bytes: the command protocol.
            0x06, 0x02, 0xFF, 0x09, 0x02, 0xA1, 0x01, 0x85, kCommandReportId, 0x15, 0x00, 0x26, 0xFF, 0x00,
            0x75, 0x08, 0x95, 0x07, 0x09, 0x02, 0xB1, 0x02, 0xC0};
}

// The backend is created once and reused by every Create.
UhidKeyboard::UhidKeyboard(KeyboardEmulator& emulator, ConnectionModeCode mode)
    : m_emulator(emulator), m_mode(mode), m_backend(emulator.CreateBackend()) {}

UhidKeyboard::~UhidKeyboard() {
    Destroy();
}

// The steps run in order: destroy any earlier device, plug the emulator, choose the identity and
// open the vendor handle, open /dev/uhid, announce the device, then start serving.
bool UhidKeyboard::Create(std::string& error) {
    Destroy();
    if (!m_emulator.Plug(m_mode)) {
        error = "the emulator has no connection mode " + std::to_string(static_cast<int>(m_mode));
        return false;
    }
    m_vendor.reset();
    for (const HidDeviceInfo& info : m_backend->Enumerate()) {
        // The first collection becomes the identity, replaced by a vendor collection when there is
        // one, so the kernel device takes the vendor collection's IDs and bus.
        if (m_identity.path.empty() || info.usagePage >= 0xFF00) m_identity = info;
        // Only the first vendor collection is opened.
        if (info.usagePage >= 0xFF00 && !m_vendor) m_vendor = m_backend->OpenPath(info.path);
    }
    if (!m_vendor) {
        error = "the emulator shows no vendor collection";
        return false;
    }
    m_fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        error = std::string("cannot open /dev/uhid: ") + std::strerror(errno);
        return false;
    }
    uhid_event create = Blank(UHID_CREATE2);
    auto& req = create.u.create2;
    // snprintf cuts a long product string to the field and always terminates it.
    std::snprintf(reinterpret_cast<char*>(req.name), sizeof req.name, "%s", m_identity.productString.c_str());
    std::snprintf(reinterpret_cast<char*>(req.phys), sizeof req.phys, "molvane-sim/mode%d",
                  static_cast<int>(m_mode));
    const std::vector<uint8_t> descriptor = ReportDescriptor();
    req.rd_size = static_cast<uint16_t>(descriptor.size());
    std::copy(descriptor.begin(), descriptor.end(), req.rd_data);
    req.bus = BusOf(m_identity.bus);
    req.vendor = m_identity.vendorId;
    req.product = m_identity.productId;
    req.version = m_identity.releaseNumber;
    // If the device is refused, the descriptor is closed and no serving thread is started.
    if (!WriteEvent(create)) {
        error = std::string("the kernel refused the uhid device: ") + std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // Writing to this eventfd wakes the serving thread so that Destroy can join it.
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { Serve(); });
    return true;
}

// The kernel device is removed first, then the thread is woken and joined, so Answer cannot be
// using m_vendor when it is reset. The fd is closed under the write lock, so a concurrent SendKeys
// sees -1 and not a closed descriptor.
void UhidKeyboard::Destroy() {
    if (m_fd < 0) return;
    uhid_event destroy = Blank(UHID_DESTROY);
    (void)WriteEvent(destroy);
    uint64_t one = 1;
    ssize_t ignored = ::write(m_stopFd, &one, sizeof one);
    (void)ignored;
    m_thread.join();
    ::close(m_stopFd);
    m_stopFd = -1;
    {
        std::lock_guard lock(m_writeLock);
        ::close(m_fd);
        m_fd = -1;
    }
    m_vendor.reset();
    m_emulator.Unplug();
}

// Retries after EINTR; any other error, a short write or a closed device returns false.
bool UhidKeyboard::WriteEvent(const uhid_event& event) {
    std::lock_guard lock(m_writeLock);
    if (m_fd < 0) return false;
    for (;;) {
        ssize_t wrote = ::write(m_fd, &event, sizeof event);
        if (wrote < 0 && errno == EINTR) continue;
        return wrote == static_cast<ssize_t>(sizeof event);
    }
}

// The report is laid out as ID, modifiers, a reserved zero byte, then up to six usages. Usages
// past six are dropped and missing ones stay zero, for a size of 9.
bool UhidKeyboard::SendKeys(uint8_t modifiers, const std::vector<uint8_t>& usages) {
    uhid_event input = Blank(UHID_INPUT2);
    input.u.input2.size = 9;
    input.u.input2.data[0] = kKeyboardReportId;
    input.u.input2.data[1] = modifiers;
    for (std::size_t i = 0; i < usages.size() && i < 6; ++i)
        input.u.input2.data[3 + i] = usages[i];
    return WriteEvent(input);
}

// The usage is sent low byte first: 0x00E9 goes out as 0xE9, 0x00.
bool UhidKeyboard::SendConsumer(uint16_t usage) {
    uhid_event input = Blank(UHID_INPUT2);
    input.u.input2.size = 3;
    input.u.input2.data[0] = kConsumerReportId;
    input.u.input2.data[1] = static_cast<uint8_t>(usage);
    input.u.input2.data[2] = static_cast<uint8_t>(usage >> 8);
    return WriteEvent(input);
}

// Returns a copy of every LED byte received so far, oldest first.
std::vector<uint8_t> UhidKeyboard::LedReports() const {
    std::lock_guard lock(m_ledLock);
    return m_leds;
}

// Blocks in poll until either a stop signal or a kernel event arrives; stop wins when both are
// ready. End of file or a read error also ends the thread.
void UhidKeyboard::Serve() {
    pollfd fds[2] = {{m_stopFd, POLLIN, 0}, {m_fd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) return;
        uhid_event request;
        ssize_t got = ::read(m_fd, &request, sizeof request);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return;
        Answer(request);
    }
}

// Each GET or SET request must be answered with its own id, or the hidraw caller waits until the
// kernel gives up. Replies default to EIO.
void UhidKeyboard::Answer(const uhid_event& request) {
    switch (request.type) {
    case UHID_GET_REPORT: {
        uhid_event reply = Blank(UHID_GET_REPORT_REPLY);
        reply.u.get_report_reply.id = request.u.get_report.id;
        reply.u.get_report_reply.err = EIO;
        if (request.u.get_report.rtype == UHID_FEATURE_REPORT) {
            std::array<uint8_t, 8> buffer{};
            // The requested report number goes in byte 0, so the read fails unless it is the
            // command report ID.
            buffer[0] = request.u.get_report.rnum;
            int length = m_vendor->GetFeatureReport(buffer);
            if (length > 0) {
                reply.u.get_report_reply.err = 0;
                reply.u.get_report_reply.size = static_cast<uint16_t>(length);
                std::copy_n(buffer.begin(), length, reply.u.get_report_reply.data);
            }
        }
        (void)WriteEvent(reply);
        return;
    }
    case UHID_SET_REPORT: {
        const auto& set = request.u.set_report;
        uhid_event reply = Blank(UHID_SET_REPORT_REPLY);
        reply.u.set_report_reply.id = set.id;
        // The size is clamped to the uhid data buffer before the bytes are handed on.
        const std::size_t size = std::min<std::size_t>(set.size, UHID_DATA_MAX);
        // Only feature-type SET requests reach the firmware; any other type is answered with EIO.
        bool taken = set.rtype == UHID_FEATURE_REPORT &&
                     m_vendor->SendFeatureReport(std::span<const uint8_t>(set.data, size)) > 0;
        reply.u.set_report_reply.err = taken ? 0 : EIO;
        (void)WriteEvent(reply);
        return;
    }
    case UHID_OUTPUT: {
        const auto& out = request.u.output;
        const std::size_t size = std::min<std::size_t>(out.size, UHID_DATA_MAX);
        // LED reports are kept here. Everything else goes to the vendor handle, whose result is
        // ignored because output requests get no reply.
        if (size == kLedReportSize && out.data[0] == kKeyboardReportId) {
            std::lock_guard lock(m_ledLock);
            m_leds.push_back(out.data[1]);
        } else {
            (void)m_vendor->Write(std::span<const uint8_t>(out.data, size));
        }
        return;
    }
    default:
        return; // START, STOP, OPEN, CLOSE need no answer
    }
}
