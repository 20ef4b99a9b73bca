// The user's private runtime folder, where the lock, the command socket and scratch files for
// other programs of the session go: checked before use, never trusted for its name alone.
#pragma once

#include <string>

// $XDG_RUNTIME_DIR, ending in '/', when it is a real folder owned by this user with mode 0700;
// otherwise the private replacement /tmp/<product>-<uid>/ (created, then checked the same way),
// with a warning on stderr once per process. Empty when neither can be had.
std::string GetPrivateRuntimeFolder();

// Why `folder` must not hold this user's private files ("" when it may): not a real folder, owned
// by someone else, or open to others.
std::string RuntimeFolderProblem(const std::string& folder);

// True when the other end of the connected Unix socket `fd` runs as this user.
bool PeerIsThisUser(int fd);
