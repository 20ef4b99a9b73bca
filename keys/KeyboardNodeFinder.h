// Where software remapping gets the keyboard's input nodes: those there are now, and a source that
// tells of those that come and go later. The system's (udev and /dev/input) unless one was put in
// its place, as the tests do with the emulator's plug and unplug.
#pragma once

#include "keys/IKeyboardNodeSource.h"
#include "keys/InputNodeFinder.h"

#include <memory>
#include <string>
#include <vector>

class IKeyboardNodeFinder {
public:
    virtual ~IKeyboardNodeFinder() = default;
    // Starts listening for the nodes of the keyboard models `ids`; null when nothing can tell.
    virtual std::unique_ptr<IKeyboardNodeSource> Listen(const InputNodeFinder::Ids& ids) = 0;
    // Opens the nodes of those models there are now; each node that cannot be opened adds a line
    // (its path and why) to `errors`.
    virtual std::vector<std::unique_ptr<IKeyboardNode>> OpenPresent(const InputNodeFinder::Ids& ids,
                                                                    std::vector<std::string>& errors) = 0;
};

// The finder in use: the system's, or the one given to SetKeyboardNodeFinder (null: the system's again).
IKeyboardNodeFinder& KeyboardNodeFinder();
void SetKeyboardNodeFinder(IKeyboardNodeFinder* finder);
