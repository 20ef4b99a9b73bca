// The window process's software key filter: the playback the controller arms on every profile
// or assignment change, filtering the catalogue's keyboards as udev reports them.
#pragma once

#include "keys/FocusProfileSwitcher.h"
#include "keys/IMacroSource.h"
#include "keys/SoftwarePlayback.h"
#include "platform/ServiceOutcome.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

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
    // Filters the keyboard's input nodes from now on, and those that appear later; Failed, with the
    // reason, when there is nothing to filter and no way to learn of arrivals.
    ServiceOutcome AttachKeyboard();
    // Where the desktop can say which program has the focus, the mapping follows it from now on
    // (see FocusProfileSwitcher); false with `whyNot` otherwise, and nothing else changes.
    bool FollowFocus(std::string& whyNot);
    // Quit: stops every macro, releases every key and gives the keyboard back. Call before the
    // controller's worker stops.
    void Stop();
    // After the panic combination (both Shift keys and Esc held) the keyboard stays given back until
    // the assignments are armed again (a profile switch or a change of assignments); `listener` hears
    // true then, and false once remapping resumes. Called on the filter's or the arming thread.
    void SetPauseListener(std::function<void(bool paused)> listener);
    bool Paused() const { return m_paused.load(); }

    SoftwarePlayback& Playback() { return m_playback; }
    // The window's clipboard, for the characters of a typed text the keyboard layout lacks (null:
    // they are skipped). Set it before Init.
    void SetClipboard(IClipboard* clipboard) { m_clipboard = clipboard; }

private:
    bool AttachLocked(std::string& error);
    void Resume();
    void TellPaused(bool paused);

    KeyboardController& m_controller;
    DatabaseMacroSource m_macros;
    SoftwarePlayback m_playback;
    FocusProfileSwitcher m_focus;
    IClipboard* m_clipboard = nullptr;
    std::mutex m_attachLock; // one attach or stop at a time: the UI and the worker both arm
    bool m_attached = false; // AttachKeyboard succeeded and Stop has not come since
    std::atomic<bool> m_paused{false};
    std::mutex m_listenerLock;
    std::function<void(bool)> m_pauseListener;
};
