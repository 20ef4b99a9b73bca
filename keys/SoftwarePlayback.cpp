// The virtual device is opened once and kept: a new uinput device per shortcut or macro
// would appear to the desktop as a new keyboard each time, and its first keys could be lost.
#include "keys/SoftwarePlayback.h"

#include "keys/IMacroSource.h"
#include "keys/KeyCodeTranslation.h"
#include "keys/KeyboardNodeFinder.h"
#include "keys/VHidev.h"
#include "link/KeyCodeTable.h"
#include "link/MediaCodes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

constexpr int kMacroPressType = 2;

// Modifier bits of a key combination and the left-hand modifier usages they stand for.
constexpr struct {
    int bit;
    int usage;
} kModifierUsages[] = {{1, 0xE0}, {2, 0xE1}, {4, 0xE2}, {8, 0xE3}};

// The consumer usages of the further functions 1 to 7: play/pause, stop, previous track, next
// track, volume up, volume down, mute.
constexpr uint16_t kFurtherUsages[] = {0xCD, 0xB7, 0xB6, 0xB5, 0xE9, 0xEA, 0xE2};
constexpr int kFurtherCount = static_cast<int>(std::size(kFurtherUsages));

} // namespace

SoftwarePlayback::SoftwarePlayback(VHidev& device, IMacroSource& macros, PacingClock& clock)
    : m_device(device), m_macros(macros), m_clock(clock) {
    m_filter.SetPanicHandler([this] {
        CancelMacros();
        std::function<void()> onPanic;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            onPanic = m_onPanic;
        }
        if (onPanic) onPanic();
    });
    // A macro typing on after its keyboard was unplugged types into whatever has the focus by then.
    m_filter.SetSourceGoneHandler([this](std::uint64_t source) {
        bool started = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            started = m_playingSource == source ||
                      std::find(m_macroSources.begin(), m_macroSources.end(), source) != m_macroSources.end();
        }
        if (started) CancelMacros();
    });
}

void SoftwarePlayback::SetPanicHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_onPanic = std::move(handler);
}

void SoftwarePlayback::SetArmedListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_onArmed = std::move(listener);
}

SoftwarePlayback::~SoftwarePlayback() {
    DisarmFilter();
    m_device.ReleaseAll();
}

void SoftwarePlayback::SetMacroQueue(std::function<void(int macroId)> queue, std::function<void()> clear) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_queueMacro = std::move(queue);
    m_clearMacros = std::move(clear);
}

void SoftwarePlayback::SetActionQueue(std::function<void(KeyFunction type, int extraId)> queue) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_queueAction = std::move(queue);
}

bool SoftwarePlayback::InitSoftwarePlayback() {
    if (!m_device.Open()) return false;
    m_device.ReleaseAll();
    (void)m_filter.RegisterMonitor(this, &SoftwarePlayback::OnFilteredKey);
    return true;
}

int SoftwarePlayback::ArmSoftwarePlayback(const std::vector<KeyAssignmentRecord>& rows) {
    // A macro of the old assignments (or the old profile) must not go on playing under the new
    // ones; this also releases everything.
    CancelMacros();
    const int taken = InstallMapping(rows);
    std::function<void()> armed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        armed = m_onArmed;
    }
    if (armed) armed();
    return taken;
}

// No armed listener here: a focus change is not the user's sign that remapping should resume.
int SoftwarePlayback::SwitchSoftwarePlayback(const std::vector<KeyAssignmentRecord>& rows) {
    return InstallMapping(rows);
}

int SoftwarePlayback::InstallMapping(const std::vector<KeyAssignmentRecord>& rows) {
    std::vector<uint16_t> table;
    std::unordered_map<int, KeyAction> assignments;
    for (const KeyAssignmentRecord& row : rows) {
        if (table.size() == HidUsbFilter::kMaxKeys) break; // further rows are not registered
        table.push_back(static_cast<uint16_t>(row.m_keyCode));
        assignments[row.m_keyCode] = KeyAction{row.m_macroType, row.m_macroValue, row.m_macroValue2};
    }
    // Swapped together with the filter's table: a press withheld by the old table finds the old
    // mapping, one withheld by the new table the new mapping.
    return m_filter.SetKeyTable(table, [&] {
        std::lock_guard<std::mutex> guard(m_lock);
        m_assignments = std::move(assignments);
    });
}

bool SoftwarePlayback::AttachKeyboard(std::vector<std::unique_ptr<IKeyboardNode>> nodes,
                                      std::unique_ptr<IKeyboardNodeSource> source) {
    // Without the virtual device a withheld key would vanish: the keyboard is left alone then.
    if (!m_device.IsOpen()) return false;
    return m_filter.Start(std::move(nodes), std::move(source));
}

bool SoftwarePlayback::AttachKeyboard(const InputNodeFinder::Ids& ids, std::string& error) {
    if (!m_device.IsOpen()) {
        error = "the virtual input device is not available";
        return false;
    }
    // Listening first: a node that appears while the present ones are opened is not missed (the
    // filter takes a node it already has only once).
    IKeyboardNodeFinder& finder = KeyboardNodeFinder();
    std::unique_ptr<IKeyboardNodeSource> source = finder.Listen(ids);
    std::vector<std::string> errors;
    std::vector<std::unique_ptr<IKeyboardNode>> nodes = finder.OpenPresent(ids, errors);
    if (nodes.empty() && !source) {
        error = errors.empty() ? "the keyboard has no input nodes" : errors.back();
        return false;
    }
    error.clear();
    return AttachKeyboard(std::move(nodes), std::move(source));
}

int SoftwarePlayback::OnFilteredKey(int keyCode, bool pressed) {
    KeyAction action;
    std::function<void(int)> queue;
    std::function<void(KeyFunction, int)> queueAction;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (pressed) {
            auto found = m_assignments.find(keyCode);
            if (found == m_assignments.end()) return 0;
            action = found->second;
            m_pressed[keyCode] = action;
        } else {
            // A release whose press was let go already (a re-arm or cancel released everything)
            // does nothing: the mapping of now may hold another key of someone else's.
            auto found = m_pressed.find(keyCode);
            if (found == m_pressed.end()) return 0;
            action = found->second;
            m_pressed.erase(found);
        }
        queue = m_queueMacro;
        queueAction = m_queueAction;
    }
    switch (action.type) {
    case KeyFunction::KeyCombination:
        if (!m_device.Open()) break;
        if (IsMediaCode(action.value))
            m_device.SetConsumerUsage(pressed ? MediaCodeToConsumerUsage(action.value) : 0);
        else if (action.value >= 0 && action.value < kFirstMediaCode)
            PlayKeyCombination(action.value, action.modifiers, pressed);
        break;
    case KeyFunction::Mouse: {
        int bit = MouseButtonToReportBit(action.value);
        if (bit >= 0 && m_device.Open()) m_device.SetMouseBit(bit, pressed);
        break;
    }
    case KeyFunction::Shortcut:
        if (pressed && m_device.Open()) {
            m_device.PlayShortcut(action.value, m_clock);
            m_device.ReleaseAll();
        }
        break;
    case KeyFunction::Further:
        if (action.value < 1 || action.value > kFurtherCount || !m_device.Open()) break;
        m_device.SetConsumerUsage(pressed ? kFurtherUsages[action.value - 1] : 0);
        break;
    case KeyFunction::Macro:
        if (pressed && queue) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_macroSources.push_back(m_filter.ReportingSource());
            }
            queue(action.value);
        }
        break;
    case KeyFunction::Program:
    case KeyFunction::WebAddress:
    case KeyFunction::Text:
    case KeyFunction::ProfileSwitch:
        if (pressed && queueAction) queueAction(action.type, action.value);
        break;
    default:
        break; // still withheld, produces nothing
    }
    return 0;
}

// Modifiers go down before the key and come up after it, so the target program sees the combination.
void SoftwarePlayback::PlayKeyCombination(int usage, int modifiers, bool pressed) {
    if (pressed)
        for (const auto& modifier : kModifierUsages)
            if (modifiers & modifier.bit) HoldUsage(modifier.usage, true);
    HoldUsage(usage, pressed);
    if (!pressed)
        for (auto it = std::rbegin(kModifierUsages); it != std::rend(kModifierUsages); ++it)
            if (modifiers & it->bit) HoldUsage(it->usage, false);
}

// Two assignments may hold the same key or modifier (Ctrl+C and Ctrl+V): releasing one must not
// lift it from under the other.
void SoftwarePlayback::HoldUsage(int usage, bool pressed) {
    std::lock_guard<std::mutex> guard(m_holdLock);
    int& holders = m_holders[usage];
    if (pressed) {
        if (holders++ == 0) m_device.SetKeyboardUsage(usage, true);
    } else if (holders > 0 && --holders == 0) {
        m_holders.erase(usage);
        m_device.SetKeyboardUsage(usage, false);
    }
}

bool SoftwarePlayback::PlayMacro(int macroId) {
    const PlaybackCancel::Token token = m_cancel.Current();
    std::uint64_t source = 0;
    {
        // The queue hands macros over in the order they were queued.
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_macroSources.empty()) {
            source = m_macroSources.front();
            m_macroSources.pop_front();
        }
    }
    if (!m_device.Open()) return false;
    m_device.ReleaseAll();
    MacroRecord macro;
    if (!m_macros.LoadMacro(macroId, macro)) return false;
    std::vector<MacroStep> steps;
    for (const MacroEventRecord& event : m_macros.LoadMacroEvents(macroId)) {
        MacroStep step{VirtualKeyToUsage(event.m_value), event.m_type == kMacroPressType, event.m_delayTime};
        // The keyboard page has no Sleep or Print: the consumer page has, and the kernel reads them as the
        // same keys.
        if (step.code == 0)
            step.consumerUsage =
                static_cast<uint16_t>(EvdevToConsumerUsage(VirtualKeyToEvdev(event.m_value)));
        steps.push_back(step);
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_playingSource = source;
    }
    const bool played = m_device.PlayMacro(steps, macro.m_playTimes, m_clock, &m_cancel, token);
    std::lock_guard<std::mutex> guard(m_lock);
    m_playingSource = 0;
    return played;
}

void SoftwarePlayback::CancelMacros() {
    std::function<void()> clear;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        clear = m_clearMacros;
    }
    // The queue first: a macro queued before the cancel must not start after it.
    if (clear) clear();
    m_cancel.CancelAll();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pressed.clear();
        m_macroSources.clear();
        m_playingSource = 0;
    }
    {
        std::lock_guard<std::mutex> guard(m_holdLock);
        m_holders.clear();
    }
    m_device.ReleaseAll();
}

bool SoftwarePlayback::TypeText(const std::string& utf8, IClipboard& clipboard) {
    if (!m_device.Open()) return false;
    return m_device.TypeText(utf8, clipboard, m_clock);
}

bool SoftwarePlayback::TypeByLayout(const std::string& utf8, IClipboard* clipboard) {
    if (!m_device.Open()) return false;
    std::lock_guard<std::mutex> guard(m_typerLock);
    if (!m_typer) {
        m_typer.emplace();
        if (!m_typer->Load())
            std::fputs("Molvane: no keyboard layout could be loaded to type texts\n", stderr);
    }
    (void)m_typer->Type(utf8, m_device, m_clock, clipboard);
    return true;
}

void SoftwarePlayback::DisarmFilter() {
    CancelMacros();
    m_filter.Stop();
    (void)m_filter.SetKeyTable({});
}
