// Finds keyboard input nodes through udev: those of one keyboard model, or every keyboard.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct udev_device;

class InputNodeFinder {
public:
    // Vendor and product ids of the models whose nodes are wanted.
    using Ids = std::vector<std::pair<int, int>>;

    // /dev/input/event* nodes that send keys and belong to the device with these ids.
    static std::vector<std::string> FindKeyNodes(int vendorId, int productId);
    static std::vector<std::string> FindKeyNodes(const Ids& ids);
    // /dev/input/event* nodes of every keyboard except this program's own devices.
    static std::vector<std::string> FindAllKeyboards();
    // True when `event` (an event* device of the input subsystem) sends keys and belongs to one of
    // `ids`, or with `anyKeyboard` is a keyboard; this program's own devices never match. Without
    // a udev daemon the node carries no classification, so its key capabilities decide.
    static bool Matches(udev_device* event, const Ids& ids, bool anyKeyboard);

private:
    static std::vector<std::string> Find(const Ids& ids, bool anyKeyboard);
};
