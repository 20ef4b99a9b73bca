// Tells the key filter when input nodes of its keyboard appear (a replug, a receiver pairing
// again, a Bluetooth keyboard waking up) and when they go away.
#pragma once

#include "keys/IKeyboardNode.h"

#include <memory>
#include <string>
#include <vector>

class IKeyboardNodeSource {
public:
    struct Changes {
        std::vector<std::unique_ptr<IKeyboardNode>> added; // opened, with their clones
        std::vector<std::string> removed;                  // node names (device paths)
    };

    virtual ~IKeyboardNodeSource() = default;
    // Readable when changes wait; -1 when the source cannot tell any.
    virtual int Fd() const = 0;
    // Every change waiting now; never blocks.
    virtual Changes ReadChanges() = 0;
};
