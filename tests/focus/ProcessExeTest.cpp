// The program path a focus source reports for a window's process.
#include "focus/ProcessExe.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

// A copy of sleep started from `path`, stopped and reaped when the test ends.
struct SleepingCopy {
    explicit SleepingCopy(const std::string& path) {
        std::filesystem::copy_file("/bin/sleep", path);
        m_pid = fork();
        if (m_pid == 0) {
            execl(path.c_str(), path.c_str(), "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The exec has happened once the process no longer runs this program.
        const std::string self = ExePathOf(getpid());
        for (int i = 0; i < 500 && m_pid > 0 && ExePathOf(m_pid) == self; ++i)
            usleep(10000);
    }
    ~SleepingCopy() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    pid_t m_pid = -1;
};

} // namespace

// Catches a program upgraded while it runs being reported as "<path> (deleted)", which no program
// list names, so its profile stopped following it; and a path of a file that really has that name
// being cut.
TEST(ProcessExe, ReportsThePathAProgramWasStartedFrom) {
    TempFolder folder("molvane-exe");
    ASSERT_TRUE(folder.Made());
    const std::string replaced = folder.Path("game");
    const std::string named = folder.Path("odd (deleted)");
    SleepingCopy upgraded(replaced);
    SleepingCopy odd(named);
    ASSERT_GT(upgraded.m_pid, 0);
    ASSERT_GT(odd.m_pid, 0);
    // The upgrade: the running file is removed and a new one put at its path.
    ASSERT_EQ(unlink(replaced.c_str()), 0);
    folder.Write("game", "the new version");

    const struct {
        pid_t pid;
        std::string exe;
    } cases[] = {{upgraded.m_pid, replaced}, {odd.m_pid, named}, {0, ""}, {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ExePathOf(c.pid), c.exe) << c.pid;
}
