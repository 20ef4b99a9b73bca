// molvanectl's controller: the window's KeyboardController behind the command line's interface,
// with a front end that keeps the worker's job results for the command that waits on them.
#pragma once

#include "ctl/ICtlController.h"

#include <memory>
#include <optional>
#include <string>

// Chooses the language, connects the link (or the emulator in `simulate`), opens the database, reads
// the catalogue and layout and loads the profile and macro pages; null with `error` set on failure.
std::unique_ptr<ICtlController> OpenKeyboardCtlController(std::optional<ConnectionModeCode> simulate,
                                                          std::string& error);
