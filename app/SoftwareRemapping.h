// The window process's software key filter: the playback the controller arms on every profile
// or assignment change, filtering the catalogue's keyboards as udev reports them.
#pragma once

#include "keys/IMacroSource.h"
#include "keys/SoftwarePlayback.h"

class IClipboard;
class KeyboardController;

class SoftwareRemapping {
public:
    explicit SoftwareRemapping(KeyboardController& controller);
    // Lets go of the keyboard and detaches from the controller, whose worker must be stopped.
    ~SoftwareRemapping();
    SoftwareRemapping(const SoftwareRemapping&) = delete;
    SoftwareRemapping& operator=(const SoftwareRemapping&) = delete;

    // Hands the playback to the controller (so the next LoadPages arms it) and opens the virtual
    // device; false without it (the user is told once how to install the rules).
    bool Init();
    // Filters the keyboard's input nodes from now on, and those that appear later; false with
    // `error` set when there is nothing to filter and no way to learn of arrivals.
    bool AttachKeyboard(std::string& error);
    // Quit: stops every macro, releases every key and gives the keyboard back. Call before the
    // controller's worker stops.
    void Stop();

    SoftwarePlayback& Playback() { return m_playback; }
    // The window's clipboard, for the characters of a typed text the keyboard layout lacks (null:
    // they are skipped). Set it before Init.
    void SetClipboard(IClipboard* clipboard) { m_clipboard = clipboard; }

private:
    KeyboardController& m_controller;
    DatabaseMacroSource m_macros;
    SoftwarePlayback m_playback;
    IClipboard* m_clipboard = nullptr;
};
