// Runtime folder checks as the XDG base-directory rules ask: owned by the user, mode 0700. A shared
// or world-writable folder would let another user hold our lock, answer on our socket or replace
// the files other programs run.
#include "platform/RuntimeFolder.h"

#include "platform/Folders.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_warned{false};

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Made if missing, then held to the same rule: a folder someone else made under the name is not used.
std::string ReplacementFolder() {
    const std::string folder = "/tmp/" + GetProductName() + "-" + std::to_string(getuid());
    (void)mkdir(folder.c_str(), 0700);
    return RuntimeFolderProblem(folder).empty() ? folder + "/" : std::string();
}

} // namespace

std::string RuntimeFolderProblem(const std::string& folder) {
    // Without its trailing slashes, or lstat would look through a link.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    // lstat: a link could be turned to another folder between this check and the use.
    if (path.empty() || lstat(path.c_str(), &st) != 0) return "it does not exist";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != getuid()) return "it belongs to user " + std::to_string(st.st_uid);
    if ((st.st_mode & 0777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        return std::string("its mode is ") + mode + ", not 700";
    }
    return {};
}

std::string GetPrivateRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string problem = "XDG_RUNTIME_DIR is not set";
    if (runtime && runtime[0] == '/') {
        std::string folder = WithSlash(runtime);
        problem = RuntimeFolderProblem(folder);
        if (problem.empty()) return folder;
        problem = "XDG_RUNTIME_DIR " + std::string(runtime) + " is not private: " + problem;
    }
    const std::string replacement = ReplacementFolder();
    // Unset is ordinary outside a login session; a folder that fails the check is worth one line.
    if (runtime && !g_warned.exchange(true))
        std::fprintf(stderr, "%s: %s; using %s instead\n", GetProductName().c_str(), problem.c_str(),
                     replacement.empty() ? "no runtime folder" : replacement.c_str());
    return replacement;
}

bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof(peer) &&
           peer.uid == getuid();
}
