// Product name and folders; the base folders follow the XDG base-directory rules.
#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MOLVANE_INSTALL_DATA_FOLDER
// Default install location of the data unless the build defines its own; FindDataFolder checks it
// last.
#define MOLVANE_INSTALL_DATA_FOLDER "/usr/local/share/molvane/"
#endif
#ifndef MOLVANE_DATA_FROM_BIN
// Data path relative to the executable's folder, for bin/ and share/ folders under one prefix.
#define MOLVANE_DATA_FROM_BIN "../share/molvane/"
#endif

namespace {

// Guards g_productName and g_moduleFolderOverride, which any thread may set and read.
std::mutex g_mutex;
std::string g_productName = "Molvane";
// Empty means no override, and GetModuleFolder returns the detected folder.
std::string g_moduleFolderOverride;

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// $HOME counts only when absolute; otherwise the password database, and "/tmp/" when both fail.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return WithSlash(home);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return WithSlash(pw->pw_dir);
    return "/tmp/";
}

// An XDG variable counts only when it holds an absolute path; otherwise the default below $HOME.
std::string XdgFolder(const char* variable, const char* defaultBelowHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return WithSlash(value);
    return HomeFolder() + defaultBelowHome;
}

} // namespace

// The first folder holding a regular file config.xml wins: the executable's own folder, then the
// relative data path, then the installed one; with none, the executable's folder. From
// "/opt/m/bin/" the second candidate is "/opt/m/share/molvane/".
std::string FindDataFolder(const std::string& exeFolder) {
    if (IsFile(exeFolder + "config.xml")) return exeFolder;
    const std::string beside =
        WithSlash(std::filesystem::path(exeFolder + MOLVANE_DATA_FROM_BIN).lexically_normal().string());
    if (IsFile(beside + "config.xml")) return beside;
    const std::string installed = WithSlash(MOLVANE_INSTALL_DATA_FOLDER);
    if (IsFile(installed + "config.xml")) return installed;
    return exeFolder;
}

void SetProductName(const std::string& name) {
    std::lock_guard lock(g_mutex);
    g_productName = name;
}

std::string GetProductName() {
    std::lock_guard lock(g_mutex);
    return g_productName;
}

std::string GetExecutableFolder() {
    static const std::string folder = [] {
        std::string path(4096, '\0');
        // readlink does not terminate the path, so the string is cut to the returned length.
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
        if (n <= 0) return std::string("./");
        path.resize(static_cast<size_t>(n));
        // Keeps the trailing slash: "/opt/m/bin/molvane" gives "/opt/m/bin/".
        return path.substr(0, path.rfind('/') + 1);
    }();
    return folder;
}

std::string GetModuleFolder() {
    // Detected once on the first call; SetModuleFolder only overrides it and never triggers a new
    // search.
    static const std::string found = FindDataFolder(GetExecutableFolder());
    std::lock_guard lock(g_mutex);
    return g_moduleFolderOverride.empty() ? found : g_moduleFolderOverride;
}

void SetModuleFolder(const std::string& folder) {
    std::lock_guard lock(g_mutex);
    // An empty folder clears the override.
    g_moduleFolderOverride = folder.empty() ? std::string() : WithSlash(folder);
}

std::string GetUserDataFolder() {
    // The product name is read on each call, so SetProductName changes every path built after it.
    return XdgFolder("XDG_DATA_HOME", ".local/share/") + GetProductName() + "/";
}

std::string GetDatabaseFolder() {
    return GetUserDataFolder() + "db/";
}

std::string GetSkinFolder() {
    return GetModuleFolder() + "skins/theme1/";
}

std::string GetConfigBaseFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config/");
}

bool MakeDirectoryPath(const std::string& path) {
    if (path.empty()) return false;
    if (IsDirectory(path)) return true;
    // Create each prefix in turn; failures in between are left to the final check.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
    }
    // EEXIST also comes from a file in the way, so IsDirectory decides the result.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return IsDirectory(path);
}
