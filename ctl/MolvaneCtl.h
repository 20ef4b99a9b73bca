// molvanectl: profiles, keys, macros, lighting and uploads from the command line.
#pragma once

#include "ctl/CtlExit.h"
#include "ctl/ICtlController.h"

#include <iosfwd>
#include <string>
#include <vector>

// Runs one command line (without the program name) on the controller `open` gives, which is opened
// only for a command that needs it; returns the exit code.
int RunMolvaneCtl(const std::vector<std::string>& args, const CtlControllerOpener& open, std::ostream& out,
                  std::ostream& err);
