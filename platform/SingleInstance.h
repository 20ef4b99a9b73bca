// One running copy per user: a lock file claims the role, a Unix socket carries commands to the holder.
#pragma once

#include <optional>
#include <string>

// Lock file <product>.lock (flock) and socket <product>.sock (mode 0600) in the private runtime
// folder (GetPrivateRuntimeFolder); both ends of the socket must be the same user.
class SingleInstance {
public:
    enum class Role {
        Primary,    // this process holds the lock (or locking is impossible) and runs the program
        Secondary,  // another copy runs; the command was handed to it
        Unreachable // another copy runs, but the command could not be handed to it (see Problem)
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Claims the lock. When another process holds it, sends `command` to it and returns Secondary
    // without creating or changing any file, or Unreachable when it could not be sent. The primary
    // listens for commands afterwards.
    [[nodiscard]] Role Claim(const std::string& command = "activate");

    // The listening socket, to be watched for readability by the event loop; -1 when not listening.
    int GetListenFd() const { return m_listenFd; }
    // Accepts one waiting connection and returns its command (one line, at most 4096 bytes).
    // Connections from other users, empty commands and commands whose line did not arrive whole
    // within a fraction of a second give nullopt. Never blocks for longer than that.
    std::optional<std::string> AcceptCommand();

    // Sends a command to the running primary; false when none listens or the listener is another user.
    static bool SendCommand(const std::string& command);
    // True while another process holds the lock (the window runs). Creates no file.
    static bool IsHeldElsewhere();

    static std::string GetRuntimeFolder();
    static std::string GetLockPath();
    static std::string GetSocketPath();
    // Why commands cannot travel over the socket at all (no runtime folder, a path too long for a
    // socket address); empty when they can.
    static std::string SocketProblem();

private:
    int m_lockFd = -1;
    int m_listenFd = -1;
    std::string m_socketPath;
};
