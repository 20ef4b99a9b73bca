// Exit codes of molvanectl, shared by every command it runs.
#pragma once

// A plain enum: the values are the process's exit status, returned from main as they are.
enum CtlExit { CTL_OK = 0, CTL_USAGE = 1, CTL_NO_KEYBOARD = 2, CTL_REFUSED = 3 };
