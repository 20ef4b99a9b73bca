// molvanectl macro record: the keyboard's keys recorded into a macro through a key filter's
// recording sink, as the window's macro page records them, until a stop key or a time limit.
#pragma once

#include "keys/IKeyboardNode.h"
#include "platform/ServiceOutcome.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MacroEditor;

struct MacroRecordingLimits {
    // Evdev code of the key that ends the recording; it is never recorded (0: none).
    int stopKey = KEY_PAUSE;
    // The recording ends after this long (nothing: only the stop key or an interrupt end it).
    std::optional<std::chrono::milliseconds> duration;
    // Polled a few times a second while recording; true ends it (an interrupt).
    std::function<bool()> interrupted;
};

// Records into the macro selected in `macros`, with its delay type, from `nodes` (each grabbed
// once no key is held on it) and saves the events after those it has. Ignored when no node could
// be filtered; otherwise the outcome of saving the events.
ServiceOutcome RecordMacro(MacroEditor& macros, std::vector<std::unique_ptr<IKeyboardNode>> nodes,
                           const MacroRecordingLimits& limits);
