// Single running copy per user: flock on a lock file, commands over a same-user Unix socket.
#include "platform/SingleInstance.h"

#include "platform/Folders.h"
#include "platform/RuntimeFolder.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t kMaxCommand = 4096;
// The whole command must arrive within this: the window reads it on its UI thread.
constexpr auto kCommandDeadline = std::chrono::milliseconds(200);
constexpr int kClaimAttempts = 40;

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

bool TryLock(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

} // namespace

SingleInstance::~SingleInstance() {
    if (m_listenFd >= 0) {
        close(m_listenFd);
        unlink(m_socketPath.c_str());
    }
    // The lock file stays: removing a file others may be locking would let two copies both win.
    if (m_lockFd >= 0) close(m_lockFd);
}

std::string SingleInstance::GetRuntimeFolder() {
    return GetPrivateRuntimeFolder();
}

std::string SingleInstance::GetLockPath() {
    const std::string folder = GetRuntimeFolder();
    return folder.empty() ? std::string() : folder + GetProductName() + ".lock";
}

std::string SingleInstance::GetSocketPath() {
    const std::string folder = GetRuntimeFolder();
    return folder.empty() ? std::string() : folder + GetProductName() + ".sock";
}

std::string SingleInstance::SocketProblem() {
    const std::string path = GetSocketPath();
    if (path.empty()) return "there is no private runtime folder for the command socket";
    sockaddr_un address;
    if (!FillAddress(path, address))
        return "the command socket's path " + path + " is longer than the " +
               std::to_string(sizeof(address.sun_path) - 1) +
               " bytes a socket address holds (XDG_RUNTIME_DIR is too long)";
    return {};
}

bool SingleInstance::IsHeldElsewhere() {
    const std::string lockPath = GetLockPath();
    const int fd =
        lockPath.empty() ? -1 : open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    int result;
    while ((result = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    const bool held = result != 0 && errno == EWOULDBLOCK;
    close(fd); // also drops the lock if this probe took it
    return held;
}

SingleInstance::Role SingleInstance::Claim(const std::string& command) {
    const std::string lockPath = GetLockPath();
    m_lockFd = lockPath.empty()
                   ? -1
                   : open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // Without a lock file nothing can be coordinated; run rather than refuse to start.
    if (m_lockFd < 0) return Role::Primary;

    // The holder may still be starting and not listen yet; keep trying both ways for a while.
    // A socket no address can name is never listened on: no point in waiting for it.
    const bool reachable = SocketProblem().empty();
    bool locked = false;
    bool sent = false;
    for (int attempt = 0; attempt < kClaimAttempts && !sent; ++attempt) {
        if (TryLock(m_lockFd)) {
            locked = true;
            break;
        }
        if (errno != EWOULDBLOCK) return Role::Primary; // no flock on this file system
        if (!reachable) break;
        sent = SendCommand(command);
        if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!locked) {
        close(m_lockFd);
        m_lockFd = -1;
        return sent ? Role::Secondary : Role::Unreachable;
    }

    sockaddr_un address;
    m_socketPath = GetSocketPath();
    if (!FillAddress(m_socketPath, address)) return Role::Primary;
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0) return Role::Primary;
    // A socket file left by a crashed holder is stale: we hold the lock now.
    unlink(m_socketPath.c_str());
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(m_socketPath.c_str(), 0600) != 0 || listen(m_listenFd, 8) != 0) {
        close(m_listenFd);
        m_listenFd = -1;
    }
    return Role::Primary;
}

std::optional<std::string> SingleInstance::AcceptCommand() {
    if (m_listenFd < 0) return std::nullopt;
    const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return std::nullopt;
    if (!PeerIsThisUser(fd)) {
        close(fd);
        return std::nullopt;
    }
    // One deadline for the whole line: a client trickling bytes must not hold the reader.
    const auto deadline = std::chrono::steady_clock::now() + kCommandDeadline;
    std::string command;
    char buffer[512];
    bool ended = false; // the line ended or the client closed its side
    while (command.size() < kMaxCommand && command.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd waiter{fd, POLLIN, 0};
        const int ready = poll(&waiter, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            ended = n == 0;
            break;
        }
        command.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    // A line cut off by the deadline is a different, shorter command: drop it.
    if (!ended && command.find('\n') == std::string::npos && command.size() < kMaxCommand)
        return std::nullopt;
    const size_t end = command.find_first_of("\r\n");
    if (end != std::string::npos) command.resize(end);
    if (command.size() > kMaxCommand) command.resize(kMaxCommand);
    if (command.empty()) return std::nullopt;
    return command;
}

bool SingleInstance::SendCommand(const std::string& command) {
    sockaddr_un address;
    if (!FillAddress(GetSocketPath(), address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    // Whoever listens must be this user: the command may carry what the user asked for.
    bool sent =
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && PeerIsThisUser(fd);
    const std::string line = command + "\n";
    size_t done = 0;
    while (sent && done < line.size()) {
        const ssize_t n = send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            sent = false;
        else
            done += static_cast<size_t>(n);
    }
    close(fd);
    return sent;
}
