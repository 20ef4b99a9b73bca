// A focused window's process as a program path: what every focus source that learns a pid asks.
#pragma once

#include <string>
#include <sys/types.h>

// The resolved /proc/PID/exe, empty when the process is gone or not ours to read. A program whose
// file was deleted or replaced since it started gives the path it was started from.
std::string ExePathOf(pid_t pid);
