// The process entry of molvane: the window program.
#pragma once

#include <iosfwd>

class KeyboardDlg;
class SoftwareRemapping;

// Options, start-up, the window and its loop. Returns the exit code: 1 when there is no display.
int RunMolvaneWindow(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// While the panic combination keeps software remapping paused, the home page says so and how it resumes.
void ShowRemappingPauses(SoftwareRemapping& remapping, KeyboardDlg& window);
