// What every molvanectl command shares: the run's streams and options, the one failure format, the
// escaping of listings, the keyboard connection and file checks; and the commands of each group.
// Internal to molvanectl: RunMolvaneCtl in ctl/MolvaneCtl.h is the way in.
#pragma once

#include "ctl/CtlExit.h"
#include "ctl/CtlKeyNames.h"
#include "ctl/ICtlController.h"

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace molvanectl {

// How long a command waits for the worker to finish a keyboard job.
inline constexpr std::chrono::seconds kJobTimeout{120};

struct Ctl {
    std::ostream& out;
    std::ostream& err;
    ICtlController& controller;
    bool workerStarted = false;
    bool json = false;  // listings as JSON
    bool quiet = false; // no reminders
    bool force = false; // a run: target need not be an executable file
};

using Args = std::vector<std::string>;

// The one failure format: "molvanectl: COMMAND: WHAT: WHY"; returns `code`.
int Fail(Ctl& ctl, int code, const std::string& command, const std::string& what,
         const std::string& why = {});
// "molvanectl: COMMAND: PROBLEM" and the command's usage line; returns CTL_USAGE.
int Usage(Ctl& ctl, const char* command, const std::string& problem);

// A text field of the tab-separated output: tabs, line breaks and backslashes escaped, so every
// record stays one line of the same number of fields.
std::string Field(const std::string& text);
// `text` as a JSON string, quotes included.
std::string Json(const std::string& text);

// Prints `items` as a JSON array, one object per line, each written by `write` as "key": value pairs.
template <class Item, class Write>
void PrintJsonArray(std::ostream& out, const std::vector<Item>& items, Write write) {
    out << "[";
    for (size_t i = 0; i < items.size(); ++i) {
        out << (i == 0 ? "\n  {" : ",\n  {");
        write(items[i]);
        out << "}";
    }
    out << (items.empty() ? "]\n" : "\n]\n");
}

// Prints what a service said about `what` and gives the exit code.
int Report(Ctl& ctl, const ServiceOutcome& outcome, const std::string& what);

// Starts the worker with the first scan; true when a usable keyboard was found.
bool ConnectKeyboard(Ctl& ctl);
int NoKeyboard(Ctl& ctl, const std::string& what);
// Runs a job as the window would and waits for it.
int RunDeviceJob(Ctl& ctl, int code, const std::string& what);

// A positive id, or nothing.
std::optional<int> ParseId(const std::string& text);

// The list index of the item given by id or exact name in `items`; -1 after printing why not (none,
// or a name that two items share).
template <class Item>
int ItemIndex(Ctl& ctl, const std::vector<Item>& items, const std::string& text, const std::string& command,
              const char* noun) {
    if (std::optional<int> id = ParseId(text))
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].m_id == *id) return static_cast<int>(i);
    std::vector<int> matches;
    std::vector<std::string> names;
    for (size_t i = 0; i < items.size(); ++i) {
        names.push_back(items[i].m_shownName);
        if (items[i].m_shownName == text || items[i].m_storedName == text)
            matches.push_back(static_cast<int>(i));
    }
    if (matches.size() == 1) return matches[0];
    if (matches.size() > 1) {
        std::string ids;
        for (int index : matches)
            ids += (ids.empty() ? "" : " and ") + std::to_string(items[index].m_id);
        Fail(ctl, CTL_USAGE, command, std::string(noun) + " \"" + text + "\"",
             "the name is shared by ids " + ids + "; give the id");
        return -1;
    }
    Fail(ctl, CTL_USAGE, command, std::string(noun) + " \"" + text + "\"",
         "no " + std::string(noun) + " with this id or name" + DidYouMean(text, names));
    return -1;
}

// Imports `path` ("-": standard input) with `import` after checking that the file can be read.
int ImportFile(Ctl& ctl, const std::string& command, const std::string& path,
               const std::function<ServiceOutcome(const std::string&)>& import);
// Exports with `write` to `path` ("-": standard output) after checking that it can be written.
int ExportFile(Ctl& ctl, const std::string& command, const std::string& path,
               const std::function<ServiceOutcome(const std::string&)>& write);

// Whether profiles can follow the focused program in this session, and through which source.
std::string FocusAvailability();

// The commands, one function each, defined in the file of their group.
// ProfileCommands.cpp
int CmdProfiles(Ctl& ctl, const Args& args);
int CmdProfile(Ctl& ctl, const Args& args);
int CmdFocus(Ctl& ctl, const Args& args);
// KeyCommands.cpp
int CmdKeys(Ctl& ctl, const Args& args);
int CmdMedia(Ctl& ctl, const Args& args);
int CmdKey(Ctl& ctl, const Args& args);
// MacroCommands.cpp
int CmdMacros(Ctl& ctl, const Args& args);
int CmdMacro(Ctl& ctl, const Args& args);
// DeviceCommands.cpp
int CmdDevices(Ctl& ctl, const Args& args);
int CmdUpload(Ctl& ctl, const Args& args);
int CmdReset(Ctl& ctl, const Args& args);
int CmdRemap(Ctl& ctl, const Args& args);

} // namespace molvanectl
