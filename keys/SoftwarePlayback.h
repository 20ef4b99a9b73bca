// Executes key assignments on the PC: the key filter withholds the assigned keys and their
// presses become keys, mouse buttons, media keys, shortcuts or queued macros on the virtual device;
// the functions the program itself carries out (programs, addresses, texts, profile switches) are
// handed on.
#pragma once

#include "keys/HidUsbFilter.h"
#include "keys/InputNodeFinder.h"
#include "keys/LayoutTyper.h"
#include "keys/PlaybackCancel.h"
#include "store/ProfileRecords.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class IClipboard;
class IMacroSource;
class PacingClock;
class VHidev;

class SoftwarePlayback {
public:
    SoftwarePlayback(VHidev& device, IMacroSource& macros, PacingClock& clock);
    ~SoftwarePlayback();
    SoftwarePlayback(const SoftwarePlayback&) = delete;
    SoftwarePlayback& operator=(const SoftwarePlayback&) = delete;

    // Receives the macro ids that withheld keys ask for (the worker's playback queue); `clear`
    // empties that queue when playback is cancelled.
    void SetMacroQueue(std::function<void(int macroId)> queue, std::function<void()> clear = nullptr);
    // Receives the presses of keys of types 8 to 11 (type, extra record id). Called on the
    // filter's event thread: it must only queue, since carrying them out may re-arm the filter.
    void SetActionQueue(std::function<void(KeyFunction type, int extraId)> queue);

    // Opens the virtual device, releases everything and registers OnFilteredKey with the filter.
    // False without the device: the program then runs without software remapping (the device
    // has told the user once how to install the rules).
    bool InitSoftwarePlayback();
    // Withholds the keys of `rows` (the first 256) and makes them the assignment map; releases
    // everything first. The table is replaced as a whole, with no moment of an empty table.
    int ArmSoftwarePlayback(const std::vector<KeyAssignmentRecord>& rows);
    // Makes `rows` the mapping of the presses that follow and leaves the rest alone: a key held now
    // keeps what its press did until its release, and a playing macro plays on (the focus moved,
    // not the assignments).
    int SwitchSoftwarePlayback(const std::vector<KeyAssignmentRecord>& rows);
    // Starts filtering `nodes` (the configured keyboard's input nodes), replacing earlier ones, and
    // with a `source` the nodes that come later. Refused (false) while the virtual device is not
    // open: withheld keys would produce nothing.
    bool AttachKeyboard(std::vector<std::unique_ptr<IKeyboardNode>> nodes,
                        std::unique_ptr<IKeyboardNodeSource> source = nullptr);
    // Finds the input nodes of the keyboard models with these ids (the catalogue's) and filters
    // them, following udev as they come and go (a keyboard plugged in later is taken then). False
    // when none could be opened and udev cannot say when one comes; `error` then says why.
    bool AttachKeyboard(const InputNodeFinder::Ids& ids, std::string& error);
    // Event-thread callback: produces the function assigned to `keyCode`. Always 0.
    int OnFilteredKey(int keyCode, bool pressed);
    // Worker thread: plays macro `macroId` with its stored pauses `play_times` times, unless
    // CancelMacros comes first or the keyboard whose key queued it goes away. False when it was
    // cancelled or could not play.
    bool PlayMacro(int macroId);
    // Any thread: ends the macro playing now at once, drops the queued ones and releases every key
    // the virtual device holds. Re-arming and disarming do it too.
    void CancelMacros();
    // Types `utf8` through the clipboard and Ctrl+V.
    bool TypeText(const std::string& utf8, IClipboard& clipboard);
    // Types `utf8` key by key by the active keyboard layout (loaded on first use); what the layout
    // cannot type is pasted through `clipboard`, or skipped without one. False without the device.
    bool TypeByLayout(const std::string& utf8, IClipboard* clipboard);
    // Stops the filter (releasing what it holds and giving back the keyboard) and empties the table.
    void DisarmFilter();
    // Called on the filter's thread after the panic combination (both Shift keys and Esc held) has
    // given the keyboard back and every macro was stopped; the front end ends remapping there.
    void SetPanicHandler(std::function<void()> handler);
    // Called at the end of every ArmSoftwarePlayback, on the thread that armed (never the filter's).
    void SetArmedListener(std::function<void()> listener);

    HidUsbFilter& Filter() { return m_filter; }

private:
    // The table and the mapping of `rows`, replaced as a whole.
    int InstallMapping(const std::vector<KeyAssignmentRecord>& rows);
    void PlayKeyCombination(int usage, int modifiers, bool pressed);
    void HoldUsage(int usage, bool pressed);
    struct KeyAction {
        KeyFunction type = KeyFunction::Default;
        int value = 0;
        int modifiers = 0; // key combination: Ctrl 1, Shift 2, Alt 4, Win 8
    };

    VHidev& m_device;
    IMacroSource& m_macros;
    PacingClock& m_clock;
    HidUsbFilter m_filter;
    PlaybackCancel m_cancel;
    std::mutex m_typerLock;
    std::optional<LayoutTyper> m_typer;

    // Rebuilt on the UI thread while the event thread reads it.
    std::mutex m_lock;
    std::unordered_map<int, KeyAction> m_assignments;
    // What each held key's press did: its release does the same, whatever the mapping is by then.
    std::unordered_map<int, KeyAction> m_pressed;
    std::function<void(int)> m_queueMacro;
    std::function<void()> m_clearMacros;
    std::function<void()> m_onPanic;
    std::function<void()> m_onArmed;
    std::function<void(KeyFunction, int)> m_queueAction;
    // How many held assignments hold each output usage: it goes up with the first and down with the last.
    std::mutex m_holdLock;
    std::unordered_map<int, int> m_holders;
    // The filter's node number of the key behind each queued macro, in queue order, and of the one
    // playing (0: none or unknown); under m_lock. Unplugging that keyboard stops its macro.
    std::deque<std::uint64_t> m_macroSources;
    std::uint64_t m_playingSource = 0;
};
