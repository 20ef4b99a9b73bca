// The process entry of molvane: the window program.
#pragma once

#include <iosfwd>

// Options, start-up, the window and its loop. Returns the exit code: 1 when there is no display.
int RunMolvaneWindow(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
