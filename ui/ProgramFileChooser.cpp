// zenity or kdialog as a child process: its standard output (the chosen path) is read through a
// descriptor the toolkit's loop watches, and its exit status tells a choice from a cancel.
#include "ui/FileChooser.h"

#include "TavikUI/Manager.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The program's full path when PATH holds it, else empty.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    const std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string dir = list.substr(start, end - start);
        start = end + 1;
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool OnKdeDesktop() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return desktop && std::string(desktop).find("KDE") != std::string::npos;
}

std::vector<std::string> ZenityArguments(const std::string& program, const FileRequest& request,
                                         const std::string& start) {
    std::vector<std::string> args = {program, "--file-selection", "--title=" + request.m_title,
                                     "--filename=" + start};
    if (request.m_mode == FileRequest::Mode::Save)
        args.insert(args.begin() + 2, {"--save", "--confirm-overwrite"});
    for (const FileFilter& filter : request.m_filters) {
        std::string patterns;
        for (const std::string& p : filter.m_patterns)
            patterns += (patterns.empty() ? "" : " ") + p;
        args.push_back("--file-filter=" + filter.m_name + " | " + patterns);
    }
    return args;
}

std::vector<std::string> KdialogArguments(const std::string& program, const FileRequest& request,
                                          const std::string& start) {
    std::string filters;
    for (const FileFilter& filter : request.m_filters) {
        std::string patterns;
        for (const std::string& p : filter.m_patterns)
            patterns += (patterns.empty() ? "" : " ") + p;
        filters += (filters.empty() ? "" : "\n") + patterns + "|" + filter.m_name;
    }
    return {program,
            "--title",
            request.m_title,
            request.m_mode == FileRequest::Mode::Save ? "--getsavefilename" : "--getopenfilename",
            start,
            filters};
}

// Collects the exit status of an ended child without blocking: after its output closed it is at most a
// moment away, so the loop comes back a few times before it is killed. `then` gets the exit code, -1 for
// a program that did not exit normally.
struct ChildWait {
    pid_t pid;
    std::function<void(int)> then;
    int attempts = 0;
    unsigned timer = 0;
    bool over = false;
};

// True once the child's status is in (or it was killed after waiting too long) and `then` ran.
bool CheckChild(ChildWait& wait) {
    if (wait.over) return true;
    int status = 0;
    pid_t r = waitpid(wait.pid, &status, WNOHANG);
    if (r == 0 && ++wait.attempts < 250) return false;
    wait.over = true;
    if (r == 0) {
        kill(wait.pid, SIGKILL);
        r = waitpid(wait.pid, &status, 0);
    }
    if (wait.then) wait.then(r == wait.pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return true;
}

void ReapLater(pid_t pid, std::function<void(int code)> then) {
    auto wait = std::make_shared<ChildWait>(ChildWait{pid, std::move(then)});
    if (CheckChild(*wait)) return;
    // The timer holds the state until it is killed, once the status is in.
    wait->timer = TavikUI::Manager::SetCallbackTimer(20, [wait] {
        if (!wait->over && CheckChild(*wait)) TavikUI::Manager::KillCallbackTimer(wait->timer);
    });
}

class ProgramFileChooser final : public IFileChooserWay {
public:
    ~ProgramFileChooser() override { Abandon(); }

    void Start(const FileRequest& request, const std::string& folder, ChooserDone done) override {
        Abandon();
        m_done = std::move(done);
        m_output.clear();
        std::vector<std::string> args;
        const std::string zenity = FindProgram("zenity"), kdialog = FindProgram("kdialog");
        const std::string start =
            folder + (request.m_mode == FileRequest::Mode::Save ? request.m_suggestedName : std::string());
        if (!kdialog.empty() && (zenity.empty() || OnKdeDesktop()))
            args = KdialogArguments(kdialog, request, start);
        else if (!zenity.empty())
            args = ZenityArguments(zenity, request, start);
        if (args.empty() || !Spawn(args)) {
            Answer(ChooserAnswer::Unavailable, {});
            return;
        }
        TavikUI::Manager::AddFd(m_fd, POLLIN, [this](int, short) { Read(); });
    }

    void Abandon() override {
        m_done = nullptr;
        StopWatching();
        if (m_pid > 0) {
            // A dialog nobody waits for any more goes away with the window.
            kill(m_pid, SIGTERM);
            ReapLater(m_pid, nullptr);
            m_pid = -1;
        }
    }

private:
    bool Spawn(const std::vector<std::string>& argv) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&files, pipeFds[1], 1); // dup2 clears close-on-exec
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, args[0], &files, &attributes, args.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        close(pipeFds[1]);
        if (rc != 0) {
            close(pipeFds[0]);
            return false;
        }
        fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
        m_fd = pipeFds[0];
        m_pid = pid;
        return true;
    }

    void Read() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof(buffer));
            if (n > 0) {
                // A path is short; a program that writes on and on is not answering.
                if (m_output.size() < 65536) m_output.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            break; // end of output: the program is ending
        }
        StopWatching();
        std::weak_ptr<bool> alive = m_alive;
        ReapLater(m_pid, [this, alive](int code) {
            if (alive.lock()) Finished(code);
        });
        m_pid = -1;
    }

    void Finished(int code) {
        const std::string path = m_output.substr(0, m_output.find('\n'));
        if (code == 0 && !path.empty() && path[0] == '/')
            Answer(ChooserAnswer::Chosen, path);
        else if (code == 1 || code == 0)
            Answer(ChooserAnswer::Cancelled, {});
        else
            Answer(ChooserAnswer::Unavailable, {}); // it could not show itself (no display it can use)
    }

    void StopWatching() {
        if (m_fd < 0) return;
        TavikUI::Manager::RemoveFd(m_fd);
        close(m_fd);
        m_fd = -1;
    }

    void Answer(ChooserAnswer answer, const std::string& path) {
        ChooserDone done = std::move(m_done);
        m_done = nullptr;
        if (done) done(answer, path);
    }

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    ChooserDone m_done;
    std::string m_output;
    int m_fd = -1;
    pid_t m_pid = -1;
};

} // namespace

std::unique_ptr<IFileChooserWay> MakeProgramFileChooser() {
    return std::make_unique<ProgramFileChooser>();
}
