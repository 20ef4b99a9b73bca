// One copy per user, checked with two real processes sharing the lock file and socket.
#include "platform/SingleInstance.h"

#include "TestFolder.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `body` in a forked child and returns its exit status.
template <typename Body> pid_t Fork(Body body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

int WaitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

char ReadByte(int fd) {
    char c = 0;
    pollfd waiter{fd, POLLIN, 0};
    if (poll(&waiter, 1, 5000) == 1 && read(fd, &c, 1) == 1) return c;
    return 0;
}

// Child: claims, reports its role on the pipe, then (as primary) waits for one command and
// reports whether it was "activate".
int PrimaryChild(int reportFd) {
    SingleInstance instance;
    if (instance.Claim() != SingleInstance::Role::Primary || instance.GetListenFd() < 0) return 1;
    if (write(reportFd, "P", 1) != 1) return 2;
    pollfd waiter{instance.GetListenFd(), POLLIN, 0};
    if (poll(&waiter, 1, 5000) != 1) return 3;
    return instance.AcceptCommand() == std::optional<std::string>("activate") ? 0 : 4;
}

// Connects to the primary's socket; -1 when it cannot.
int ConnectToSocket() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = SingleInstance::GetSocketPath();
    if (path.size() >= sizeof(address.sun_path)) return -1;
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Catches a second copy that starts anyway, exits without asking the first, or creates files.
TEST(SingleInstance, SecondProcessHandsOverAndLeavesEverythingAlone) {
    TestFolder folder;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t primary = Fork([&] { return PrimaryChild(pipeFds[1]); });
    ASSERT_EQ(ReadByte(pipeFds[0]), 'P');

    const auto before = std::filesystem::last_write_time(folder.Path("runtime/MolvaneTest.lock"));
    const pid_t second = Fork([] {
        SingleInstance instance;
        return instance.Claim() == SingleInstance::Role::Secondary ? 0 : 1;
    });
    EXPECT_EQ(WaitExit(second), 0);
    EXPECT_EQ(WaitExit(primary), 0); // the primary received "activate"
    EXPECT_EQ(std::filesystem::last_write_time(folder.Path("runtime/MolvaneTest.lock")), before);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("config")));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("data")));
    close(pipeFds[0]);
    close(pipeFds[1]);
}

// Catches a socket others could connect to, and a stale socket of a crashed copy blocking the next start.
TEST(SingleInstance, PrivateSocketAndRecoveryAfterCrash) {
    TestFolder folder;
    const pid_t crashed = Fork([] {
        SingleInstance instance;
        if (instance.Claim() != SingleInstance::Role::Primary) return 1;
        struct stat st {};
        if (stat(SingleInstance::GetSocketPath().c_str(), &st) != 0 || (st.st_mode & 0777) != 0600) return 2;
        _exit(0); // no destructor: the socket file stays behind
    });
    ASSERT_EQ(WaitExit(crashed), 0);
    ASSERT_TRUE(std::filesystem::exists(folder.Path("runtime/MolvaneTest.sock")));

    SingleInstance instance;
    ASSERT_EQ(instance.Claim(), SingleInstance::Role::Primary);
    EXPECT_GE(instance.GetListenFd(), 0);
    EXPECT_TRUE(SingleInstance::SendCommand("quit"));
    EXPECT_EQ(instance.AcceptCommand(), std::optional<std::string>("quit"));
    EXPECT_EQ(instance.AcceptCommand(), std::nullopt); // nothing waiting: returns at once
}

// Catches commands accepted from another user (only checkable when the test may switch users).
TEST(SingleInstance, OtherUsersCannotSendCommands) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TestFolder folder;
    SingleInstance instance;
    ASSERT_EQ(instance.Claim(), SingleInstance::Role::Primary);
    const pid_t stranger = Fork([] {
        if (setgid(65534) != 0 || setuid(65534) != 0) return 9;
        return SingleInstance::SendCommand("activate") ? 1 : 0;
    });
    EXPECT_EQ(WaitExit(stranger), 0);
    EXPECT_EQ(instance.AcceptCommand(), std::nullopt);
}

// Catches a client that sends a byte every 150 ms holding the reader (the window's UI thread) for
// seconds, and the cut-off part of its line taken as a command.
TEST(SingleInstance, SlowClientGetsOneDeadlineForTheWholeCommand) {
    TestFolder folder;
    SingleInstance instance;
    ASSERT_EQ(instance.Claim(), SingleInstance::Role::Primary);
    const pid_t slow = Fork([] {
        const int fd = ConnectToSocket();
        if (fd < 0) return 1;
        for (const char c : std::string("activate\n")) {
            if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) break; // the reader gave up: as it should
            usleep(150 * 1000);
        }
        close(fd);
        return 0;
    });
    pollfd waiter{instance.GetListenFd(), POLLIN, 0};
    ASSERT_EQ(poll(&waiter, 1, 5000), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(instance.AcceptCommand(), std::nullopt);
    EXPECT_LT(SecondsSince(start), 0.5);
    EXPECT_EQ(WaitExit(slow), 0);
    // A client that sends its line at once is still heard.
    EXPECT_TRUE(SingleInstance::SendCommand("activate"));
    EXPECT_EQ(instance.AcceptCommand(), std::optional<std::string>("activate"));
}

// Catches a second start that, unable to reach the running copy (a runtime folder too long for a
// socket address, or a holder that does not listen), says it handed the command over, and one that
// waits for a socket no address can name.
TEST(SingleInstance, UnreachableHolderIsReportedNotHandedOver) {
    TestFolder folder;
    const std::string deep = folder.Path("runtime/" + std::string(60, 'd') + "/" + std::string(60, 'e'));
    std::filesystem::create_directories(deep);
    std::filesystem::permissions(deep, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const struct {
        std::string runtime;
        bool holderListens; // held by a SingleInstance; otherwise only the lock file is locked
        double atMostSeconds;
        const char* problem; // a part of SocketProblem(); empty: none
    } cases[] = {
        {deep, true, 1.5, "is longer than the 107 bytes a socket address holds"},
        {folder.Path("runtime"), false, 5.0, ""},
    };
    for (const auto& c : cases) {
        setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
        SingleInstance holder;
        int lockFd = -1;
        if (c.holderListens) {
            ASSERT_EQ(holder.Claim(), SingleInstance::Role::Primary) << c.runtime;
            EXPECT_EQ(holder.GetListenFd(), -1) << c.runtime;
        } else {
            lockFd = open(SingleInstance::GetLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_EQ(flock(lockFd, LOCK_EX | LOCK_NB), 0);
        }
        EXPECT_NE(SingleInstance::SocketProblem().find(c.problem), std::string::npos)
            << SingleInstance::SocketProblem();
        EXPECT_EQ(SingleInstance::SocketProblem().empty(), std::string(c.problem).empty());
        const auto start = std::chrono::steady_clock::now();
        const pid_t second = Fork([] {
            SingleInstance instance;
            return instance.Claim() == SingleInstance::Role::Unreachable ? 0 : 1;
        });
        EXPECT_EQ(WaitExit(second), 0) << c.runtime;
        EXPECT_LT(SecondsSince(start), c.atMostSeconds) << c.runtime;
        EXPECT_FALSE(SingleInstance::SendCommand("activate"));
        if (lockFd >= 0) close(lockFd);
    }
}

namespace {

constexpr uid_t kNobody = 65534;

// A process of another user that listens on `socketPath`, holding `lockPath` locked when given;
// it writes 'L' to `reportFd` once listening and 'C' for every command it receives.
pid_t StartStranger(const std::string& socketPath, const std::string& lockPath, int reportFd) {
    return Fork([=] {
        // Bound as root but listening as the stranger: the listener's credentials are taken at listen().
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
        unlink(socketPath.c_str());
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 1;
        if (chmod(socketPath.c_str(), 0666) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return 2;
        if (!lockPath.empty()) {
            const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (lockFd < 0 || flock(lockFd, LOCK_EX) != 0) return 3;
        }
        if (listen(fd, 8) != 0 || write(reportFd, "L", 1) != 1) return 4;
        for (;;) {
            const int client = accept(fd, nullptr, nullptr);
            if (client < 0) continue;
            char line[64];
            if (read(client, line, sizeof line) > 0 && write(reportFd, "C", 1) != 1) return 5;
            close(client);
        }
    });
}

// Stops the stranger and returns what it reported after listening ("C" per command).
std::string StopStranger(pid_t stranger, int reportFd) {
    kill(stranger, SIGKILL);
    WaitExit(stranger);
    fcntl(reportFd, F_SETFL, O_NONBLOCK);
    std::string reported;
    char c;
    while (read(reportFd, &c, 1) == 1)
        reported += c;
    return reported;
}

} // namespace

// Catches another user who holds the lock and listens on the socket in a world-writable runtime
// folder making this copy say "already running" and hand it the command, and a holder that could
// be told apart only by its folder: the stranger must hear nothing and this copy must run.
TEST(SingleInstance, StrangerInASharedRuntimeFolderIsIgnored) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TestFolder folder;
    SetProductName("MolvaneShared-" + std::to_string(getpid()));
    const std::string shared = folder.Path("shared");
    ASSERT_EQ(chmod(folder.Root().c_str(), 0711), 0); // the stranger may pass through to it
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const std::string name = GetProductName();
    const pid_t stranger =
        StartStranger(shared + "/" + name + ".sock", shared + "/" + name + ".lock", pipeFds[1]);
    ASSERT_EQ(ReadByte(pipeFds[0]), 'L');

    EXPECT_EQ(SingleInstance::GetRuntimeFolder().rfind(shared, 0), std::string::npos);
    EXPECT_FALSE(SingleInstance::IsHeldElsewhere());
    {
        SingleInstance instance;
        EXPECT_EQ(instance.Claim(), SingleInstance::Role::Primary);
        EXPECT_GE(instance.GetListenFd(), 0);
        EXPECT_TRUE(SingleInstance::SendCommand("reload 1")); // reaches this copy, not the stranger
        EXPECT_EQ(instance.AcceptCommand(), std::optional<std::string>("reload 1"));
    }
    EXPECT_EQ(StopStranger(stranger, pipeFds[0]), "");
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::error_code ignored;
    std::filesystem::remove_all(SingleInstance::GetRuntimeFolder(), ignored);
}

// Catches a command handed to whoever listens on the socket's path: in our own folder too, the
// listener must be this user, or the command (and what it says) goes to someone else.
TEST(SingleInstance, CommandsGoOnlyToAListenerOfThisUser) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TestFolder folder;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t stranger = StartStranger(SingleInstance::GetSocketPath(), "", pipeFds[1]);
    ASSERT_EQ(ReadByte(pipeFds[0]), 'L');
    EXPECT_FALSE(SingleInstance::SendCommand("activate"));
    EXPECT_EQ(StopStranger(stranger, pipeFds[0]), "") << "the stranger was told the command";
    close(pipeFds[0]);
    close(pipeFds[1]);
}
