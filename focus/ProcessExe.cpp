#include "focus/ProcessExe.h"

#include <climits>
#include <unistd.h>

std::string ExePathOf(pid_t pid) {
    if (pid <= 0) return "";
    char path[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), path, sizeof path);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof path)) return "";
    return std::string(path, static_cast<size_t>(n));
}
