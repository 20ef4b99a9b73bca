// molvanectl doctor: what the window and the keyboard need from this system, one check per line, with
// the command that fixes each failure. Every probe reads below the paths of a DoctorEnvironment, so
// the checks run on fixture trees as well as on the real system.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

enum class DoctorLevel { Ok, Warning, Failure };

struct DoctorCheck {
    std::string m_name; // "keyboard", "udev rules", ...
    DoctorLevel m_level = DoctorLevel::Ok;
    std::string m_detail; // what was found
    std::string m_fix;    // the command or step that fixes a warning or failure; empty when ok
    bool m_essential =
        false; // a setup problem the window reports at start (an unplugged keyboard is not one)
};

struct DoctorEnvironment {
    std::string m_root;       // prefix of /dev, /sys, /proc, /etc, /run and /usr/lib; "" on the real system
    std::string m_dataFolder; // the program's shipped data (config.xml, driver/), ending in '/'
    std::string m_userDataFolder; // $XDG_DATA_HOME/<product>/
    std::string m_configHome;     // $XDG_CONFIG_HOME/
    std::string m_runtimeDir;     // $XDG_RUNTIME_DIR/, "" when unset
    std::string m_productName = "Molvane";
    std::optional<int> m_simulate; // the connection mode of the emulated keyboard, when one stands in
    // Whether this user may open the file with access(2)'s mode (R_OK, W_OK, X_OK).
    std::function<bool(const std::string& path, int mode)> m_canAccess;
    // The names on the session bus (owned and activatable); nothing when there is no bus.
    std::function<std::optional<std::vector<std::string>>()> m_busNames;
    // Whether another process holds the input node grabbed.
    std::function<bool(const std::string& path)> m_grabbedElsewhere;
    // Whether a Molvane window runs (and so holds the keyboard's key nodes itself).
    std::function<bool()> m_windowRunning;
    // The focus source that applies here ("X11", ...), or "" with the reason it set; unset: not checked.
    std::function<std::string(std::string& whyNot)> m_focusSource;

    // This process's environment: the real root, the XDG folders, access(2), the session bus.
    static DoctorEnvironment OfThisProcess(std::optional<int> simulate);
};

std::vector<DoctorCheck> RunDoctorChecks(const DoctorEnvironment& environment);
// The first essential failure, for the window's notice at start; nothing when all are fine.
std::optional<DoctorCheck> FirstEssentialFailure(const std::vector<DoctorCheck>& checks);
// "uinput: /dev/uinput is missing ... Fix: sudo modprobe uinput", for the window's home page.
std::string DoctorNoticeLine(const DoctorCheck& check);
// Prints one line per check; returns 0 when no check failed, 1 otherwise.
int PrintDoctorReport(const std::vector<DoctorCheck>& checks, std::ostream& out);
