// A headless sway and test windows for the wlroots focus source's tests.
#include "tests/focus/HeadlessSway.h"

#include "xdg-shell-client-protocol.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <wayland-client.h>

namespace {

// sway refuses to run as root; under root (CI) it runs as nobody in a folder nobody owns.
constexpr uid_t kNobody = 65534;

// Puts back a value that HeadlessSway::Start saved. An empty string stands for a variable that was
// not set, because Start copies a value only when getenv finds one, so the variable is removed
// instead.
void RestoreEnv(const char* name, const std::string& old) {
    if (old.empty())
        unsetenv(name);
    else
        setenv(name, old.c_str(), 1);
}

// The window's side, run in the child process until its control pipe closes.
struct Client {
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    xdg_wm_base* m_wmBase = nullptr;
    wl_surface* m_surface = nullptr;
    // Counts the retitles, so each new title differs from the one before it: "app 1", then "app
    // 2", and so on.
    int m_titles = 0;

    // Binds only the three globals a window needs, each at a fixed version. Run checks after one
    // roundtrip that all three arrived, and the child exits with code 2 if any is missing.
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* self = static_cast<Client*>(data);
        if (std::strcmp(interface, wl_compositor_interface.name) == 0)
            self->m_compositor =
                static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
        else if (std::strcmp(interface, wl_shm_interface.name) == 0)
            self->m_shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
            self->m_wmBase =
                static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    // Answers the compositor's ping. An xdg-shell client that never pongs may be treated as
    // unresponsive.
    static void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
    // Acknowledges each configure, then attaches a fresh buffer and commits. An xdg surface is
    // mapped only once a buffer follows the acknowledged configure.
    static void Configure(void* data, xdg_surface* surface, uint32_t serial) {
        auto* self = static_cast<Client*>(data);
        xdg_surface_ack_configure(surface, serial);
        wl_surface_attach(self->m_surface, self->Buffer(), 0, 0);
        wl_surface_commit(self->m_surface);
    }
    static void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
    static void ToplevelClose(void*, xdg_toplevel*) {}
    static void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
    static void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

    // Makes a 32×32 XRGB8888 buffer: the stride is 32 × 4 = 128 bytes and the size is 128 × 32 =
    // 4096 bytes. The pool and fd can go right away, because under wl_shm the buffer keeps the
    // memory alive. The child exits with code 3 if the memfd cannot be made.
    wl_buffer* Buffer() {
        constexpr int kSide = 32, kStride = kSide * 4, kSize = kStride * kSide;
        const int fd = memfd_create("molvane-test-window", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, kSize) != 0) std::_Exit(3);
        wl_shm_pool* pool = wl_shm_create_pool(m_shm, fd, kSize);
        wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kSide, kSide, kStride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        return buffer;
    }

    // Exits with code 2 when no connection or globals are available, 4 when poll fails, and 0 when
    // the compositor's connection or the control pipe ends. Each byte read from the pipe retitles
    // the window.
    [[noreturn]] void Run(const std::string& appId, int control) {
        wl_display* display = wl_display_connect(nullptr);
        if (!display) std::_Exit(2);
        static const wl_registry_listener registryListener = {Global, GlobalRemove};
        wl_registry_add_listener(wl_display_get_registry(display), &registryListener, this);
        // Waits until the registry has announced every global before the check below.
        wl_display_roundtrip(display);
        if (!m_compositor || !m_shm || !m_wmBase) std::_Exit(2);
        static const xdg_wm_base_listener baseListener = {Ping};
        static const xdg_surface_listener surfaceListener = {Configure};
        static const xdg_toplevel_listener toplevelListener = {ToplevelConfigure, ToplevelClose,
                                                               ToplevelBounds, ToplevelCapabilities};
        xdg_wm_base_add_listener(m_wmBase, &baseListener, this);
        m_surface = wl_compositor_create_surface(m_compositor);
        xdg_surface* surface = xdg_wm_base_get_xdg_surface(m_wmBase, m_surface);
        xdg_surface_add_listener(surface, &surfaceListener, this);
        xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
        xdg_toplevel_add_listener(toplevel, &toplevelListener, this);
        xdg_toplevel_set_app_id(toplevel, appId.c_str());
        xdg_toplevel_set_title(toplevel, appId.c_str());
        // This first commit carries no buffer; it asks sway for the first configure, which
        // Configure answers.
        wl_surface_commit(m_surface);
        wl_display_flush(display);
        for (;;) {
            pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {control, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) std::_Exit(4);
            // Hangups and errors are also sent to dispatch, so a compositor that goes away ends
            // the child through the failing dispatch.
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (wl_display_dispatch(display) < 0) std::_Exit(0);
            }
            // Once the parent closes its write end, POLLHUP arrives and read returns 0, so the
            // child exits with code 0.
            if (fds[1].revents & (POLLIN | POLLHUP)) {
                char command = 0;
                if (read(control, &command, 1) != 1) std::_Exit(0);
                const std::string title = appId + " " + std::to_string(++m_titles);
                xdg_toplevel_set_title(toplevel, title.c_str());
                wl_surface_commit(m_surface);
            }
            wl_display_flush(display);
        }
    }
};

} // namespace

// std::system returns 0 only when the shell finds sway on PATH.
bool HeadlessSway::Installed() {
    return std::system("command -v sway >/dev/null 2>&1") == 0;
}

HeadlessSway::~HeadlessSway() {
    Stop();
    RestoreEnv("WAYLAND_DISPLAY", m_oldDisplay);
    RestoreEnv("XDG_RUNTIME_DIR", m_oldRuntime);
}

// Forks sway with its own runtime folder, a config that turns Xwayland off, and a log. Then it
// polls every 10 ms, for up to 30 s, until wayland-0 or wayland-1 appears, and points
// WAYLAND_DISPLAY at that socket. The old variables are saved for the destructor.
bool HeadlessSway::Start(std::string& whyNot) {
    m_folder.emplace("molvane-sway");
    if (!m_folder->Made()) return false;
    const std::string& folder = m_folder->Root();
    const bool root = getuid() == 0;
    const std::string config = m_folder->Path("config"), log = m_folder->Path("sway.log");
    std::ofstream(config) << "xwayland disable\n";
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Gives nobody the folder and the config, so sway can make its socket there and read its
    // settings.
    if (root &&
        (chown(folder.c_str(), kNobody, kNobody) != 0 || chown(config.c_str(), kNobody, kNobody) != 0))
        return false;
    m_pid = fork();
    if (m_pid == 0) {
        // The child's output goes to the log, which the failure messages quote.
        dup2(logFd, 1);
        dup2(logFd, 2);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        // Supplementary groups and the gid must be dropped before the uid, because after setuid
        // gives up root the other two calls fail. Code 126 keeps this failure apart from a failed
        // exec, which gives 127.
        if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            std::_Exit(126);
        execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(logFd);
    if (m_pid < 0) return false;
    if (const char* old = std::getenv("WAYLAND_DISPLAY")) m_oldDisplay = old;
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) m_oldRuntime = old;
    // The parent's own runtime folder moves too, so the windows and sources opened afterwards find
    // this sway's socket.
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    // Until sway makes its socket or ends; a loaded machine can take seconds to start it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const char* name : {"wayland-0", "wayland-1"}) {
            if (std::filesystem::exists(m_folder->Path(name))) {
                setenv("WAYLAND_DISPLAY", name, 1);
                return true;
            }
        }
        // Reaps a sway that has already ended. Setting m_pid to 0 keeps Stop from signalling a pid
        // that is gone.
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = 0;
            whyNot = "sway ended without a Wayland socket; its log:\n" + TempFolder::Read(log);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    whyNot = "sway made no Wayland socket within 30 s; its log:\n" + TempFolder::Read(log);
    return false;
}

void HeadlessSway::Stop() {
    if (m_pid <= 0) return;
    // A SIGTERM that arrives while sway is still starting is lost (its loop, once running, forgets it):
    // repeat it until sway has gone, and kill it when it is still there after 10 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Repeats SIGTERM every 100 ms until sway is reaped, and switches to SIGKILL once 10 s have
    // passed.
    while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
        kill(m_pid, std::chrono::steady_clock::now() < deadline ? SIGTERM : SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    m_pid = 0;
}

// The pipe is close-on-exec. The child closes its write end, so that the parent's close is the
// only thing that brings EOF; Client::Run never returns.
TestWindow::TestWindow(const std::string& appId) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        close(pipeFds[1]);
        Client().Run(appId, pipeFds[0]);
    }
    close(pipeFds[0]);
    m_control = pipeFds[1];
}

// The control end must close before waitpid: the child exits only once it sees EOF, so waiting
// first would block forever.
TestWindow::~TestWindow() {
    if (m_control >= 0) close(m_control);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
}

// Each byte makes the child set a new title and commit it.
void TestWindow::Retitle() {
    const char command = 't';
    if (write(m_control, &command, 1) != 1) return;
}
