// Process-wide emulated keyboard for --simulate.
#include "sim/SimulatedKeyboard.h"

#include <memory>
#include <mutex>

#include "link/DeviceLink.h"
#include "sim/EmulatorEventSource.h"
#include "sim/KeyboardEmulator.h"

namespace {

// g_mutex guards both pointers. The event source is built on the emulator, so it is created after
// the emulator and destroyed before it.
std::mutex g_mutex;
std::unique_ptr<KeyboardEmulator> g_emulator;
std::unique_ptr<EmulatorEventSource> g_events;

} // namespace

bool StartSimulatedKeyboard(ConnectionModeCode mode) {
    std::lock_guard lock(g_mutex);
    if (!g_emulator) {
        g_emulator = std::make_unique<KeyboardEmulator>();
        g_events = std::make_unique<EmulatorEventSource>(*g_emulator);
        // The backend is installed only on the first start; later starts just plug the same
        // emulator in again.
        DeviceLink::Instance().SetBackend(g_emulator->CreateBackend());
    }
    return g_emulator->Plug(mode);
}

void StopSimulatedKeyboard() {
    std::lock_guard lock(g_mutex);
    if (!g_emulator) return;
    // The link gives up its backend first, so nothing keeps listing the emulator while it is torn
    // down.
    DeviceLink::Instance().SetBackend(nullptr);
    g_events.reset();
    g_emulator.reset();
}

KeyboardEmulator* SimulatedKeyboard() {
    std::lock_guard lock(g_mutex);
    return g_emulator.get();
}

DeviceEventSource* SimulatedDeviceEvents() {
    std::lock_guard lock(g_mutex);
    return g_events.get();
}
