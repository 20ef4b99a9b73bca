// molvanectl: profiles, keys, macros, lighting and uploads from the command line.
#pragma once

#include "ctl/CtlExit.h"

#include <iosfwd>
#include <string>
#include <vector>

// Runs one command line (without the program name); returns the exit code.
int RunMolvaneCtl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
