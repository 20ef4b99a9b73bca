// A picture of the main window with the dialogs open over it, for screenshots and tests.
#pragma once

#include <string>

namespace TavikUI {
class MDialog;
}

// Paints what is pending and writes the main window with every visible dialog of the program
// composed at its place over it, as a PNG at the windows' scale. False when nothing could be written.
bool WriteScreenCapture(TavikUI::MDialog& main, const std::string& path);
