// molvanectl: one command per run over the controller's services, the database the window uses
// and the jobs the window queues.
#include "ctl/MolvaneCtl.h"

#include "ctl/Ctl.h"
#include "ctl/Doctor.h"
#include "ctl/LightingCommands.h"
#include "device/DeviceCatalogue.h"
#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "platform/SingleInstance.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string_view>

using namespace molvanectl;

namespace {

// One entry of the command table: `name` is the word matched exactly on the command line, `usage`
// follows "usage: molvanectl " in help and in Usage errors, and `text` is the body that "help
// COMMAND" prints under it.
struct CommandHelp {
    const char* name;
    const char* usage;
    const char* text;
};

// The order here is the order of the usage listing; every command RunMolvaneCtl accepts needs an
// entry, since a name not found here is refused before dispatch and Usage takes its usage line
// from here.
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

// Linear, case-sensitive search by exact name; "Profile" finds nothing and gives null.
const CommandHelp* FindCommand(const std::string& name) {
    for (const CommandHelp& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

// The candidates DidYouMean picks a suggestion from when a command name is unknown.
std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const CommandHelp& command : kCommands)
        names.push_back(command.name);
    return names;
}

void PrintUsage(std::ostream& out) {
    out << "usage: molvanectl [--simulate[=0|1|2]] [--json] [--quiet] COMMAND [ARGS]\n"
           "       molvanectl help [COMMAND] | COMMAND --help | --version\n\ncommands:\n";
    // light, colors and help are skipped here: PrintLightingUsage prints the lighting commands'
    // own lines just below, and help already appears in the second usage line.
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

// The command that sends what `command` `args` stored to the keyboard; null when it sends it
// itself or stores nothing the keyboard holds.
const char* SentBy(const std::string& command, const std::vector<std::string>& args) {
    // The first argument is the subcommand; with no arguments it is empty, so only "key" can match
    // then.
    const std::string sub = args.empty() ? std::string() : args[0];
    // A key assignment is stored in the current profile and reaches the keyboard only through an
    // upload.
    if (command == "key") return "molvanectl upload";
    // The keyboard's slots hold the keys of the profile last uploaded, and the macros on them.
    if (command == "profile" && (sub == "add" || sub == "select" || sub == "defaults" || sub == "import"))
        return "molvanectl upload";
    // Of the macro subcommands only these four bring the reminder; new, copy, rename, show, export
    // and import end without one.
    if (command == "macro" && (sub == "set" || sub == "add" || sub == "record" || sub == "delete"))
        return "molvanectl upload";
    // Colour changes are sent by their own apply command rather than by upload.
    if (command == "colors" && sub == "set") return "molvanectl colors apply";
    return nullptr;
}

// Says once per run that a stored change reaches the keyboard only with `how`.
void RemindToSend(Ctl& ctl, const char* how) {
    // Called only after a successful command; it writes to the error stream, so standard output
    // keeps only the command's own output, and --quiet drops it.
    if (!ctl.quiet) ctl.err << "molvanectl: stored; '" << how << "' sends it to the keyboard\n";
}

int CmdLighting(Ctl& ctl, const std::string& command, const Args& args) {
    // The effect list depends on the connection mode, so the keyboard is looked for first.
    ConnectKeyboard(ctl);
    // The page is loaded only after ConnectKeyboard, so it is built for the connection just found,
    // if any.
    ctl.controller.LoadLightingPage();
    LightingCommandContext context;
    context.m_service = &ctl.controller.Lighting();
    // These callbacks capture `ctl` by reference, so the context is valid only during this call,
    // which is the only place it is used.
    context.m_keyboardPresent = [&ctl] { return ctl.controller.DeviceJobsAllowed(); };
    // Waits at most kJobTimeout for the keyboard jobs the lighting command queued.
    context.m_waitForJobs = [&ctl] { return ctl.controller.WaitUntilIdle(kJobTimeout); };
    context.m_text = [](int id) { return LoadText(id); };
    context.m_json = ctl.json;
    // RunLightingCommand takes the command word first, as PrintHelp's {command, "--help"} does:
    // command "colors" with arguments {"A", "B"} becomes {"colors", "A", "B"}.
    Args words = {command};
    words.insert(words.end(), args.begin(), args.end());
    return RunLightingCommand(words, context, ctl.out, ctl.err);
}

// Each handler gets the arguments after the command, with --json, --quiet and --force already
// taken out.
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
    // Only "remap" reaches this line: RunMolvaneCtl refuses names missing from kCommands and
    // handles help and doctor before it calls Dispatch.
    return CmdRemap(ctl, args);
}

// The pages of a running window that `command` may have changed; 0 for commands that only read.
int ReloadMaskOf(const std::string& command) {
    // Bit masks of LOAD_ flags: macro also reloads the profiles page, since deleting a macro
    // removes the key assignments that play it, and reset reloads every page. Commands absent
    // here, such as upload, remap or the listings, give 0 and send no reload.
    static const std::map<std::string, int> masks = {
        {"profile", LOAD_PROFILES}, {"key", LOAD_PROFILES},    {"macro", LOAD_MACROS | LOAD_PROFILES},
        {"light", LOAD_LIGHTING},   {"colors", LOAD_LIGHTING}, {"reset", LOAD_ALL},
    };
    const auto found = masks.find(command);
    return found == masks.end() ? 0 : found->second;
}

// The options before the command and the global ones anywhere after it.
struct CtlOptions {
    // Unset means a real keyboard is looked for; set means an emulated keyboard in that connection
    // mode.
    std::optional<ConnectionModeCode> simulate;
    bool json = false;
    bool quiet = false;
    bool force = false;
};

// Takes --json, --quiet and --force out of `rest`, where they may stand anywhere.
void TakeGlobalOptions(Args& rest, CtlOptions& options) {
    // Each recognised flag is removed wherever it stands and its field set; a repeated flag just
    // sets it again. So no command ever sees these words as arguments: "profile add --quiet" adds
    // an unnamed profile quietly.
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
    // A missing or unreadable catalogue and a catalogue without a version both end with the usage
    // code and print nothing on standard output.
    if (!LoadDeviceCatalogue(GetCataloguePath(), catalogue) || catalogue.m_software.m_version.empty()) {
        err << "molvanectl: --version: " << GetCataloguePath() << ": no version in the catalogue\n";
        return CTL_USAGE;
    }
    out << "molvanectl " << catalogue.m_software.m_version << "\n";
    return CTL_OK;
}

// Help for `command` (nullptr: the overall usage).
int PrintHelp(const std::string& command, std::ostream& out, std::ostream& err) {
    // An empty command, as from "help" alone, "--help" or "-h", prints the usage to standard
    // output with exit 0, unlike a bare "molvanectl", which prints it to the error stream with the
    // usage code.
    if (command.empty()) {
        PrintUsage(out);
        return CTL_OK;
    }
    // Lighting help comes from the lighting commands themselves with an empty context, so no
    // controller or keyboard is needed for it.
    if (command == "light" || command == "colors")
        return RunLightingCommand({command, "--help"}, LightingCommandContext{}, out, err);
    if (const CommandHelp* help = FindCommand(command)) {
        PrintCommandHelp(out, *help);
        // These two commands also print whether following the focus works on this system.
        if (command == "profile" || command == "focus") out << FocusAvailability() << "\n";
        return CTL_OK;
    }
    // An unknown name gets a suggestion from CommandNames and the usage exit code.
    err << "molvanectl: help: unknown command " << command << DidYouMean(command, CommandNames())
        << "; molvanectl --help lists the commands\n";
    return CTL_USAGE;
}

} // namespace

namespace molvanectl {

// Precondition: `command` must name an entry of kCommands, because FindCommand's result is used
// directly. It always returns CTL_USAGE, so callers can return its result as their own.
int Usage(Ctl& ctl, const char* command, const std::string& problem) {
    ctl.err << "molvanectl: " << command << ": " << problem << "\nusage: molvanectl "
            << FindCommand(command)->usage << "\n";
    return CTL_USAGE;
}

} // namespace molvanectl

int RunMolvaneCtl(const std::vector<std::string>& args, const CtlControllerOpener& open, std::ostream& out,
                  std::ostream& err) {
    // `next` walks the options that come before the command; the first word not starting with '-'
    // is the command.
    size_t next = 0;
    CtlOptions options;
    for (; next < args.size() && args[next].starts_with("-"); ++next) {
        const std::string& option = args[next];
        // Help and version end the run at once, whatever follows, before any controller is opened.
        if (option == "--help" || option == "-h") return PrintHelp({}, out, err);
        if (option == "--version") return PrintVersion(out, err);
        // Goes through TakeGlobalOptions on a one-word list, so these flags set the same fields
        // before the command as after it.
        if (option == "--json" || option == "--quiet" || option == "--force") {
            Args one = {option};
            TakeGlobalOptions(one, options);
            continue;
        }
        if (option == "--simulate" || option == "--simulate=0" || option == "--simulate=1" ||
            option == "--simulate=2") {
            // "--simulate=" is 11 characters, so index 11 holds the digit: "--simulate=2" gives
            // '2' - '0' = 2, while a plain "--simulate" (10 characters) gives 0, the cable mode.
            options.simulate = static_cast<ConnectionModeCode>(option.size() > 11 ? option[11] - '0' : 0);
            continue;
        }
        // Any other value, such as "--simulate=3", gets this message naming the allowed values
        // rather than the unknown-option one.
        if (option.starts_with("--simulate=")) {
            err << "molvanectl: " << option
                << ": unknown option value: --simulate takes 0 (cable), 1 (receiver) or 2 (Bluetooth)\n";
            return CTL_USAGE;
        }
        // Every other word starting with '-' before the command, a lone "-" included, is refused.
        err << "molvanectl: unknown option " << option
            << DidYouMean(option, {"--simulate", "--json", "--quiet", "--force", "--help", "--version"})
            << "; molvanectl --help lists the options\n";
        return CTL_USAGE;
    }
    // Options alone, or no words at all, leave no command.
    if (next == args.size()) {
        PrintUsage(err);
        return CTL_USAGE;
    }
    const std::string command = args[next];
    Args rest(args.begin() + static_cast<long>(next) + 1, args.end());
    // help takes at most its first argument and ignores the rest; global options are not taken out
    // for it, so "help --json" looks "--json" up as a command and reports it unknown.
    if (command == "help") return PrintHelp(rest.empty() ? std::string() : rest[0], out, err);
    const CommandHelp* help = FindCommand(command);
    if (help == nullptr) {
        err << "molvanectl: unknown command " << command << DidYouMean(command, CommandNames())
            << "; molvanectl --help lists the commands\n";
        return CTL_USAGE;
    }
    // Global options come out only once the command is known; after that, --help or -h anywhere
    // among the arguments shows this command's help instead of running it.
    TakeGlobalOptions(rest, options);
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end() ||
        std::find(rest.begin(), rest.end(), "-h") != rest.end())
        return PrintHelp(command, out, err);

    // doctor never opens the controller; a --simulate mode is handed on as an int.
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
    // The controller is opened only here, after help, version and doctor; a null result ends with
    // its error message and the usage code.
    std::unique_ptr<ICtlController> controller = open(options.simulate, error);
    if (!controller) {
        err << "molvanectl: " << command << ": " << error << "\n";
        return CTL_USAGE;
    }
    Ctl ctl{out, err, *controller};
    ctl.json = options.json;
    ctl.quiet = options.quiet;
    ctl.force = options.force;
    // A database problem found on opening blocks every command but reset, which is the way out the
    // next message offers.
    if (const std::string problem = controller->DatabaseProblem(); !problem.empty() && command != "reset") {
        Fail(ctl, CTL_USAGE, command, problem);
        err << "molvanectl: 'molvanectl reset --yes' keeps that file aside under a new name and starts a new "
               "database (every profile and macro is lost; no keyboard is needed)\n";
        return CTL_USAGE;
    }
    int code = Dispatch(ctl, command, rest);
    // The reminder comes only after success, and is chosen from the arguments left once global
    // options were taken out.
    if (const char* how = SentBy(command, rest); code == CTL_OK && how) RemindToSend(ctl, how);
    // A listing cut short by a failed read, or a write whose failure went unnoticed, is no success.
    if (const std::string problem = controller->DatabaseProblem();
        code == CTL_OK && !problem.empty() && command != "reset")
        code = Fail(ctl, CTL_USAGE, command, problem);
    // The controller is destroyed here, so the reload message below is sent only after it has
    // closed; the reload goes out only on success with a nonzero mask, and its result is
    // discarded.
    controller.reset();
    // A running window shows what changed at once instead of stale pages.
    if (const int mask = ReloadMaskOf(command); code == CTL_OK && mask != 0)
        (void)SingleInstance::SendCommand("reload " + std::to_string(mask));
    // The command's own code, or CTL_USAGE from a database problem noticed after it ran; sending
    // the reload never changes it.
    return code;
}
