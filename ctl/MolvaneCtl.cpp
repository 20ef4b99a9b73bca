// molvanectl: one command per run over the controller's services, the database the window uses
// and the jobs the window queues.
#include "ctl/MolvaneCtl.h"

#include "ctl/CtlKeyTargets.h"
#include "ctl/Doctor.h"
#include "ctl/ICtlController.h"
#include "ctl/LightingCommands.h"
#include "ctl/MacroRecording.h"
#include "device/DeviceCatalogue.h"
#include "device/KeyUsageNames.h"
#include "focus/FocusSources.h"
#include "keys/CustomKeyModel.h"
#include "keys/EvdevNode.h"
#include "keys/FocusProfileSwitcher.h"
#include "keys/IMacroSource.h"
#include "keys/InputNodeFinder.h"
#include "keys/KeyAssignmentService.h"
#include "keys/KeyCodeTranslation.h"
#include "keys/KeyboardNodeFinder.h"
#include "keys/MacroEditor.h"
#include "keys/NameRules.h"
#include "keys/ProfilePrograms.h"
#include "keys/ProfileService.h"
#include "keys/SoftwarePlayback.h"
#include "keys/VHidev.h"
#include "lighting/LightingService.h"
#include "link/PacingClock.h"
#include "link/ProtocolReports.h"
#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "platform/NumberText.h"
#include "platform/SingleInstance.h"
#include "platform/TextIds.h"
#include "store/ProfileDatabase.h"
#include "store/ProgramList.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <ostream>
#include <pthread.h>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::chrono::seconds kJobTimeout{120};

struct CommandHelp {
    const char* name;
    const char* usage;
    const char* text;
};

constexpr CommandHelp kCommands[] = {
    {"devices", "devices", "Lists the keyboards found, their connection mode and firmware version."},
    {"profiles", "profiles",
     "Lists the profiles; '*' marks the current one. Once a profile names programs, a third column holds\n"
     "each profile's programs as they are stored: separated by ';', with '\\;' and '\\\\' inside a name."},
    {"profile",
     "profile add [NAME] | select P | rename P NAME | delete P\n"
     "          | export P FILE | import FILE | defaults --yes\n"
     "          | app P [PROGRAM...|--clear]",
     "Adds, selects, renames, deletes, exports and imports profiles; 'defaults' restores every key of the\n"
     "current profile. P is a profile's id or exact name. FILE '-' is standard output or input.\n"
     "Deleting rewrites the keyboard's own key tables when a keyboard is connected.\n"
     "app: the programs whose windows make P the profile of the software remapping while they have the\n"
     "focus (without PROGRAM: lists them; --clear: none). A PROGRAM is an executable's name (firefox),\n"
     "its full path (/usr/lib/firefox/firefox) or a window class (org.gnome.Nautilus), case as the\n"
     "desktop reports it; 'molvanectl focus' shows them for the focused window. A program that two\n"
     "profiles name goes to the lower id. Focus elsewhere brings back the profile selected by hand."},
    {"keys", "keys [--all]",
     "Lists the key assignments of the current profile; --all lists every key name with its aliases."},
    {"key", "key KEY TARGET",
     "Assigns TARGET to KEY in the current profile. KEY is a key name (F1, Esc, CapsLock, LCtrl, KP1; any\n"
     "case; 'molvanectl keys --all' lists them) or a key code such as 0x3A.\n"
     "TARGET: key:NAME  combo:ctrl+shift+NAME  media:NAME  mouse:left|right|middle|4|5  shortcut:1..15\n"
     "        function:1..7  macro:M  run:PATH  url:ADDRESS  text:TEXT  profile:P  disable  default\n"
     "media names: computer calculator email player playpause stop previous next volumedown volumeup mute\n"
     "             home refresh webstop back forward favorites search\n"
     "'molvanectl media' says what each media key does.\n"
     "key:NAME sends key NAME instead; combo: the same with modifiers (ctrl shift alt win).\n"
     "shortcut:N plays the keyboard's own shortcut slot N (1 to 15).\n"
     "function:N starts 1 the media player, 2 mail, 3 the calculator, 4 my computer, 5 the web home\n"
     "page, 6 web search or 7 web favourites.\n"
     "macro:M plays macro M, profile:P switches to profile P (each an id or an exact name).\n"
     "run:PATH starts a program (an executable file; --force takes any path); url:ADDRESS opens an\n"
     "address with a scheme or a host name (example.org); text:TEXT types TEXT.\n"
     "disable: the key does nothing; default: the key's own function."},
    {"media", "media", "Lists the media key names 'key KEY media:NAME' takes."},
    {"macros", "macros", "Lists the macros with their play times, delay type and number of events."},
    {"macro",
     "macro new [NAME] | show M | delete M | copy M | rename M NAME\n"
     "        | set M [times=1..99] [delay=1|2|3[:MS]] | export M FILE | import FILE\n"
     "        | add M EVENT... | record M [--for SECONDS] [--stop KEY]",
     "Creates, shows, deletes, duplicates, renames and sets up macros, and exchanges them as files.\n"
     "M is a macro's id or exact name. FILE '-' is standard output or input.\n"
     "add appends events: down:KEY and up:KEY (key names as for 'key'), wait:MS a pause of MS (0 to\n"
     "31000) milliseconds after the event before it; e.g. down:LCtrl down:C wait:20 up:C up:LCtrl.\n"
     "record appends what is typed on the keyboards (grabbed meanwhile) until Pause, or the key\n"
     "--stop names, is pressed, or for --for SECONDS; its pauses follow the macro's delay type.\n"
     "times: how often the macro plays, 1 to 99.\n"
     "delay=1 plays the recorded pauses, 2 none, 3:MS a fixed pause of MS (0 to 31000) milliseconds\n"
     "after every event. Deleting a macro also removes every key assignment that plays it.\n"
     "Exchange files are XML: <macro><macroinfo name=\"\" times=\"1\" type=\"1\" delaytime=\"10\"/>\n"
     "<macroitems><item desc=\"A\" type=\"2\" value=\"65\" delay_time=\"30\"/>...</macroitems></macro>,\n"
     "type 2 a key going down, 3 going up, value its Windows key code, delay_time in milliseconds."},
    {"light", "light ...", "Lighting effects (see molvanectl light --help)."},
    {"colors", "colors ...", "Per-key colours (see molvanectl colors --help)."},
    {"upload", "upload", "Writes the current profile's key assignments and macros into the keyboard."},
    {"reset", "reset --yes",
     "Full reset: the settings, the profile database (every profile and macro is lost) and the keyboard's\n"
     "factory state. Needs --yes."},
    {"doctor", "doctor",
     "Checks what the window and the keyboard need from this system, one line each, with the command\n"
     "that fixes each failure. Exit code 0 when nothing failed, 1 otherwise."},
    {"remap", "remap",
     "Arms the key filter for the current profile and carries out its assignments and macros until\n"
     "interrupted (Ctrl+C; a second Ctrl+C ends it at once). Holding both Shift keys and Esc for one\n"
     "second releases every key, stops every macro and gives the keyboard back, whatever the\n"
     "assignments say; remapping then ends."},
    {"focus", "focus",
     "Prints the program that has the keyboard focus as the desktop reports it (executable, window class,\n"
     "instance, process id) and the profile it calls for, or why the focus cannot be followed here."},
    {"help", "help [COMMAND]", "Shows the commands, or one command's help."},
};

const CommandHelp* FindCommand(const std::string& name) {
    for (const CommandHelp& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const CommandHelp& command : kCommands)
        names.push_back(command.name);
    return names;
}

void PrintUsage(std::ostream& out) {
    out << "usage: molvanectl [--simulate[=0|1|2]] [--json] [--quiet] COMMAND [ARGS]\n"
           "       molvanectl help [COMMAND] | COMMAND --help | --version\n\ncommands:\n";
    for (const CommandHelp& command : kCommands)
        if (std::string_view(command.name) != "light" && std::string_view(command.name) != "colors" &&
            std::string_view(command.name) != "help")
            out << "  " << command.usage << "\n";
    PrintLightingUsage(out);
    out << "\nexit codes: 0 ok, 1 usage or failure, 2 no keyboard, 3 refused by a rule\n"
           "--simulate connects an emulated keyboard (0 cable, 1 receiver, 2 Bluetooth).\n"
           "--json prints listings as JSON; --quiet leaves out the reminders to upload.\n"
           "MOLVANE_HID_TRACE=FILE (or -) writes every report to and from the keyboard.\n";
}

void PrintCommandHelp(std::ostream& out, const CommandHelp& help) {
    out << "usage: molvanectl " << help.usage << "\n" << help.text << "\n";
}

// Whether profiles can follow the focused program in this session, and through which source.
std::string FocusAvailability() {
    std::string whyNot;
    std::unique_ptr<IFocusSource> source = OpenFocusSource(nullptr, whyNot);
    if (source)
        return std::string("Following the focus works here, through the ") + source->Name() + " source.";
    return "Following the focus is unavailable here: " + whyNot + ".";
}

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

// The one failure format: "molvanectl: COMMAND: WHAT: WHY".
int Fail(Ctl& ctl, int code, const std::string& command, const std::string& what,
         const std::string& why = {}) {
    ctl.err << "molvanectl: " << command << ": " << what;
    if (!why.empty()) ctl.err << ": " << why;
    ctl.err << "\n";
    return code;
}

int Usage(Ctl& ctl, const char* command, const std::string& problem) {
    ctl.err << "molvanectl: " << command << ": " << problem << "\nusage: molvanectl "
            << FindCommand(command)->usage << "\n";
    return CTL_USAGE;
}

// A text field of the tab-separated output: tabs, line breaks and backslashes escaped, so every
// record stays one line of the same number of fields.
std::string Field(const std::string& text) {
    std::string field;
    for (char c : text) {
        if (c == '\\')
            field += "\\\\";
        else if (c == '\t')
            field += "\\t";
        else if (c == '\n')
            field += "\\n";
        else if (c == '\r')
            field += "\\r";
        else
            field += c;
    }
    return field;
}

std::string Json(const std::string& text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\t') {
            json += "\\t";
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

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

// Prints what a service said and gives the exit code.
// The outcome's message; a text with a place for a detail (the kept file of a reset) gets it from
// the reason, as the window's message box does.
std::string OutcomeText(const ServiceOutcome& outcome) {
    if (outcome.m_text == 0) return outcome.m_reason;
    std::string text = LoadText(outcome.m_text);
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, outcome.m_reason);
    return text;
}

int Report(Ctl& ctl, const ServiceOutcome& outcome, const std::string& what) {
    switch (outcome.m_kind) {
    case OutcomeKind::Done:
        if (outcome.m_text != 0 || !outcome.m_reason.empty())
            ctl.err << "molvanectl: " << what << ": " << OutcomeText(outcome) << "\n";
        return CTL_OK;
    case OutcomeKind::Refused:
        ctl.err << "molvanectl: " << what << ": refused: " << OutcomeText(outcome) << "\n";
        return CTL_REFUSED;
    case OutcomeKind::Failed:
        ctl.err << "molvanectl: " << what << ": failed" << (outcome.m_reason.empty() ? "" : ": ")
                << outcome.m_reason << "\n";
        return CTL_USAGE;
    case OutcomeKind::Ignored:
        break;
    }
    ctl.err << "molvanectl: " << what << ": nothing to do\n";
    return CTL_USAGE;
}

// Starts the worker with the first scan; true when a usable keyboard was found.
bool ConnectKeyboard(Ctl& ctl) {
    if (!ctl.workerStarted) {
        ctl.controller.Start();
        ctl.workerStarted = true;
        ctl.controller.WaitUntilIdle(kJobTimeout);
    }
    return ctl.controller.DeviceJobsAllowed();
}

int NoKeyboard(Ctl& ctl, const std::string& what) {
    return Fail(ctl, CTL_NO_KEYBOARD, what, "no keyboard connected");
}

// Runs a job as the window would and waits for it.
int RunDeviceJob(Ctl& ctl, int code, const std::string& what) {
    if (!ConnectKeyboard(ctl)) return NoKeyboard(ctl, what);
    ctl.controller.ForgetJobResult(code);
    if (!ctl.controller.RunJobAndWait(code, kJobTimeout))
        return Fail(ctl, CTL_USAGE, what, "the keyboard did not finish in time");
    switch (ctl.controller.JobResult(code).value_or(JobOutcome::Failed)) {
    case JobOutcome::Done:
        return CTL_OK;
    case JobOutcome::Dropped:
        return NoKeyboard(ctl, what);
    case JobOutcome::Failed:
        break;
    }
    return Fail(ctl, CTL_USAGE, what, "the keyboard did not take it");
}

// The command that sends what `command` `args` stored to the keyboard; null when it sends it
// itself or stores nothing the keyboard holds.
const char* SentBy(const std::string& command, const std::vector<std::string>& args) {
    const std::string sub = args.empty() ? std::string() : args[0];
    if (command == "key") return "molvanectl upload";
    // The keyboard's slots hold the keys of the profile last uploaded, and the macros on them.
    if (command == "profile" && (sub == "add" || sub == "select" || sub == "defaults" || sub == "import"))
        return "molvanectl upload";
    if (command == "macro" && (sub == "set" || sub == "add" || sub == "record" || sub == "delete"))
        return "molvanectl upload";
    if (command == "colors" && sub == "set") return "molvanectl colors apply";
    return nullptr;
}

// Says once per run that a stored change reaches the keyboard only with `how`.
void RemindToSend(Ctl& ctl, const char* how) {
    if (!ctl.quiet) ctl.err << "molvanectl: stored; '" << how << "' sends it to the keyboard\n";
}

std::optional<int> ParseId(const std::string& text) {
    std::optional<int> id = ParseNumber(text);
    return id && *id > 0 ? id : std::nullopt;
}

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

const char* ModeName(ConnectionModeCode mode) {
    switch (mode) {
    case ConnectionModeCode::Cable:
        return "cable";
    case ConnectionModeCode::Receiver:
        return "receiver";
    case ConnectionModeCode::Bluetooth:
        return "Bluetooth";
    default:
        return "unknown";
    }
}

int CmdDevices(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "devices", "takes no arguments");
    const bool usable = ConnectKeyboard(ctl);
    struct Row {
        std::string name;
        int deviceType = 0;
        bool connected = false;
        std::string mode, firmware;
    };
    std::vector<Row> rows;
    for (const DeviceDescriptor& keyboard : ctl.controller.Catalogue().m_keyboards) {
        Row row{keyboard.m_name,
                keyboard.m_deviceType,
                ctl.controller.KeyboardConnected(keyboard.m_deviceType),
                {},
                {}};
        if (row.connected && usable) {
            row.mode = ModeName(ctl.controller.ConnectionMode());
            ctl.controller.RunJobAndWait(JOB_CHECK_FIRMWARE, kJobTimeout);
            if (std::optional<int> version = ctl.controller.FirmwareVersion()) {
                char text[16];
                std::snprintf(text, sizeof(text), "%d.%02X", *version >> 8, *version & 0xFF);
                row.firmware = text;
            }
        }
        rows.push_back(row);
    }
    if (ctl.json) {
        PrintJsonArray(ctl.out, rows, [&](const Row& row) {
            ctl.out << "\"name\": " << Json(row.name) << ", \"deviceType\": " << row.deviceType
                    << ", \"connected\": " << (row.connected ? "true" : "false")
                    << ", \"mode\": " << (row.mode.empty() ? "null" : Json(row.mode))
                    << ", \"firmware\": " << (row.firmware.empty() ? "null" : Json(row.firmware));
        });
    } else {
        for (const Row& row : rows) {
            ctl.out << row.name << " (device type " << row.deviceType
                    << "): " << (row.connected ? "connected" : "not connected");
            if (!row.mode.empty()) ctl.out << ", " << row.mode;
            if (!row.firmware.empty()) ctl.out << ", firmware " << row.firmware;
            ctl.out << "\n";
        }
    }
    return usable ? CTL_OK : CTL_NO_KEYBOARD;
}

int CmdProfiles(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "profiles", "takes no arguments");
    ProfileService& profiles = ctl.controller.Profiles();
    const std::vector<ProfileListItem>& items = profiles.Items();
    std::vector<std::vector<std::string>> programs;
    bool anyPrograms = false;
    for (const ProfileListItem& item : items) {
        programs.push_back(profiles.ProfilePrograms(item.m_id));
        anyPrograms |= !programs.back().empty();
    }
    if (ctl.json) {
        size_t index = 0;
        PrintJsonArray(ctl.out, items, [&](const ProfileListItem& item) {
            const std::vector<std::string>& list = programs[index];
            ctl.out << "\"id\": " << item.m_id << ", \"name\": " << Json(item.m_shownName)
                    << ", \"current\": "
                    << (static_cast<int>(index++) == profiles.SelectedIndex() ? "true" : "false")
                    << ", \"programs\": [";
            for (size_t i = 0; i < list.size(); ++i)
                ctl.out << (i == 0 ? "" : ", ") << Json(list[i]);
            ctl.out << "]";
        });
        return CTL_OK;
    }
    // The column appears only once a profile names programs, so listings of profiles that follow
    // no program keep their two fields.
    for (size_t i = 0; i < items.size(); ++i) {
        ctl.out << (static_cast<int>(i) == profiles.SelectedIndex() ? "* " : "  ") << items[i].m_id << "\t"
                << Field(items[i].m_shownName);
        if (anyPrograms) ctl.out << "\t" << Field(FormatProgramList(programs[i]));
        ctl.out << "\n";
    }
    return CTL_OK;
}

// Lists, sets or clears the programs profile `id` follows.
int CmdProfileApp(Ctl& ctl, int id, const Args& programs) {
    ProfileService& profiles = ctl.controller.Profiles();
    if (programs.empty()) {
        for (const std::string& program : profiles.ProfilePrograms(id))
            ctl.out << Field(program) << "\n";
        return CTL_OK;
    }
    const bool clear = programs.size() == 1 && programs[0] == "--clear";
    if (!clear && std::find(programs.begin(), programs.end(), "--clear") != programs.end())
        return Usage(ctl, "profile", "app takes either programs or --clear");
    return Report(ctl, profiles.SetProfilePrograms(id, clear ? Args{} : programs), "profile app");
}

int CmdProfileDelete(Ctl& ctl, int index) {
    ProfileService& profiles = ctl.controller.Profiles();
    if (profiles.Items().size() <= 1)
        return Fail(ctl, CTL_REFUSED, "profile delete", "refused", "the last profile cannot be deleted");
    // The deletion rewrites the keyboard's tables, so the keyboard is looked for first.
    const bool keyboard = ConnectKeyboard(ctl);
    const int code = Report(ctl, profiles.DeleteProfile(index), "profile delete");
    if (code != CTL_OK) return code;
    ctl.controller.WaitUntilIdle(kJobTimeout);
    if (!keyboard)
        ctl.err << "molvanectl: profile delete: no keyboard connected; its key tables were not rewritten\n";
    return CTL_OK;
}

// Why `path` cannot be read as an exchange file, or empty text when it can be tried.
std::string UnreadableFileReason(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return "no such file";
    if (std::filesystem::is_directory(status)) return "is a folder, not a file";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    // Exchange files are a few kilobytes; a macro of the longest kind stays far below this.
    constexpr std::uintmax_t kLargestExchangeFile = 64u << 20;
    if (std::filesystem::file_size(path, error) > kLargestExchangeFile)
        return "too large for an exchange file";
    if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
}

// Why a file cannot be written at `path`, or empty text when it can be tried.
std::string UnwritableFileReason(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return "is a folder, not a file";
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, error))
        return "the folder " + parent.string() + " does not exist";
    if (::access(parent.empty() ? "." : parent.c_str(), W_OK) != 0) return std::strerror(errno);
    return {};
}

// A temporary file for "-" as FILE, removed when it goes.
class StandardStreamFile {
public:
    StandardStreamFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "molvanectl-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) {
            ::close(fd);
            m_path = pattern;
        }
    }
    ~StandardStreamFile() {
        if (!m_path.empty()) std::remove(m_path.c_str());
    }
    StandardStreamFile(const StandardStreamFile&) = delete;
    StandardStreamFile& operator=(const StandardStreamFile&) = delete;
    const std::string& Path() const { return m_path; }
    bool FillFromStandardInput() const {
        std::ofstream file(m_path, std::ios::binary);
        file << std::cin.rdbuf();
        return static_cast<bool>(file);
    }
    void CopyTo(std::ostream& out) const {
        std::ifstream file(m_path, std::ios::binary);
        out << file.rdbuf();
    }

private:
    std::string m_path;
};

// Imports `path` ("-": standard input) with `import` after checking that the file can be read.
int ImportFile(Ctl& ctl, const std::string& command, const std::string& path,
               const std::function<ServiceOutcome(const std::string&)>& import) {
    StandardStreamFile stream;
    std::string file = path;
    if (path == "-") {
        if (stream.Path().empty() || !stream.FillFromStandardInput())
            return Fail(ctl, CTL_USAGE, command, "standard input", "cannot be kept in a temporary file");
        file = stream.Path();
    } else if (const std::string why = UnreadableFileReason(path); !why.empty()) {
        return Fail(ctl, CTL_USAGE, command, path, why);
    }
    const ServiceOutcome outcome = import(file);
    if (outcome.m_kind == OutcomeKind::Failed && outcome.m_reason.empty())
        return Fail(ctl, CTL_USAGE, command, path,
                    "not an exchange file of this program, or the database did not take it");
    return Report(ctl, outcome, command);
}

// Exports with `write` to `path` ("-": standard output) after checking that it can be written.
int ExportFile(Ctl& ctl, const std::string& command, const std::string& path,
               const std::function<ServiceOutcome(const std::string&)>& write) {
    StandardStreamFile stream;
    if (path != "-") {
        if (const std::string why = UnwritableFileReason(path); !why.empty())
            return Fail(ctl, CTL_USAGE, command, path, why);
        return Report(ctl, write(path), command);
    }
    if (stream.Path().empty()) return Fail(ctl, CTL_USAGE, command, "standard output", "no temporary file");
    const int code = Report(ctl, write(stream.Path()), command);
    if (code == CTL_OK) stream.CopyTo(ctl.out);
    return code;
}

int CmdProfileAdd(Ctl& ctl, const Args& args) {
    ProfileService& profiles = ctl.controller.Profiles();
    if (args.size() == 2)
        for (const ProfileListItem& item : profiles.Items())
            if (item.m_shownName == args[1] || item.m_storedName == args[1])
                return Fail(ctl, CTL_REFUSED, "profile add", "\"" + args[1] + "\"",
                            "a profile of this name exists (id " + std::to_string(item.m_id) + ")");
    const int code =
        Report(ctl, profiles.AddProfile(args.size() == 2 ? args[1] : std::string()), "profile add");
    if (code != CTL_OK) return code;
    ctl.out << profiles.CurrentProfile() << "\n";
    if (!ctl.quiet)
        ctl.err << "molvanectl: profile add: profile " << profiles.CurrentProfile()
                << " is now the current profile\n";
    return CTL_OK;
}

int CmdProfile(Ctl& ctl, const Args& args) {
    ProfileService& profiles = ctl.controller.Profiles();
    const std::string sub = args.empty() ? std::string() : args[0];
    const size_t n = args.size();
    if (sub == "add" && n <= 2) return CmdProfileAdd(ctl, args);
    if (sub == "defaults" && n <= 2) {
        if (n != 2 || args[1] != "--yes")
            return Usage(ctl, "profile",
                         "defaults resets every key of the current profile; confirm with --yes");
        return Report(ctl, profiles.RestoreDefaults(), "profile defaults");
    }
    if (sub == "import" && n == 2) {
        const int code = ImportFile(ctl, "profile import", args[1], [&](const std::string& file) {
            return profiles.ImportProfile(file, &ctl.controller.Macros());
        });
        if (code == CTL_OK) ctl.out << profiles.CurrentProfile() << "\n";
        return code;
    }
    const bool known = (sub == "select" && n == 2) || (sub == "rename" && n == 3) ||
                       (sub == "delete" && n == 2) || (sub == "export" && n == 3) || (sub == "app" && n >= 2);
    if (!known) {
        static const std::vector<std::string> subs = {"add",    "select", "rename",   "delete",
                                                      "export", "import", "defaults", "app"};
        if (!sub.empty() && std::find(subs.begin(), subs.end(), sub) == subs.end())
            return Usage(ctl, "profile", "unknown subcommand \"" + sub + "\"" + DidYouMean(sub, subs));
        return Usage(ctl, "profile",
                     sub.empty() ? "missing subcommand" : "wrong number of arguments for " + sub);
    }
    const int index = ItemIndex(ctl, profiles.Items(), args[1], "profile " + sub, "profile");
    if (index < 0) return CTL_USAGE;
    if (sub == "app")
        return CmdProfileApp(ctl, profiles.Items()[index].m_id, Args(args.begin() + 2, args.end()));
    if (sub == "select") return Report(ctl, profiles.SelectProfile(index), "profile select");
    if (sub == "rename") return Report(ctl, profiles.RenameProfile(index, args[2]), "profile rename");
    if (sub == "export")
        return ExportFile(ctl, "profile export", args[2],
                          [&](const std::string& file) { return profiles.ExportProfile(index, file); });
    return CmdProfileDelete(ctl, index);
}

const char* TypeName(KeyFunction type) {
    switch (type) {
    case KeyFunction::Disabled:
        return "disabled";
    case KeyFunction::KeyCombination:
    case KeyFunction::ExtendedKey:
        return "key";
    case KeyFunction::Macro:
        return "macro";
    case KeyFunction::Mouse:
        return "mouse";
    case KeyFunction::Further:
        return "function";
    case KeyFunction::Shortcut:
        return "shortcut";
    case KeyFunction::Program:
        return "run";
    case KeyFunction::WebAddress:
        return "url";
    case KeyFunction::Text:
        return "text";
    case KeyFunction::ProfileSwitch:
        return "profile";
    default:
        return "default";
    }
}

// Every key of the layout with its name, aliases and label.
int CmdKeysAll(Ctl& ctl) {
    const std::vector<LayoutKey>& layout = ctl.controller.LayoutKeys();
    if (ctl.json) {
        PrintJsonArray(ctl.out, layout, [&](const LayoutKey& key) {
            ctl.out << "\"code\": " << key.m_code
                    << ", \"name\": " << Json(KeyDisplayName(key.m_code, layout)) << ", \"aliases\": [";
            const std::vector<std::string> aliases = KeyAliases(key.m_code, layout);
            for (size_t i = 0; i < aliases.size(); ++i)
                ctl.out << (i == 0 ? "" : ", ") << Json(aliases[i]);
            ctl.out << "], \"label\": " << Json(key.m_name)
                    << ", \"description\": " << Json(key.m_description);
        });
        return CTL_OK;
    }
    for (const LayoutKey& key : layout) {
        char code[8];
        std::snprintf(code, sizeof(code), "0x%02X", key.m_code);
        std::string aliases;
        for (const std::string& alias : KeyAliases(key.m_code, layout))
            aliases += (aliases.empty() ? "" : " ") + alias;
        ctl.out << KeyDisplayName(key.m_code, layout) << "\t" << code << "\t" << Field(aliases) << "\t"
                << Field(key.m_description) << "\n";
    }
    return CTL_OK;
}

int CmdKeys(Ctl& ctl, const Args& args) {
    if (args.size() == 1 && args[0] == "--all") return CmdKeysAll(ctl);
    if (!args.empty()) return Usage(ctl, "keys", "takes only --all");
    KeyAssignmentService& keys = ctl.controller.Keys();
    const std::vector<KeyAssignmentRecord> rows = keys.StoredAssignments();
    const std::vector<LayoutKey>& layout = ctl.controller.LayoutKeys();
    if (ctl.json) {
        PrintJsonArray(ctl.out, rows, [&](const KeyAssignmentRecord& row) {
            ctl.out << "\"code\": " << row.m_keyCode
                    << ", \"key\": " << Json(KeyDisplayName(row.m_keyCode, layout))
                    << ", \"function\": " << Json(TypeName(row.m_macroType))
                    << ", \"value\": " << row.m_macroValue
                    << ", \"description\": " << Json(keys.FullDescription(row));
        });
        return CTL_OK;
    }
    for (const KeyAssignmentRecord& row : rows) {
        char code[8];
        std::snprintf(code, sizeof(code), "0x%02X", row.m_keyCode);
        ctl.out << code << "\t" << KeyDisplayName(row.m_keyCode, layout) << "\t" << TypeName(row.m_macroType)
                << " " << row.m_macroValue << "\t" << Field(keys.FullDescription(row)) << "\n";
    }
    return CTL_OK;
}

int CmdMedia(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "media", "takes no arguments");
    const std::vector<std::pair<std::string, int>>& names = MediaNames();
    auto description = [](int code) {
        for (const MediaItemText& media : kMediaItemTexts)
            if (media.value == code) return LoadText(media.text);
        return std::string();
    };
    if (ctl.json) {
        PrintJsonArray(ctl.out, names, [&](const std::pair<std::string, int>& media) {
            ctl.out << "\"name\": " << Json(media.first) << ", \"code\": " << media.second
                    << ", \"description\": " << Json(description(media.second));
        });
        return CTL_OK;
    }
    for (const auto& [name, code] : names)
        ctl.out << name << "\t" << Field(description(code)) << "\n";
    return CTL_OK;
}
ServiceOutcome AssignThroughDialog(Ctl& ctl, int keyCode, const KeyTarget& target) {
    KeyAssignmentService& keys = ctl.controller.Keys();
    const KeyFunction kind = target.m_function;
    if (KeyAssignmentService::IsCounted(kind)) {
        ServiceOutcome allowed =
            keys.MenuCommand(kind == KeyFunction::Macro ? KEY_MENU_MACRO : KEY_MENU_FUNCTION);
        if (!allowed.Ok()) return allowed;
    }
    CustomKeyModel dialog = keys.AssignmentDialog(keyCode, kind);
    ServiceOutcome applied;
    switch (target.m_function) {
    case KeyFunction::KeyCombination:
        applied = dialog.ApplyCombination(target.m_value, target.m_modifiers);
        break;
    case KeyFunction::Program:
    case KeyFunction::WebAddress:
    case KeyFunction::Text:
        applied = dialog.ApplyText(target.m_text);
        break;
    default:
        applied = dialog.ApplyChoice(target.m_value);
        break;
    }
    if (applied.Ok()) keys.AssignmentDialogApplied();
    return applied;
}

// Why `path` cannot be started as a program, or empty text when it can.
std::string NotAProgramReason(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return "no such file";
    if (std::filesystem::is_directory(status)) return "is a folder";
    if (::access(path.c_str(), X_OK) != 0) return "not an executable file";
    return {};
}

int CmdKey(Ctl& ctl, const Args& args) {
    if (args.size() != 2) return Usage(ctl, "key", "needs KEY and TARGET");
    const std::vector<LayoutKey>& layout = ctl.controller.LayoutKeys();
    std::optional<int> keyCode = ParseKeyCode(args[0], layout);
    if (!keyCode)
        return Usage(ctl, "key",
                     "unknown key \"" + args[0] + "\"" + DidYouMean(args[0], AllKeyNames(layout)) +
                         "; molvanectl keys --all lists the key names");
    std::string error;
    std::optional<KeyTarget> target = ParseKeyTarget(args[1], layout, error);
    if (!target) return Usage(ctl, "key", error);
    if (target->m_function == KeyFunction::Macro) {
        const int index = ItemIndex(ctl, ctl.controller.Macros().Items(), target->m_text, "key", "macro");
        if (index < 0) return CTL_USAGE;
        target->m_value = ctl.controller.Macros().Items()[index].m_id;
    }
    if (target->m_function == KeyFunction::ProfileSwitch) {
        const int index = ItemIndex(ctl, ctl.controller.Profiles().Items(), target->m_text, "key", "profile");
        if (index < 0) return CTL_USAGE;
        target->m_value = ctl.controller.Profiles().Items()[index].m_id;
    }
    if (target->m_function == KeyFunction::Program && !ctl.force) {
        if (const std::string why = NotAProgramReason(target->m_text); !why.empty())
            return Fail(ctl, CTL_USAGE, "key", "run:" + target->m_text, why + " (--force assigns it anyway)");
        // The key starts what the path names now, wherever the program is started from later.
        std::error_code ignored;
        const std::filesystem::path full = std::filesystem::absolute(target->m_text, ignored);
        if (!full.empty()) target->m_text = full.lexically_normal().string();
    }
    KeyAssignmentService& keys = ctl.controller.Keys();
    ServiceOutcome clicked = keys.ClickKey(*keyCode);
    if (!clicked.Ok()) return Report(ctl, clicked, "key");
    int code = CTL_OK;
    if (target->m_picked) {
        // The description the window's picker stores: the key table's name.
        std::string description = GetKeyName(target->m_value);
        if (description.empty()) description = std::to_string(target->m_value);
        for (const MediaItemText& media : kMediaItemTexts)
            if (media.value == target->m_value) description = LoadText(media.text);
        code = Report(ctl, keys.PickerChoice(PickerItem{target->m_value, 0, 0, description}), "key");
    } else if (target->m_function == KeyFunction::Default) {
        code = Report(ctl, keys.MenuCommand(KEY_MENU_DEFAULT), "key");
    } else if (target->m_function == KeyFunction::Disabled) {
        code = Report(ctl, keys.MenuCommand(KEY_MENU_DISABLE), "key");
    } else {
        code = Report(ctl, AssignThroughDialog(ctl, *keyCode, *target), "key");
    }
    return code;
}

const char* DelayName(int type) {
    return type == DELAY_NONE ? "no pauses" : type == DELAY_FIXED ? "fixed pause" : "recorded pauses";
}

// The name of a macro event's type, as "macro add" takes it.
const char* EventTypeName(int type) {
    return type == MacroEditor::kEventPressed ? "down" : type == MacroEditor::kEventReleased ? "up" : "other";
}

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
        if (row.macro.m_delayType == DELAY_FIXED) ctl.out << ":" << row.macro.m_delayTime;
        ctl.out << "\t" << row.events << " events\n";
    }
    return CTL_OK;
}

int CmdMacroShow(Ctl& ctl) {
    MacroEditor& macros = ctl.controller.Macros();
    const MacroListItem& item = macros.Items()[macros.SelectedIndex()];
    if (ctl.json) {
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
    if (macros.DelayType() == DELAY_FIXED) ctl.out << " of " << macros.DelayTimeField() << " ms";
    ctl.out << "\n";
    for (const MacroEventRecord& event : macros.Events()) {
        std::string type = EventTypeName(event.m_type);
        type.resize(std::max<size_t>(type.size(), 4), ' ');
        ctl.out << "  " << type << " " << Field(event.m_description) << " (" << event.m_value << ") then "
                << event.m_delayTime << " ms\n";
    }
    return CTL_OK;
}

// A whole decimal number from `low` to `high`, or nothing.
std::optional<int> NumberIn(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int value = std::stoi(text);
    return value >= low && value <= high ? std::optional(value) : std::nullopt;
}

int CmdMacroSet(Ctl& ctl, const Args& args) {
    MacroEditor& macros = ctl.controller.Macros();
    const std::string range =
        "takes " + std::to_string(1) + " to " + std::to_string(MacroEditor::kMaxPlayTimes);
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& setting = args[i];
        const size_t equals = setting.find('=');
        const std::string name = setting.substr(0, equals);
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
                macros.SetDelayType(value[0] - '0');
            } else if (value.starts_with("3:")) {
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
    return Report(ctl, macros.SaveMacroSettings(), "macro set");
}

// The macro event of a key going down or up, as the recorder builds it from the keyboard; nothing
// for a key no macro can play.
std::optional<MacroEventRecord> KeyEvent(Ctl& ctl, const std::string& keyName, bool released) {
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
    int leadingPause = 0; // waits before the first new event lengthen the macro's last pause
    const bool hadEvents = !macros.Events().empty();
    const int lastPause = hadEvents ? macros.Events().back().m_delayTime : 0;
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
            if (events.empty() && !hadEvents)
                return Usage(ctl, "macro",
                             word + ": a pause follows an event; give down:KEY or up:KEY first");
            int& pause = events.empty() ? leadingPause : events.back().m_delayTime;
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
    if (code == CTL_OK) ctl.out << macros.Events().size() << " events\n";
    return code;
}

// "macro record M [--for SECONDS] [--stop KEY]": every keyboard's keys, as the window records them.
int CmdMacroRecord(Ctl& ctl, const Args& args) {
    MacroRecordingLimits limits;
    std::string stopName = "Pause";
    for (size_t i = 2; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--for" && hasValue) {
            const std::optional<int> seconds = NumberIn(args[++i], 1, 3600);
            if (!seconds) return Usage(ctl, "macro", "--for " + args[i] + ": takes 1 to 3600 seconds");
            limits.duration = std::chrono::seconds(*seconds);
        } else if (args[i] == "--stop" && hasValue) {
            stopName = args[++i];
            const std::optional<int> usage = ParseKeyCode(stopName, ctl.controller.LayoutKeys());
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
    for (const std::string& path : InputNodeFinder::FindAllKeyboards()) {
        std::string error;
        if (std::unique_ptr<EvdevNode> node = EvdevNode::Open(path, error, false))
            nodes.push_back(std::move(node));
        else
            problems += (problems.empty() ? "" : "; ") + path + ": " + error;
    }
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
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    limits.interrupted = [&stopSignals] {
        const timespec now{0, 0};
        return sigtimedwait(&stopSignals, nullptr, &now) > 0;
    };
    MacroEditor& macros = ctl.controller.Macros();
    ctl.err << "molvanectl: macro record: recording into macro " << macros.SelectedMacroId() << " ("
            << DelayName(macros.DelayType()) << "); ";
    if (limits.duration)
        ctl.err << "it ends after " << limits.duration->count() / 1000 << " s or at " << stopName << "\n";
    else
        ctl.err << "press " << stopName << " to end it\n";
    ctl.err << std::flush;
    const ServiceOutcome outcome = RecordMacro(macros, std::move(nodes), limits);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    const int code = Report(ctl, outcome, "macro record");
    if (code == CTL_OK) ctl.out << macros.Events().size() << " events\n";
    return code;
}

int CmdMacro(Ctl& ctl, const Args& args) {
    MacroEditor& macros = ctl.controller.Macros();
    const std::string sub = args.empty() ? std::string() : args[0];
    const size_t n = args.size();
    if (sub == "new" && n <= 2) {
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
        if (code == CTL_OK) ctl.out << macros.Items().back().m_id << "\n";
        return code;
    }
    const bool known = ((sub == "show" || sub == "delete" || sub == "copy") && n == 2) ||
                       ((sub == "rename" || sub == "export") && n == 3) ||
                       ((sub == "set" || sub == "add") && n >= 3) || (sub == "record" && n >= 2);
    if (!known) {
        static const std::vector<std::string> subs = {"new", "show",   "delete", "copy", "rename",
                                                      "set", "export", "import", "add",  "record"};
        if (!sub.empty() && std::find(subs.begin(), subs.end(), sub) == subs.end())
            return Usage(ctl, "macro", "unknown subcommand \"" + sub + "\"" + DidYouMean(sub, subs));
        return Usage(ctl, "macro",
                     sub.empty() ? "missing subcommand" : "wrong number of arguments for " + sub);
    }
    const int index = ItemIndex(ctl, macros.Items(), args[1], "macro " + sub, "macro");
    if (index < 0) return CTL_USAGE;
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
    return CmdMacroSet(ctl, args);
}

int CmdLighting(Ctl& ctl, const std::string& command, const Args& args) {
    // The effect list depends on the connection mode, so the keyboard is looked for first.
    ConnectKeyboard(ctl);
    ctl.controller.LoadLightingPage();
    LightingCommandContext context;
    context.m_service = &ctl.controller.Lighting();
    context.m_keyboardPresent = [&ctl] { return ctl.controller.DeviceJobsAllowed(); };
    context.m_waitForJobs = [&ctl] { return ctl.controller.WaitUntilIdle(kJobTimeout); };
    context.m_text = [](int id) { return LoadText(id); };
    context.m_json = ctl.json;
    Args words = {command};
    words.insert(words.end(), args.begin(), args.end());
    return RunLightingCommand(words, context, ctl.out, ctl.err);
}

int CmdUpload(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "upload", "takes no arguments");
    const int code = RunDeviceJob(ctl, JOB_WRITE_PROFILE, "upload");
    if (const int left = ctl.controller.KeysNotFitted(); code == CTL_OK && left > 0)
        ctl.err << "molvanectl: upload: " << left << (left == 1 ? " assignment" : " assignments")
                << " did not fit into the keyboard's slots (" << kMacroSlotCount
                << " for macros and shortcuts, " << kRemapSlotCount << " for other keys); "
                << (left == 1 ? "that key still works" : "those keys still work") << " while the "
                << GetProductName() << " window or 'molvanectl remap' runs (software remapping)\n";
    return code;
}

int CmdReset(Ctl& ctl, const Args& args) {
    if (args.size() != 1 || args[0] != "--yes")
        return Usage(ctl, "reset", "erases every profile and macro; confirm with --yes");
    const bool keyboard = ConnectKeyboard(ctl);
    ctl.controller.ForgetJobResult(JOB_RESET_DEVICE);
    const int code = Report(ctl, ctl.controller.FullReset(), "reset");
    if (code != CTL_OK) return code;
    ctl.controller.WaitUntilIdle(kJobTimeout);
    if (!keyboard) {
        ctl.out << "reset: the settings, every profile and macro are back to their first state; no keyboard "
                   "is connected, so its factory reset was skipped\n";
        return CTL_OK;
    }
    if (ctl.controller.JobResult(JOB_RESET_DEVICE) != JobOutcome::Done)
        return Fail(ctl, CTL_NO_KEYBOARD, "reset", "the settings and the database were reset",
                    "the keyboard went away before its factory reset");
    ctl.out
        << "reset: the settings, every profile and macro, and the keyboard are back to their first state\n";
    return CTL_OK;
}

InputNodeFinder::Ids CatalogueIds(Ctl& ctl) {
    InputNodeFinder::Ids ids;
    for (const DeviceDescriptor& mode : ctl.controller.Catalogue().m_modes)
        ids.emplace_back(mode.m_vendorId, mode.m_productId);
    return ids;
}

std::vector<std::unique_ptr<IKeyboardNode>> OpenKeyboardNodes(Ctl& ctl, const InputNodeFinder::Ids& ids) {
    std::vector<std::string> errors;
    std::vector<std::unique_ptr<IKeyboardNode>> nodes = KeyboardNodeFinder().OpenPresent(ids, errors);
    for (const std::string& error : errors)
        ctl.err << "molvanectl remap: " << error << "\n";
    return nodes;
}

int CmdRemap(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "remap", "takes no arguments");
    // Two processes grabbing the same keyboard nodes would each see half the keys.
    if (SingleInstance::IsHeldElsewhere()) {
        ctl.err << "molvanectl remap: the " << GetProductName()
                << " window is running and already carries out assignments and macros in software\n";
        return CTL_REFUSED;
    }
    DatabaseMacroSource source;
    SoftwarePlayback playback(VHidev::Instance(), source, SteadyPacingClock::Shared());
    // Without /dev/uinput the user is told once which script installs the rules: a missing
    // permission is a refusal, not a missing keyboard.
    VHidev::Instance().SetDriverFolder(GetModuleFolder() + "driver");
    VHidev::Instance().SetUnavailableReporter(
        [&ctl](const std::string& message) { ctl.err << "molvanectl remap: " << message << "\n"; });
    const bool deviceOpen = playback.InitSoftwarePlayback();
    VHidev::Instance().SetUnavailableReporter(nullptr);
    if (!deviceOpen) return CTL_REFUSED;
    // Listening before the present nodes are opened, so a replug in between is not missed.
    const InputNodeFinder::Ids ids = CatalogueIds(ctl);
    std::unique_ptr<IKeyboardNodeSource> nodeSource = KeyboardNodeFinder().Listen(ids);
    if (!nodeSource)
        ctl.err << "molvanectl remap: udev is unavailable: remapping ends when the keyboard is unplugged\n";
    std::vector<std::unique_ptr<IKeyboardNode>> nodes = OpenKeyboardNodes(ctl, ids);
    if (nodes.empty()) return NoKeyboard(ctl, "remap");
    // Interrupts are taken by sigwait below, so every thread started from here on must block them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ctl.controller.SetPlayback(&playback);
    // No clipboard here: characters the keyboard layout lacks are skipped with a warning.
    ctl.controller.SetTextTyper(
        [&playback](const std::string& text) { (void)playback.TypeByLayout(text, nullptr); });
    ctl.controller.ArmSoftwarePlayback();
    if (!ctl.workerStarted) {
        ctl.controller.Start();
        ctl.workerStarted = true;
    }
    // The panic combination has given the keyboard back: remapping ends as after Ctrl+C.
    playback.SetPanicHandler([] { ::kill(::getpid(), SIGTERM); });
    playback.AttachKeyboard(std::move(nodes), std::move(nodeSource));
    FocusProfileSwitcher focus(GetProfileDatabase(),
                               [&ctl](int profileId) { ctl.controller.FollowFocusProfile(profileId); });
    std::string whyNot;
    const bool following = focus.Start(OpenFocusSource, whyNot);
    ctl.out << "remapping with profile " << ctl.controller.Profiles().CurrentProfile() << "; Ctrl+C ends\n";
    if (following)
        ctl.out << "profiles follow the focused program (" << focus.SourceName() << ")\n";
    else if (AnyProfileNamesPrograms(GetProfileDatabase()))
        ctl.err << "molvanectl remap: profiles do not follow the focused program: " << whyNot << "\n";
    ctl.out << std::flush;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Ending cancels any macro at once; should something still hold the end up, a second
    // interrupt ends the process (the kernel drops the grabs and the devices with it).
    std::thread([stopSignals] {
        int again = 0;
        sigwait(&stopSignals, &again);
        VHidev::Instance().ReleaseAllFromSignal();
        std::_Exit(128 + again);
    }).detach();
    focus.Stop();
    if (playback.Filter().Panicked())
        ctl.out << "both Shift keys and Esc were held: every key is released and the keyboard given back\n";
    playback.DisarmFilter();
    ctl.controller.Stop();
    ctl.controller.SetPlayback(nullptr);
    ctl.controller.SetTextTyper(nullptr);
    playback.SetPanicHandler(nullptr);
    pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
    return CTL_OK;
}

// The focused program as the desktop's source reports it, and the profile it calls for.
int CmdFocus(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "focus", "takes no arguments");
    std::string whyNot;
    std::unique_ptr<IFocusSource> source = OpenFocusSource(nullptr, whyNot);
    if (!source) return Fail(ctl, CTL_REFUSED, "focus", "the focus cannot be followed here", whyNot);
    const FocusedProgram focus = source->Current();
    std::vector<ProfileRecord> records;
    for (const ProfileListItem& item : ctl.controller.Profiles().Items()) {
        ProfileRecord record;
        record.m_profileId = item.m_id;
        record.m_app = FormatProgramList(ctl.controller.Profiles().ProfilePrograms(item.m_id));
        records.push_back(std::move(record));
    }
    const int profile = ProfileForProgram(records, focus);
    const std::string exeName = focus.m_exePath.substr(focus.m_exePath.rfind('/') + 1);
    if (ctl.json) {
        ctl.out << "{\"source\": " << Json(source->Name()) << ", \"exe\": " << Json(focus.m_exePath)
                << ", \"name\": " << Json(exeName) << ", \"class\": " << Json(focus.m_windowClass)
                << ", \"instance\": " << Json(focus.m_instance) << ", \"pid\": " << focus.m_pid
                << ", \"profile\": " << (profile > 0 ? std::to_string(profile) : "null") << "}\n";
        return CTL_OK;
    }
    ctl.out << "source\t" << source->Name() << "\nexe\t" << Field(focus.m_exePath) << "\nname\t"
            << Field(exeName) << "\nclass\t" << Field(focus.m_windowClass) << "\ninstance\t"
            << Field(focus.m_instance) << "\npid\t" << focus.m_pid << "\nprofile\t"
            << (profile > 0 ? std::to_string(profile) : "none (the profile selected by hand)") << "\n";
    return CTL_OK;
}

int Dispatch(Ctl& ctl, const std::string& command, const Args& args) {
    if (command == "devices") return CmdDevices(ctl, args);
    if (command == "profiles") return CmdProfiles(ctl, args);
    if (command == "profile") return CmdProfile(ctl, args);
    if (command == "keys") return CmdKeys(ctl, args);
    if (command == "media") return CmdMedia(ctl, args);
    if (command == "key") return CmdKey(ctl, args);
    if (command == "macros") return CmdMacros(ctl, args);
    if (command == "macro") return CmdMacro(ctl, args);
    if (command == "light" || command == "colors") return CmdLighting(ctl, command, args);
    if (command == "upload") return CmdUpload(ctl, args);
    if (command == "reset") return CmdReset(ctl, args);
    if (command == "focus") return CmdFocus(ctl, args);
    return CmdRemap(ctl, args);
}

// The pages of a running window that `command` may have changed; 0 for commands that only read.
int ReloadMaskOf(const std::string& command) {
    static const std::map<std::string, int> masks = {
        {"profile", LOAD_PROFILES}, {"key", LOAD_PROFILES},    {"macro", LOAD_MACROS | LOAD_PROFILES},
        {"light", LOAD_LIGHTING},   {"colors", LOAD_LIGHTING}, {"reset", LOAD_ALL},
    };
    const auto found = masks.find(command);
    return found == masks.end() ? 0 : found->second;
}

// The options before the command and the global ones anywhere after it.
struct CtlOptions {
    std::optional<ConnectionModeCode> simulate;
    bool json = false;
    bool quiet = false;
    bool force = false;
};

// Takes --json, --quiet and --force out of `rest`, where they may stand anywhere.
void TakeGlobalOptions(Args& rest, CtlOptions& options) {
    std::erase_if(rest, [&](const std::string& word) {
        bool* flag = word == "--json"    ? &options.json
                     : word == "--quiet" ? &options.quiet
                     : word == "--force" ? &options.force
                                         : nullptr;
        if (flag) *flag = true;
        return flag != nullptr;
    });
}

int PrintVersion(std::ostream& out, std::ostream& err) {
    // Only reads, like molvane --version: no database, no keyboard.
    DeviceCatalogue catalogue;
    if (!LoadDeviceCatalogue(GetCataloguePath(), catalogue) || catalogue.m_software.m_version.empty()) {
        err << "molvanectl: --version: " << GetCataloguePath() << ": no version in the catalogue\n";
        return CTL_USAGE;
    }
    out << "molvanectl " << catalogue.m_software.m_version << "\n";
    return CTL_OK;
}

// Help for `command` (nullptr: the overall usage).
int PrintHelp(const std::string& command, std::ostream& out, std::ostream& err) {
    if (command.empty()) {
        PrintUsage(out);
        return CTL_OK;
    }
    if (command == "light" || command == "colors")
        return RunLightingCommand({command, "--help"}, LightingCommandContext{}, out, err);
    if (const CommandHelp* help = FindCommand(command)) {
        PrintCommandHelp(out, *help);
        if (command == "profile" || command == "focus") out << FocusAvailability() << "\n";
        return CTL_OK;
    }
    err << "molvanectl: help: unknown command " << command << DidYouMean(command, CommandNames())
        << "; molvanectl --help lists the commands\n";
    return CTL_USAGE;
}

} // namespace

int RunMolvaneCtl(const std::vector<std::string>& args, const CtlControllerOpener& open, std::ostream& out,
                  std::ostream& err) {
    size_t next = 0;
    CtlOptions options;
    for (; next < args.size() && args[next].starts_with("-"); ++next) {
        const std::string& option = args[next];
        if (option == "--help" || option == "-h") return PrintHelp({}, out, err);
        if (option == "--version") return PrintVersion(out, err);
        if (option == "--json" || option == "--quiet" || option == "--force") {
            Args one = {option};
            TakeGlobalOptions(one, options);
            continue;
        }
        if (option == "--simulate" || option == "--simulate=0" || option == "--simulate=1" ||
            option == "--simulate=2") {
            options.simulate = static_cast<ConnectionModeCode>(option.size() > 11 ? option[11] - '0' : 0);
            continue;
        }
        if (option.starts_with("--simulate=")) {
            err << "molvanectl: " << option
                << ": unknown option value: --simulate takes 0 (cable), 1 (receiver) or 2 (Bluetooth)\n";
            return CTL_USAGE;
        }
        err << "molvanectl: unknown option " << option
            << DidYouMean(option, {"--simulate", "--json", "--quiet", "--force", "--help", "--version"})
            << "; molvanectl --help lists the options\n";
        return CTL_USAGE;
    }
    if (next == args.size()) {
        PrintUsage(err);
        return CTL_USAGE;
    }
    const std::string command = args[next];
    Args rest(args.begin() + static_cast<long>(next) + 1, args.end());
    if (command == "help") return PrintHelp(rest.empty() ? std::string() : rest[0], out, err);
    const CommandHelp* help = FindCommand(command);
    if (help == nullptr) {
        err << "molvanectl: unknown command " << command << DidYouMean(command, CommandNames())
            << "; molvanectl --help lists the commands\n";
        return CTL_USAGE;
    }
    TakeGlobalOptions(rest, options);
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end() ||
        std::find(rest.begin(), rest.end(), "-h") != rest.end())
        return PrintHelp(command, out, err);

    if (command == "doctor") {
        if (!rest.empty()) {
            err << "molvanectl: doctor: takes no arguments\nusage: molvanectl doctor\n";
            return CTL_USAGE;
        }
        std::optional<int> mode;
        if (options.simulate) mode = static_cast<int>(*options.simulate);
        return PrintDoctorReport(RunDoctorChecks(DoctorEnvironment::OfThisProcess(mode)), out);
    }
    std::string error;
    std::unique_ptr<ICtlController> controller = open(options.simulate, error);
    if (!controller) {
        err << "molvanectl: " << command << ": " << error << "\n";
        return CTL_USAGE;
    }
    Ctl ctl{out, err, *controller};
    ctl.json = options.json;
    ctl.quiet = options.quiet;
    ctl.force = options.force;
    if (const std::string problem = controller->DatabaseProblem(); !problem.empty() && command != "reset") {
        Fail(ctl, CTL_USAGE, command, problem);
        err << "molvanectl: 'molvanectl reset --yes' keeps that file aside under a new name and starts a new "
               "database (every profile and macro is lost; no keyboard is needed)\n";
        return CTL_USAGE;
    }
    int code = Dispatch(ctl, command, rest);
    if (const char* how = SentBy(command, rest); code == CTL_OK && how) RemindToSend(ctl, how);
    // A listing cut short by a failed read, or a write whose failure went unnoticed, is no success.
    if (const std::string problem = controller->DatabaseProblem();
        code == CTL_OK && !problem.empty() && command != "reset")
        code = Fail(ctl, CTL_USAGE, command, problem);
    controller.reset();
    // A running window shows what changed at once instead of stale pages.
    if (const int mask = ReloadMaskOf(command); code == CTL_OK && mask != 0)
        (void)SingleInstance::SendCommand("reload " + std::to_string(mask));
    return code;
}
