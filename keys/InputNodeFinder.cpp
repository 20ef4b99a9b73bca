// Uses the input device's id/vendor and id/product attributes, which USB and Bluetooth
// keyboards both carry; the program's own uinput devices are recognised and skipped.
#include "keys/InputNodeFinder.h"

#include "keys/UinputDevice.h"

#include <libudev.h>

#include <bitset>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr int kKeyCodes = 0x300;

int HexAttribute(udev_device* device, const char* name) {
    const char* text = udev_device_get_sysattr_value(device, name);
    return text ? static_cast<int>(std::strtol(text, nullptr, 16)) : -1;
}

// The virtual device by its ids, the clones by the suffix of their names: the keyboard's own name
// may well carry the product name too.
bool IsOwnDevice(udev_device* input) {
    if (HexAttribute(input, "id/vendor") == UinputDevice::kVendorId &&
        HexAttribute(input, "id/product") == UinputDevice::kProductId)
        return true;
    const char* name = udev_device_get_sysattr_value(input, "name");
    return name != nullptr && std::string_view(name).ends_with(UinputDevice::kCloneSuffix);
}

// capabilities/key: hexadecimal words of the bitmap, the highest first, each as wide as a long.
std::bitset<kKeyCodes> KeyCapabilities(udev_device* input) {
    std::bitset<kKeyCodes> keys;
    const char* text = udev_device_get_sysattr_value(input, "capabilities/key");
    if (text == nullptr) return keys;
    std::vector<unsigned long> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(std::strtoul(word.c_str(), nullptr, 16));
    constexpr int kBits = static_cast<int>(sizeof(unsigned long) * 8);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const unsigned long word = words[words.size() - 1 - i];
        for (int bit = 0; bit < kBits; ++bit) {
            const std::size_t code = i * kBits + static_cast<std::size_t>(bit);
            if (code < keys.size() && ((word >> bit) & 1UL)) keys.set(code);
        }
    }
    return keys;
}

// What udev's input_id decides: any key outside the button ranges makes a key device; Esc,
// the digits and the first letter row make a keyboard.
bool SendsKeys(udev_device* event, udev_device* input, bool keyboard) {
    if (const char* value =
            udev_device_get_property_value(event, keyboard ? "ID_INPUT_KEYBOARD" : "ID_INPUT_KEY"))
        return std::strcmp(value, "1") == 0;
    if (udev_device_get_property_value(event, "ID_INPUT") != nullptr) return false; // classified: not one
    const std::bitset<kKeyCodes> keys = KeyCapabilities(input);
    if (keyboard) {
        for (int code = 1; code < 32; ++code)
            if (!keys.test(static_cast<std::size_t>(code))) return false;
        return true;
    }
    for (std::size_t code = 1; code < keys.size(); ++code)
        if (keys.test(code) && (code < 0x100 || code >= 0x160)) return true;
    return false;
}

} // namespace

bool InputNodeFinder::Matches(udev_device* event, const Ids& ids, bool anyKeyboard) {
    const char* sysname = udev_device_get_sysname(event);
    if (sysname == nullptr || std::strncmp(sysname, "event", 5) != 0) return false;
    udev_device* input = udev_device_get_parent_with_subsystem_devtype(event, "input", nullptr);
    if (input == nullptr || IsOwnDevice(input) || !SendsKeys(event, input, anyKeyboard)) return false;
    if (anyKeyboard) return true;
    const int vendor = HexAttribute(input, "id/vendor");
    const int product = HexAttribute(input, "id/product");
    for (const auto& [vendorId, productId] : ids)
        if (vendor == vendorId && product == productId) return true;
    return false;
}

std::vector<std::string> InputNodeFinder::FindKeyNodes(int vendorId, int productId) {
    return Find({{vendorId, productId}}, false);
}

std::vector<std::string> InputNodeFinder::FindKeyNodes(const Ids& ids) {
    return Find(ids, false);
}

std::vector<std::string> InputNodeFinder::FindAllKeyboards() {
    return Find({}, true);
}

std::vector<std::string> InputNodeFinder::Find(const Ids& ids, bool anyKeyboard) {
    std::vector<std::string> nodes;
    udev* context = udev_new();
    if (context == nullptr) return nodes;
    udev_enumerate* enumerate = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(enumerate, "input");
    udev_enumerate_add_match_sysname(enumerate, "event*");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
        udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (device == nullptr) continue;
        const char* node = udev_device_get_devnode(device);
        if (node != nullptr && Matches(device, ids, anyKeyboard)) nodes.emplace_back(node);
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    udev_unref(context);
    return nodes;
}
