// molvanectl's macro commands: "macros" and "macro ...", recording included.
#include "ctl/Ctl.h"

#include "ctl/CtlKeyTargets.h"
#include "ctl/MacroRecording.h"
#include "keys/EvdevNode.h"
#include "keys/InputNodeFinder.h"
#include "keys/KeyCodeTranslation.h"
#include "keys/MacroEditor.h"
#include "keys/NameRules.h"
#include "platform/Folders.h"
#include "platform/SingleInstance.h"
#include "platform/TextIds.h"

#include <algorithm>
#include <csignal>
#include <pthread.h>

namespace molvanectl {
namespace {

// Any type other than DELAY_NONE or DELAY_FIXED reads as "recorded pauses", so an unexpected
// stored value still prints a phrase.
const char* DelayName(int type) {
    return type == DELAY_NONE ? "no pauses" : type == DELAY_FIXED ? "fixed pause" : "recorded pauses";
}

// The name of a macro event's type, as "macro add" takes it.
const char* EventTypeName(int type) {
    // Any event type other than pressed or released prints "other"; "macro add" cannot create such
    // events, but a recorded or imported macro might hold them.
    return type == MacroEditor::kEventPressed ? "down" : type == MacroEditor::kEventReleased ? "up" : "other";
}

// Prints the macro that CmdMacro has just selected, so the selected index is valid here; both the
// JSON and the text form read the editor's fields and events rather than the stored record.
int CmdMacroShow(Ctl& ctl) {
    MacroEditor& macros = ctl.controller.Macros();
    const MacroListItem& item = macros.Items()[macros.SelectedIndex()];
    if (ctl.json) {
        // Play times and the delay time are kept as text fields, so they are parsed here; a field
        // that does not parse shows as 1 time and 0 ms.
        ctl.out << "{\"id\": " << item.m_id << ", \"name\": " << Json(item.m_shownName)
                << ", \"times\": " << ParseNumber(macros.PlayTimesField()).value_or(1)
                << ", \"delay\": " << macros.DelayType()
                << ", \"delayMs\": " << ParseNumber(macros.DelayTimeField()).value_or(0) << ", \"events\": ";
        PrintJsonArray(ctl.out, macros.Events(), [&](const MacroEventRecord& event) {
            ctl.out << "\"type\": " << Json(EventTypeName(event.m_type))
                    << ", \"key\": " << Json(event.m_description) << ", \"value\": " << event.m_value
                    << ", \"delayMs\": " << event.m_delayTime;
        });
        ctl.out << "}\n";
        return CTL_OK;
    }
    ctl.out << "macro " << item.m_id << ": " << Field(item.m_shownName) << "\nplay times "
            << macros.PlayTimesField() << ", " << DelayName(macros.DelayType());
    // The pause length only means something for a fixed pause, so the other delay types print no
    // milliseconds.
    if (macros.DelayType() == DELAY_FIXED) ctl.out << " of " << macros.DelayTimeField() << " ms";
    ctl.out << "\n";
    for (const MacroEventRecord& event : macros.Events()) {
        std::string type = EventTypeName(event.m_type);
        // Pads the type to at least four characters so that columns line up: "up" becomes "up  "
        // and matches "down", while "other" is left as it is.
        type.resize(std::max<size_t>(type.size(), 4), ' ');
        ctl.out << "  " << type << " " << Field(event.m_description) << " (" << event.m_value << ") then "
                << event.m_delayTime << " ms\n";
    }
    return CTL_OK;
}

// A whole decimal number from `low` to `high`, or nothing.
std::optional<int> NumberIn(const std::string& text, int low, int high) {
    // Signs, spaces and other non-digits are refused. The nine-digit cap keeps std::stoi below
    // 1,000,000,000, so it cannot go past the int range and throw. Leading zeros pass: "007" gives
    // 7.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int value = std::stoi(text);
    return value >= low && value <= high ? std::optional(value) : std::nullopt;
}

// Settings start at args[2], after "set" and the macro. Each one is written into the editor's
// fields as soon as it parses. Saving happens only once, after every setting has parsed; a bad
// setting returns a usage error before the save.
int CmdMacroSet(Ctl& ctl, const Args& args) {
    MacroEditor& macros = ctl.controller.Macros();
    const std::string range =
        "takes " + std::to_string(1) + " to " + std::to_string(MacroEditor::kMaxPlayTimes);
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& setting = args[i];
        const size_t equals = setting.find('=');
        const std::string name = setting.substr(0, equals);
        // A word without '=' gets an empty value and fails both named branches, so a bare "times"
        // is reported as an unknown setting.
        const std::string value = equals == std::string::npos ? std::string() : setting.substr(equals + 1);
        if (name == "times" && equals != std::string::npos) {
            if (!NumberIn(value, 1, MacroEditor::kMaxPlayTimes))
                return Usage(ctl, "macro",
                             setting + ": play times go from 1 to " +
                                 std::to_string(MacroEditor::kMaxPlayTimes));
            macros.SetPlayTimesField(value);
        } else if (name == "delay" && equals != std::string::npos) {
            const std::string ms = "3:MS with MS from 0 to " + std::to_string(MacroEditor::kMaxPauseMs);
            if (value == "1" || value == "2" || value == "3") {
                // The digit becomes the delay type directly: "2" gives 2. A bare "3" selects the
                // fixed pause but leaves the delay time field unchanged.
                macros.SetDelayType(value[0] - '0');
            } else if (value.starts_with("3:")) {
                // "3:250" checks "250" against 0 to kMaxPauseMs, then sets both the fixed type and
                // the time field to "250".
                if (!NumberIn(value.substr(2), 0, MacroEditor::kMaxPauseMs))
                    return Usage(ctl, "macro", setting + ": the pause takes " + ms);
                macros.SetDelayType(DELAY_FIXED);
                macros.SetDelayTimeField(value.substr(2));
            } else {
                return Usage(ctl, "macro", setting + ": delay takes 1 (recorded pauses), 2 (none) or " + ms);
            }
        } else {
            return Usage(ctl, "macro",
                         "unknown setting \"" + setting + "\"" + DidYouMean(name, {"times", "delay"}));
        }
    }
    // Report turns the save's outcome into the CtlExit code and prints any message under "macro
    // set".
    return Report(ctl, macros.SaveMacroSettings(), "macro set");
}

// The macro event of a key going down or up, as the recorder builds it from the keyboard; nothing
// for a key no macro can play.
std::optional<MacroEventRecord> KeyEvent(Ctl& ctl, const std::string& keyName, bool released) {
    // The path runs from the key name through the layout to a HID usage, then to an evdev code,
    // then to a virtual key. A name the layout does not know, or a code with no virtual key, ends
    // at 0 or below and is refused. The description is the virtual key's own name, not the name
    // that was typed.
    const std::optional<int> usage = ParseKeyCode(keyName, ctl.controller.LayoutKeys());
    const int virtualKey = usage ? EvdevToVirtualKey(HidUsageToEvdev(*usage)) : 0;
    if (virtualKey <= 0) return std::nullopt;
    MacroEventRecord event;
    event.m_type = released ? MacroEditor::kEventReleased : MacroEditor::kEventPressed;
    event.m_value = virtualKey;
    event.m_description = VirtualKeyName(virtualKey);
    return event;
}

// "macro add M EVENT...": down:KEY, up:KEY and wait:MS (the pause after the event before it).
int CmdMacroAdd(Ctl& ctl, const Args& args) {
    MacroEditor& macros = ctl.controller.Macros();
    std::vector<MacroEventRecord> events;
    // AppendEvents receives this separately, so waits given before the first down or up extend the
    // pause of the macro's existing last event.
    int leadingPause = 0; // waits before the first new event lengthen the macro's last pause
    const bool hadEvents = !macros.Events().empty();
    const int lastPause = hadEvents ? macros.Events().back().m_delayTime : 0;
    // Events start at args[2], after "add" and the macro, and are checked in order; the first bad
    // word stops the command before anything is appended.
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& word = args[i];
        const size_t colon = word.find(':');
        const std::string kind = word.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : word.substr(colon + 1);
        if ((kind == "down" || kind == "up") && !value.empty()) {
            const std::optional<MacroEventRecord> event = KeyEvent(ctl, value, kind == "up");
            if (!event)
                return Usage(ctl, "macro",
                             word + ": unknown key \"" + value + "\"" +
                                 DidYouMean(value, AllKeyNames(ctl.controller.LayoutKeys())) +
                                 "; molvanectl keys --all lists the key names");
            events.push_back(*event);
        } else if (kind == "wait" && colon != std::string::npos) {
            const std::string range =
                "the pause after an event takes 0 to " + std::to_string(MacroEditor::kMaxPauseMs) + " ms";
            const std::optional<int> ms = NumberIn(value, 0, MacroEditor::kMaxPauseMs);
            if (!ms) return Usage(ctl, "macro", word + ": " + range);
            // A leading wait needs an existing last event to extend, so a macro without events
            // refuses it.
            if (events.empty() && !hadEvents)
                return Usage(ctl, "macro",
                             word + ": a pause follows an event; give down:KEY or up:KEY first");
            // Several waits add up on the same event: "down:A wait:100 wait:50" gives A a 150 ms
            // pause.
            int& pause = events.empty() ? leadingPause : events.back().m_delayTime;
            // The cap holds for each event's total pause. For a leading wait the existing last
            // pause counts too: with a last pause of 200 ms, "wait:300" checks 500 against
            // kMaxPauseMs.
            const int before = events.empty() ? lastPause + leadingPause : pause;
            if (before + *ms > MacroEditor::kMaxPauseMs)
                return Usage(ctl, "macro", word + ": " + range + " in all");
            pause += *ms;
        } else {
            return Usage(ctl, "macro",
                         "unknown event \"" + word + "\": events are down:KEY, up:KEY and wait:MS" +
                             DidYouMean(kind, {"down", "up", "wait"}));
        }
    }
    const int code = Report(ctl, macros.AppendEvents(leadingPause, events), "macro add");
    // On success, prints the macro's new total event count, not just the number added.
    if (code == CTL_OK) ctl.out << macros.Events().size() << " events\n";
    return code;
}

// "macro record M [--for SECONDS] [--stop KEY]": every keyboard's keys, as the window records them.
int CmdMacroRecord(Ctl& ctl, const Args& args) {
    MacroRecordingLimits limits;
    std::string stopName = "Pause";
    for (size_t i = 2; i < args.size(); ++i) {
        // An option at the end of the words has no value; it falls to the error branch, so a
        // trailing "--for" is reported as an unexpected word.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--for" && hasValue) {
            const std::optional<int> seconds = NumberIn(args[++i], 1, 3600);
            if (!seconds) return Usage(ctl, "macro", "--for " + args[i] + ": takes 1 to 3600 seconds");
            limits.duration = std::chrono::seconds(*seconds);
        } else if (args[i] == "--stop" && hasValue) {
            stopName = args[++i];
            const std::optional<int> usage = ParseKeyCode(stopName, ctl.controller.LayoutKeys());
            // The stop key is kept as an evdev code, unlike macro events, which hold virtual keys.
            // A name that does not parse gives 0 and is refused.
            limits.stopKey = usage ? HidUsageToEvdev(*usage) : 0;
            if (limits.stopKey <= 0)
                return Usage(ctl, "macro",
                             "--stop " + stopName + ": unknown key" +
                                 DidYouMean(stopName, AllKeyNames(ctl.controller.LayoutKeys())));
        } else {
            return Usage(ctl, "macro", "record takes --for SECONDS and --stop KEY, not \"" + args[i] + "\"");
        }
    }
    // The window grabs the keyboards itself; two grabs of one node cannot both hold.
    if (SingleInstance::IsHeldElsewhere())
        return Fail(ctl, CTL_REFUSED, "macro record", "the " + GetProductName() + " window is running",
                    "record in its macro page, or close it first");
    std::vector<std::unique_ptr<IKeyboardNode>> nodes;
    std::string problems;
    // Opens every keyboard node it finds and collects each failure as "path: error", joined by ";
    // ", so one unreadable node does not stop recording from the others.
    for (const std::string& path : InputNodeFinder::FindAllKeyboards()) {
        std::string error;
        if (std::unique_ptr<EvdevNode> node = EvdevNode::Open(path, error, false))
            nodes.push_back(std::move(node));
        else
            problems += (problems.empty() ? "" : "; ") + path + ": " + error;
    }
    // Finding no keyboard at all and finding keyboards that cannot be opened get different
    // messages; only the second lists the errors and points to "molvanectl doctor".
    if (nodes.empty() && problems.empty()) return NoKeyboard(ctl, "macro record");
    if (nodes.empty())
        return Fail(ctl, CTL_REFUSED, "macro record", "no keyboard can be read",
                    problems + " (molvanectl doctor says how to fix it)");
    // An interrupt ends the recording, which is kept, instead of the process: the filter's thread,
    // started below, inherits the blocked set.
    sigset_t stopSignals, previous;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The previous mask is saved so that it can be restored once recording returns.
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    // A zero time-out makes sigtimedwait a poll. It returns the signal number, which is above
    // zero, and consumes the signal when one is pending; otherwise it returns -1, and recording
    // goes on. stopSignals is captured by reference, which works because limits is used only
    // inside this function.
    limits.interrupted = [&stopSignals] {
        const timespec now{0, 0};
        return sigtimedwait(&stopSignals, nullptr, &now) > 0;
    };
    MacroEditor& macros = ctl.controller.Macros();
    // Progress goes to the error stream, so the output stream carries only the final event count.
    // The flush makes the message appear before RecordMacro blocks.
    ctl.err << "molvanectl: macro record: recording into macro " << macros.SelectedMacroId() << " ("
            << DelayName(macros.DelayType()) << "); ";
    if (limits.duration)
        ctl.err << "it ends after " << limits.duration->count() / 1000 << " s or at " << stopName << "\n";
    else
        ctl.err << "press " << stopName << " to end it\n";
    ctl.err << std::flush;
    const ServiceOutcome outcome = RecordMacro(macros, std::move(nodes), limits);
    // Restores the caller's signal mask whatever the recording's outcome.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    const int code = Report(ctl, outcome, "macro record");
    if (code == CTL_OK) ctl.out << macros.Events().size() << " events\n";
    return code;
}

} // namespace

// Here args hold only the words after "macros".
int CmdMacros(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "macros", "takes no arguments");
    struct Row {
        MacroListItem item;
        MacroRecord macro;
        size_t events = 0;
    };
    std::vector<Row> rows;
    for (const MacroListItem& item : ctl.controller.Macros().Items()) {
        Row row{item, {}, 0};
        std::vector<MacroEventRecord> events;
        // Items whose stored macro cannot be read are left out of both listings.
        if (!ctl.controller.Macros().StoredMacro(item.m_id, row.macro, events)) continue;
        row.events = events.size();
        rows.push_back(row);
    }
    if (ctl.json) {
        PrintJsonArray(ctl.out, rows, [&](const Row& row) {
            ctl.out << "\"id\": " << row.item.m_id << ", \"name\": " << Json(row.item.m_shownName)
                    << ", \"times\": " << row.macro.m_playTimes << ", \"delay\": " << row.macro.m_delayType
                    << ", \"delayMs\": " << row.macro.m_delayTime << ", \"events\": " << row.events;
        });
        return CTL_OK;
    }
    for (const Row& row : rows) {
        ctl.out << row.item.m_id << "\t" << Field(row.item.m_shownName) << "\ttimes=" << row.macro.m_playTimes
                << " delay=" << row.macro.m_delayType;
        // As in "macro set", a fixed pause is printed as delay=TYPE:MS; other types show only the
        // type.
        if (row.macro.m_delayType == DELAY_FIXED) ctl.out << ":" << row.macro.m_delayTime;
        ctl.out << "\t" << row.events << " events\n";
    }
    return CTL_OK;
}

int CmdMacro(Ctl& ctl, const Args& args) {
    MacroEditor& macros = ctl.controller.Macros();
    // args[0] is the subcommand, and args[1], when present, names the macro or the new name.
    const std::string sub = args.empty() ? std::string() : args[0];
    const size_t n = args.size();
    if (sub == "new" && n <= 2) {
        // An empty or forbidden name is refused before NewMacro runs, so no unnamed macro is left
        // behind. A valid name is applied by renaming the new macro once it has been created.
        if (n == 2 && (args[1].empty() || ContainsForbiddenWord(args[1])))
            return Report(
                ctl,
                ServiceOutcome::Refused(TXT_RENAME, args[1].empty() ? TXT_NAME_INVALID : TXT_NAME_FORBIDDEN),
                "macro new");
        int code = Report(ctl, macros.NewMacro(), "macro new");
        if (code == CTL_OK && n == 2) code = Report(ctl, macros.EndMacroRename(args[1]), "macro new");
        if (code == CTL_OK) ctl.out << macros.SelectedMacroId() << "\n";
        return code;
    }
    if (sub == "import" && n == 2) {
        const int code = ImportFile(ctl, "macro import", args[1],
                                    [&](const std::string& file) { return macros.ImportMacro(file); });
        // The id printed is the last item in the list, where the imported macro is read from.
        if (code == CTL_OK) ctl.out << macros.Items().back().m_id << "\n";
        return code;
    }
    // Word counts per subcommand: show, delete and copy take only the macro; rename and export
    // take the macro and one more word; set and add need at least one setting or event after it;
    // record takes the macro and any options.
    const bool known = ((sub == "show" || sub == "delete" || sub == "copy") && n == 2) ||
                       ((sub == "rename" || sub == "export") && n == 3) ||
                       ((sub == "set" || sub == "add") && n >= 3) || (sub == "record" && n >= 2);
    if (!known) {
        static const std::vector<std::string> subs = {"new", "show",   "delete", "copy", "rename",
                                                      "set", "export", "import", "add",  "record"};
        // A word that is not a subcommand gets a suggestion; a known subcommand with the wrong
        // number of words gets a count message instead.
        if (!sub.empty() && std::find(subs.begin(), subs.end(), sub) == subs.end())
            return Usage(ctl, "macro", "unknown subcommand \"" + sub + "\"" + DidYouMean(sub, subs));
        return Usage(ctl, "macro",
                     sub.empty() ? "missing subcommand" : "wrong number of arguments for " + sub);
    }
    const int index = ItemIndex(ctl, macros.Items(), args[1], "macro " + sub, "macro");
    // ItemIndex receives ctl and the command's name for its message; a negative index ends the
    // command with CTL_USAGE.
    if (index < 0) return CTL_USAGE;
    // Every branch below acts on the selected macro, so this selection must come before the
    // dispatch.
    macros.SelectIndex(index);
    if (sub == "show") return CmdMacroShow(ctl);
    if (sub == "delete") return Report(ctl, macros.DeleteSelectedMacro(), "macro delete");
    if (sub == "copy") {
        const int code = Report(ctl, macros.CopyMacro(), "macro copy");
        if (code == CTL_OK) ctl.out << macros.Items().back().m_id << "\n";
        return code;
    }
    if (sub == "rename") return Report(ctl, macros.EndMacroRename(args[2]), "macro rename");
    if (sub == "add") return CmdMacroAdd(ctl, args);
    if (sub == "record") return CmdMacroRecord(ctl, args);
    if (sub == "export")
        return ExportFile(ctl, "macro export", args[2],
                          [&](const std::string& file) { return macros.ExportSelectedMacro(file); });
    // Only "set" can reach this point, since the known-subcommand check admits no other remaining
    // case.
    return CmdMacroSet(ctl, args);
}

} // namespace molvanectl
