#include "focus/ProcessExe.h"

#include <climits>
#include <string_view>
#include <unistd.h>

std::string ExePathOf(pid_t pid) {
    if (pid <= 0) return "";
    char path[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), path, sizeof path);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof path)) return "";
    std::string exe(path, static_cast<size_t>(n));
    // A program whose file was replaced while it runs (an upgrade) reads as "<path> (deleted)": it is
    // still the program at that path, which is how the lists name it.
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.ends_with(kDeleted) && access(exe.c_str(), F_OK) != 0) exe.resize(exe.size() - kDeleted.size());
    return exe;
}
