// The doctor's probes: sysfs and /dev for the keyboard, the udev rule folders, the session bus, the
// sound server's sockets, and the user's folders, settings, database and autostart entry.
#include "ctl/Doctor.h"

#include "device/DeviceCatalogue.h"
#include "focus/FocusSources.h"
#include "platform/Folders.h"
#include "platform/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/input.h>
#include <ostream>
#include <sqlite3.h>
#include <sstream>
#include <sys/ioctl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kRulesName = "70-molvane.rules";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string Hex4(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
    return text;
}

// Lower-case "2f5a:7101" pairs of the catalogue's connection modes.
std::vector<std::pair<std::string, std::string>> KeyboardIds(const DoctorEnvironment& env) {
    DeviceCatalogue catalogue;
    std::vector<std::pair<std::string, std::string>> ids;
    if (LoadDeviceCatalogue(env.m_dataFolder + "config.xml", catalogue))
        for (const DeviceDescriptor& mode : catalogue.m_modes)
            ids.emplace_back(Hex4(mode.m_vendorId), Hex4(mode.m_productId));
    return ids;
}

std::string InstallCommand(const DoctorEnvironment& env) {
    return "sudo sh " + env.m_dataFolder + "driver/install.sh";
}

// Entries of a sysfs class folder, sorted so the report reads the same every time.
std::vector<std::string> ClassEntries(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// The hidraw nodes whose HID_ID names one of the keyboard's modes ("0003:00002F5A:00007101").
std::vector<std::string> KeyboardHidraws(const DoctorEnvironment& env,
                                         const std::vector<std::pair<std::string, std::string>>& ids) {
    std::vector<std::string> nodes;
    const std::string folder = env.m_root + "/sys/class/hidraw";
    for (const std::string& name : ClassEntries(folder, "hidraw")) {
        std::string uevent = ReadFile(folder + "/" + name + "/device/uevent");
        for (char& c : uevent)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& [vendor, product] : ids)
            if (uevent.find(":0000" + vendor + ":0000" + product) != std::string::npos) {
                nodes.push_back(name);
                break;
            }
    }
    return nodes;
}

// The event nodes whose input device carries one of the keyboard's ids.
std::vector<std::string> KeyboardEventNodes(const DoctorEnvironment& env,
                                            const std::vector<std::pair<std::string, std::string>>& ids) {
    std::vector<std::string> nodes;
    const std::string folder = env.m_root + "/sys/class/input";
    for (const std::string& name : ClassEntries(folder, "event")) {
        const std::string vendor = Trimmed(ReadFile(folder + "/" + name + "/device/id/vendor"));
        const std::string product = Trimmed(ReadFile(folder + "/" + name + "/device/id/product"));
        for (const auto& id : ids)
            if (vendor == id.first && product == id.second) {
                nodes.push_back(name);
                break;
            }
    }
    return nodes;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

DoctorCheck Check(const char* name, bool essential) {
    DoctorCheck check;
    check.m_name = name;
    check.m_essential = essential;
    return check;
}

void Fail(DoctorCheck& check, DoctorLevel level, std::string detail, std::string fix) {
    check.m_level = level;
    check.m_detail = std::move(detail);
    check.m_fix = std::move(fix);
}

DoctorCheck KeyboardCheck(const DoctorEnvironment& env,
                          const std::vector<std::pair<std::string, std::string>>& ids,
                          const std::vector<std::string>& hidraws) {
    DoctorCheck check = Check("keyboard", true);
    if (env.m_simulate) {
        check.m_detail =
            "the emulated keyboard stands in (connection mode " + std::to_string(*env.m_simulate) + ")";
        return check;
    }
    if (ids.empty()) {
        Fail(check, DoctorLevel::Failure, "no keyboard models in " + env.m_dataFolder + "config.xml",
             "reinstall the program: its data folder is incomplete");
        return check;
    }
    if (hidraws.empty()) {
        check.m_essential = false; // the window's home page says so itself
        Fail(check, DoctorLevel::Failure,
             "no HID interface of the keyboard (USB id " + ids.front().first + ":" + ids.front().second +
                 " or its other modes) is present",
             "connect the keyboard by cable, plug in its receiver or pair it over Bluetooth");
        return check;
    }
    std::vector<std::string> closed;
    for (const std::string& name : hidraws)
        if (!env.m_canAccess(env.m_root + "/dev/" + name, R_OK | W_OK)) closed.push_back("/dev/" + name);
    if (!closed.empty()) {
        Fail(check, DoctorLevel::Failure,
             Joined(closed) + " cannot be opened for reading and writing by this user",
             InstallCommand(env) + ", then unplug and reconnect the keyboard");
        return check;
    }
    check.m_detail = "HID interfaces " + Joined(hidraws) + " present and open to this user";
    return check;
}

DoctorCheck RulesCheck(const DoctorEnvironment& env) {
    DoctorCheck check = Check("udev rules", true);
    const std::string shipped = ReadFile(env.m_dataFolder + "driver/" + kRulesName);
    // udev takes a rules file name from the first of these folders that has it.
    for (const char* folder : {"/etc/udev/rules.d/", "/run/udev/rules.d/", "/usr/lib/udev/rules.d/",
                               "/lib/udev/rules.d/", "/usr/local/lib/udev/rules.d/"}) {
        const std::string path = env.m_root + folder + kRulesName;
        if (!Exists(path)) continue;
        if (!shipped.empty() && ReadFile(path) != shipped) {
            Fail(check, DoctorLevel::Failure,
                 std::string(folder) + kRulesName + " differs from this version's rules",
                 InstallCommand(env));
            return check;
        }
        check.m_detail = std::string(folder) + kRulesName + " matches this version";
        return check;
    }
    Fail(check, DoctorLevel::Failure, std::string(kRulesName) + " is not installed in a udev rules folder",
         InstallCommand(env));
    return check;
}

DoctorCheck UinputCheck(const DoctorEnvironment& env) {
    DoctorCheck check = Check("uinput", true);
    const std::string path = env.m_root + "/dev/uinput";
    if (!Exists(path))
        Fail(check, DoctorLevel::Failure, "/dev/uinput is missing (software remapping needs it)",
             "sudo modprobe uinput (the installed modules-load.d entry loads it at every boot)");
    else if (!env.m_canAccess(path, W_OK))
        Fail(check, DoctorLevel::Failure, "/dev/uinput is not writable by this user", InstallCommand(env));
    else
        check.m_detail = "/dev/uinput present and writable";
    return check;
}

DoctorCheck KeyNodesCheck(const DoctorEnvironment& env, const std::vector<std::string>& events,
                          bool keyboard) {
    DoctorCheck check = Check("key nodes", true);
    if (env.m_simulate) {
        check.m_detail = "the emulated keyboard has no input nodes to read";
        return check;
    }
    if (events.empty()) {
        Fail(check, DoctorLevel::Warning,
             keyboard ? "the keyboard has no input event nodes" : "not checked without a keyboard",
             keyboard ? "reconnect the keyboard" : "connect the keyboard and run molvanectl doctor again");
        return check;
    }
    std::vector<std::string> closed;
    for (const std::string& name : events)
        if (!env.m_canAccess(env.m_root + "/dev/input/" + name, R_OK)) closed.push_back("/dev/input/" + name);
    if (!closed.empty())
        Fail(check, DoctorLevel::Failure,
             Joined(closed) + " cannot be read by this user (the key filter needs them)",
             InstallCommand(env) + ", then unplug and reconnect the keyboard");
    else
        check.m_detail = "input nodes " + Joined(events) + " readable";
    return check;
}

// The processes holding `node` open, by their /proc entries: "1234 (name)".
std::vector<std::string> Holders(const DoctorEnvironment& env, const std::string& node) {
    std::vector<std::string> holders;
    std::error_code ec;
    for (const auto& process : fs::directory_iterator(env.m_root + "/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code fdError;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd.path(), linkError).string() == node) {
                holders.push_back(pid + " (" + Trimmed(ReadFile(process.path().string() + "/comm")) + ")");
                break;
            }
        }
    }
    return holders;
}

DoctorCheck GrabCheck(const DoctorEnvironment& env, const std::vector<std::string>& events) {
    DoctorCheck check = Check("key grab", false);
    std::vector<std::string> grabbed;
    for (const std::string& name : events)
        if (env.m_canAccess(env.m_root + "/dev/input/" + name, R_OK) &&
            env.m_grabbedElsewhere(env.m_root + "/dev/input/" + name))
            grabbed.push_back("/dev/input/" + name);
    if (grabbed.empty()) {
        check.m_detail = events.empty() ? "no key nodes to check" : "no other process holds the keys";
        return check;
    }
    if (env.m_windowRunning()) {
        check.m_detail =
            "the " + env.m_productName + " window holds the keys (it carries out the assignments)";
        return check;
    }
    std::vector<std::string> holders;
    for (const std::string& node : grabbed)
        for (const std::string& holder : Holders(env, node))
            if (std::find(holders.begin(), holders.end(), holder) == holders.end()) holders.push_back(holder);
    Fail(check, DoctorLevel::Failure,
         "another process has grabbed " + Joined(grabbed) +
             (holders.empty() ? "" : ": held open by " + Joined(holders)),
         holders.empty() ? "end the other key remapper"
                         : "end the other key remapper (kill " +
                               holders.front().substr(0, holders.front().find(' ')) + ")");
    return check;
}

void BusChecks(const DoctorEnvironment& env, std::vector<DoctorCheck>& checks) {
    DoctorCheck bus = Check("session bus", false);
    DoctorCheck tray = Check("tray", false);
    DoctorCheck portal = Check("desktop portal", false);
    const std::optional<std::vector<std::string>> names = env.m_busNames();
    if (!names) {
        Fail(bus, DoctorLevel::Warning, "no session bus: no tray icon, notifications or desktop file dialogs",
             "start it from a desktop session, where DBUS_SESSION_BUS_ADDRESS is set");
        checks.push_back(bus);
        return;
    }
    bus.m_detail = "present";
    checks.push_back(bus);
    auto has = [&names](const char* name) {
        return std::find(names->begin(), names->end(), name) != names->end();
    };
    if (has("org.kde.StatusNotifierWatcher"))
        tray.m_detail = "a StatusNotifierWatcher is on the bus";
    else
        Fail(tray, DoctorLevel::Warning,
             "no StatusNotifierWatcher: the window cannot wait in the notification area",
             "on GNOME install and enable the AppIndicator extension (gnome-shell-extension-appindicator)");
    checks.push_back(tray);
    if (has("org.freedesktop.portal.Desktop"))
        portal.m_detail = "org.freedesktop.portal.Desktop is on the bus";
    else
        Fail(portal, DoctorLevel::Warning, "no desktop portal: file dialogs fall back to the program's own",
             "sudo apt install xdg-desktop-portal-gtk");
    checks.push_back(portal);
}

DoctorCheck AudioCheck(const DoctorEnvironment& env) {
    DoctorCheck check = Check("sound monitor", false);
    // PipeWire's PulseAudio service listens on the same socket as PulseAudio; the music effect reads
    // the default output's monitor through it.
    if (!env.m_runtimeDir.empty() && Exists(env.m_runtimeDir + "pulse/native"))
        check.m_detail = "a PulseAudio server (or PipeWire's) offers the output monitor at " +
                         env.m_runtimeDir + "pulse/native";
    else
        Fail(check, DoctorLevel::Warning, "no PulseAudio or PipeWire server: the music effect hears nothing",
             "sudo apt install pipewire-pulse, then log out and in");
    return check;
}

// A folder (or where it will be created) must be readable and writable by this user.
DoctorCheck FolderCheck(const DoctorEnvironment& env, const char* name, const std::string& folder) {
    DoctorCheck check = Check(name, true);
    std::string existing = folder;
    while (!existing.empty() && !Exists(existing)) {
        if (existing.back() == '/') existing.pop_back();
        existing = existing.substr(0, existing.rfind('/') + 1);
    }
    if (existing.empty()) existing = "/";
    if (!env.m_canAccess(existing, R_OK | W_OK | X_OK))
        Fail(check, DoctorLevel::Failure, existing + " is not readable and writable by this user",
             "sudo chown -R $USER: " + existing);
    else
        check.m_detail = existing == folder ? folder + " readable and writable"
                                            : folder + " is created at the first start";
    return check;
}

void DatabaseChecks(const DoctorEnvironment& env, std::vector<DoctorCheck>& checks) {
    const std::string folder = env.m_userDataFolder + "db/";
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().string().ends_with("_data_v14.db")) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        DoctorCheck check = Check("database", true);
        check.m_detail = "none yet; created at the first start";
        checks.push_back(check);
    }
    for (const std::string& file : files) {
        DoctorCheck check = Check("database", true);
        if (!env.m_canAccess(file, R_OK | W_OK)) {
            Fail(check, DoctorLevel::Failure, file + " is not readable and writable by this user",
                 "sudo chown $USER: '" + file + "'");
            checks.push_back(check);
            continue;
        }
        sqlite3* db = nullptr;
        std::string result;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_exec(
                db, "PRAGMA integrity_check",
                [](void* out, int columns, char** values, char**) {
                    if (columns > 0 && values[0]) *static_cast<std::string*>(out) += values[0];
                    return 0;
                },
                &result, nullptr);
            if (result.empty()) result = sqlite3_errmsg(db);
        } else {
            result = db ? sqlite3_errmsg(db) : "cannot be opened";
        }
        sqlite3_close(db);
        if (result != "ok")
            Fail(check, DoctorLevel::Failure, file + " fails its integrity check (" + result + ")",
                 "mv '" + file + "' '" + file + ".damaged' (a new database is created at the next start)");
        else
            check.m_detail = file + " passes its integrity check";
        checks.push_back(check);
    }
}

DoctorCheck SettingsCheck(const DoctorEnvironment& env) {
    DoctorCheck check = Check("settings", true);
    const std::string path = env.m_configHome + env.m_productName + "/settings.ini";
    if (!Exists(path))
        check.m_detail = "no settings file yet; the defaults apply";
    else if (!env.m_canAccess(path, R_OK | W_OK))
        Fail(check, DoctorLevel::Failure, path + " is not readable and writable by this user",
             "sudo chown $USER: '" + path + "'");
    else
        check.m_detail = path + " readable and writable";
    return check;
}

DoctorCheck AutostartCheck(const DoctorEnvironment& env) {
    DoctorCheck check = Check("autostart", false);
    const std::string path = env.m_configHome + "autostart/" + env.m_productName + ".desktop";
    if (!Exists(path)) {
        check.m_detail = "off (no " + path + ")";
        return check;
    }
    std::istringstream lines(ReadFile(path));
    std::string program;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("Exec=")) {
            program = line.substr(5);
            if (program.starts_with('"')) program = program.substr(1, program.find('"', 1) - 1);
            program = program.substr(0, program.find(' '));
        }
    if (program.empty() || !env.m_canAccess(env.m_root + program, X_OK))
        Fail(check, DoctorLevel::Warning,
             path + " starts " + (program.empty() ? "nothing" : program) + ", which is not a program",
             "rm '" + path + "' and turn start at login on again in the window's settings");
    else
        check.m_detail = "on, starting " + program;
    return check;
}

std::optional<std::vector<std::string>> SessionBusNames() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return std::nullopt;
    char** acquired = nullptr;
    char** activatable = nullptr;
    std::optional<std::vector<std::string>> names;
    if (sd_bus_list_names(bus, &acquired, &activatable) >= 0) {
        names.emplace();
        for (char** list : {acquired, activatable})
            for (char** name = list; name && *name; ++name) {
                names->push_back(*name);
                free(*name);
            }
    }
    free(acquired);
    free(activatable);
    sd_bus_unref(bus);
    return names;
}

// A grab held by someone else makes ours fail with EBUSY; ours is released at once.
bool GrabbedElsewhere(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool busy = false;
    if (ioctl(fd, EVIOCGRAB, 1) == 0)
        ioctl(fd, EVIOCGRAB, 0);
    else
        busy = errno == EBUSY;
    close(fd);
    return busy;
}

std::string XdgHome(const char* variable, const char* belowHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return std::string(value) + "/";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/" + belowHome;
}

} // namespace

DoctorEnvironment DoctorEnvironment::OfThisProcess(std::optional<int> simulate) {
    DoctorEnvironment env;
    env.m_dataFolder = GetModuleFolder();
    env.m_userDataFolder = GetUserDataFolder();
    env.m_configHome = XdgHome("XDG_CONFIG_HOME", ".config/");
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        env.m_runtimeDir = std::string(runtime) + "/";
    env.m_productName = GetProductName();
    env.m_simulate = simulate;
    env.m_canAccess = [](const std::string& path, int mode) { return access(path.c_str(), mode) == 0; };
    env.m_busNames = SessionBusNames;
    env.m_grabbedElsewhere = GrabbedElsewhere;
    env.m_windowRunning = [] { return SingleInstance::IsHeldElsewhere(); };
    env.m_focusSource = [](std::string& whyNot) {
        std::unique_ptr<IFocusSource> source = OpenFocusSource(nullptr, whyNot);
        return source ? std::string(source->Name()) : std::string();
    };
    return env;
}

// Profiles that follow the focused program need a source for the desktop; without one nothing
// else changes, so this is never more than a warning.
std::optional<DoctorCheck> FocusCheck(const DoctorEnvironment& env) {
    if (!env.m_focusSource) return std::nullopt;
    DoctorCheck check = Check("focus", false);
    std::string whyNot;
    const std::string name = env.m_focusSource(whyNot);
    if (!name.empty()) {
        check.m_detail = "profiles follow the focused program through the " + name + " source";
        return check;
    }
    check.m_level = DoctorLevel::Warning;
    check.m_detail = "profiles cannot follow the focused program: " + whyNot;
    return check;
}

std::vector<DoctorCheck> RunDoctorChecks(const DoctorEnvironment& env) {
    std::vector<DoctorCheck> checks;
    const auto ids = KeyboardIds(env);
    const std::vector<std::string> hidraws = KeyboardHidraws(env, ids);
    const std::vector<std::string> events =
        env.m_simulate ? std::vector<std::string>{} : KeyboardEventNodes(env, ids);
    checks.push_back(KeyboardCheck(env, ids, hidraws));
    checks.push_back(RulesCheck(env));
    checks.push_back(UinputCheck(env));
    checks.push_back(KeyNodesCheck(env, events, !hidraws.empty()));
    checks.push_back(GrabCheck(env, events));
    BusChecks(env, checks);
    checks.push_back(AudioCheck(env));
    checks.push_back(FolderCheck(env, "data folder", env.m_userDataFolder));
    DatabaseChecks(env, checks);
    checks.push_back(SettingsCheck(env));
    checks.push_back(AutostartCheck(env));
    if (std::optional<DoctorCheck> focus = FocusCheck(env)) checks.push_back(*focus);
    return checks;
}

std::optional<DoctorCheck> FirstEssentialFailure(const std::vector<DoctorCheck>& checks) {
    for (const DoctorCheck& check : checks)
        if (check.m_essential && check.m_level == DoctorLevel::Failure) return check;
    return std::nullopt;
}

std::string DoctorNoticeLine(const DoctorCheck& check) {
    return check.m_name + ": " + check.m_detail + (check.m_fix.empty() ? "" : ". Fix: " + check.m_fix);
}

int PrintDoctorReport(const std::vector<DoctorCheck>& checks, std::ostream& out) {
    int code = 0;
    for (const DoctorCheck& check : checks) {
        const char* level = check.m_level == DoctorLevel::Ok        ? "ok     "
                            : check.m_level == DoctorLevel::Warning ? "warning"
                                                                    : "FAILURE";
        out << level << "  " << check.m_name << ": " << check.m_detail;
        if (!check.m_fix.empty()) out << "; fix: " << check.m_fix;
        out << "\n";
        if (check.m_level == DoctorLevel::Failure) code = 1;
    }
    return code;
}
