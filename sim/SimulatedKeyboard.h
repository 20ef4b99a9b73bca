// The emulated keyboard the program connects when it is tried without hardware (--simulate).
#pragma once

#include "device/DeviceCatalogue.h"

class KeyboardEmulator;
class DeviceEventSource;

// Puts a process-wide emulator behind DeviceLink::Instance() and plugs it in connection mode `mode`. The
// link's catalogue must still be filled by the catalogue loader. False for an unknown mode. Calling it again
// re-plugs the same emulator in the new mode.
bool StartSimulatedKeyboard(ConnectionModeCode mode);
// Takes the emulator away again: the link goes back to the real HID devices, and the next start plugs in a
// keyboard fresh from the factory. For tests, each of which starts without a keyboard.
void StopSimulatedKeyboard();
// The process-wide emulator, or null before StartSimulatedKeyboard.
KeyboardEmulator* SimulatedKeyboard();
// Its plug/unplug events, for the UI loop to watch in place of the udev monitor; null before start.
DeviceEventSource* SimulatedDeviceEvents();
