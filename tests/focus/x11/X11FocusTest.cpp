// The X11 focus source and the profile switcher on a real (virtual) X server: two client windows
// of known pids, and _NET_ACTIVE_WINDOW set on the root as a window manager would.
#include "focus/FocusSources.h"
#include "keys/FocusProfileSwitcher.h"
#include "store/ProfileDatabase.h"
#include "store/ProgramList.h"
#include "tests/focus/SwitcherRig.h"
#include "tests/focus/x11/X11Clients.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string OwnExe() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

class X11Focus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        ASSERT_TRUE(m_wm.Connected());
        // The server lives on between tests, and the window an earlier test left active may have an
        // id the server hands to one of this test's windows: the switcher would follow it at its start.
        m_wm.Activate(XCB_WINDOW_NONE);
        m_alpha = SpawnX11Client({std::string("alpha\0Alpha\0", 12)});
        m_beta = SpawnX11Client({std::string("beta\0Beta\0", 10)});
        ASSERT_GT(m_alpha.m_pid, 0);
        ASSERT_GT(m_beta.m_pid, 0);
    }
    void TearDown() override {
        EndX11Client(m_alpha);
        EndX11Client(m_beta);
    }

    // Waits for the source's fd and dispatches once: what one focus event brings.
    bool DispatchOneEvent(IFocusSource& source) {
        pollfd fd{source.Fd(), POLLIN, 0};
        return poll(&fd, 1, 2000) == 1 && source.Dispatch();
    }

    FakeWindowManager m_wm;
    X11Client m_alpha;
    X11Client m_beta;
};

// Catches a wrong window, pid, executable or class reported for the focused window, a change that
// needs more than one event to show, and a callback when focus did not really move.
TEST_F(X11Focus, SourceReportsEachActivationOnItsFirstEvent) {
    std::vector<FocusedProgram> seen;
    std::string whyNot;
    std::unique_ptr<IFocusSource> source =
        OpenX11FocusSource([&](const FocusedProgram& program) { seen.push_back(program); }, whyNot);
    ASSERT_NE(source, nullptr) << whyNot;
    EXPECT_STREQ(source->Name(), "X11");

    const std::string exe = OwnExe(); // the clients are forks of this program
    const struct {
        X11Client* client;
        FocusedProgram expected;
    } steps[] = {
        {&m_alpha, {exe, "Alpha", "alpha", m_alpha.m_pid}},
        {&m_beta, {exe, "Beta", "beta", m_beta.m_pid}},
        {nullptr, {}},
        {&m_alpha, {exe, "Alpha", "alpha", m_alpha.m_pid}},
    };
    for (const auto& step : steps) {
        seen.clear();
        m_wm.Activate(step.client ? step.client->m_window : xcb_window_t(XCB_WINDOW_NONE));
        ASSERT_TRUE(DispatchOneEvent(*source));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], step.expected) << seen[0].m_exePath << " " << seen[0].m_windowClass;
        EXPECT_EQ(source->Current(), step.expected);
    }
    seen.clear();
    m_wm.Activate(m_alpha.m_window); // written again, focus did not move
    ASSERT_TRUE(DispatchOneEvent(*source));
    EXPECT_TRUE(seen.empty());
}

// Catches replies a careless client or a stale window produces being misread: WM_CLASS without
// its NULs, a pid of the wrong type or beyond any pid, no pid at all, a window that no longer exists.
TEST_F(X11Focus, OddWindowPropertiesAreReadSafely) {
    std::string whyNot;
    std::unique_ptr<IFocusSource> source = OpenX11FocusSource(nullptr, whyNot);
    ASSERT_NE(source, nullptr) << whyNot;
    struct Case {
        X11ClientLook look;
        std::string instance, windowClass;
    };
    const Case cases[] = {
        {{"lonely", true, true}, "lonely", ""},
        {{std::string("inst\0cls", 8), false}, "inst", "cls"},
        {{"", true}, "", ""},
        {{"huge", true, false, 0x80000001u}, "huge", ""},
    };
    for (const Case& c : cases) {
        X11Client client = SpawnX11Client(c.look);
        ASSERT_GT(client.m_pid, 0);
        m_wm.Activate(client.m_window);
        ASSERT_TRUE(DispatchOneEvent(*source));
        const FocusedProgram now = source->Current();
        EXPECT_EQ(now.m_instance, c.instance);
        EXPECT_EQ(now.m_windowClass, c.windowClass);
        const bool ownPid = c.look.m_setPid && !c.look.m_pidAsString && c.look.m_pidValue == 0;
        EXPECT_EQ(now.m_pid, ownPid ? client.m_pid : 0);
        EXPECT_EQ(now.m_exePath.empty(), now.m_pid == 0);
        EndX11Client(client);
    }
    m_wm.Activate(0x7FFFFF01); // a window id no client has
    ASSERT_TRUE(DispatchOneEvent(*source));
    EXPECT_EQ(source->Current(), FocusedProgram{});
}

class X11Switcher : public X11Focus {
protected:
    void SetUp() override {
        X11Focus::SetUp();
        m_folder = std::filesystem::temp_directory_path() / ("molvane-focus-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "db");
        ASSERT_TRUE(m_db.Open(m_folder.string() + "/", "MK71"));
        for (const std::vector<std::string>& programs :
             {std::vector<std::string>{}, {"Alpha"}, {"beta", "Alpha"}}) {
            ProfileRecord profile;
            profile.m_name = "P";
            profile.m_app = FormatProgramList(programs);
            m_ids.push_back(m_db.InsertProfile(profile));
        }
    }
    void TearDown() override {
        m_db.Close();
        std::filesystem::remove_all(m_folder);
        X11Focus::TearDown();
    }
    // The profiles the switcher followed, once `count` of them have come (or after a second).
    std::vector<int> WaitForFollows(size_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(1), [&] { return m_follows.size() >= count; });
        return m_follows;
    }
    void Follow(int profile) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_follows.push_back(profile);
        m_changed.notify_all();
    }

    std::filesystem::path m_folder;
    ProfileDatabase m_db;
    std::vector<int> m_ids;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> m_follows;
};

// Catches the switcher missing a focus change, following the wrong profile (a program two profiles
// name goes to the lower id), re-arming when the profile stays, or not coming back to the profile
// selected by hand.
TEST_F(X11Switcher, ProfileFollowsTheFocusedWindow) {
    FocusProfileSwitcher switcher(m_db, [this](int profile) { Follow(profile); });
    std::string whyNot;
    ASSERT_TRUE(switcher.Start(OpenX11FocusSource, whyNot)) << whyNot;
    EXPECT_EQ(switcher.SourceName(), "X11");

    m_wm.Activate(m_alpha.m_window);
    EXPECT_EQ(WaitForFollows(1), (std::vector<int>{m_ids[1]}));
    m_wm.Activate(m_beta.m_window);
    EXPECT_EQ(WaitForFollows(2), (std::vector<int>{m_ids[1], m_ids[2]}));
    m_wm.Activate(XCB_WINDOW_NONE);
    EXPECT_EQ(WaitForFollows(3), (std::vector<int>{m_ids[1], m_ids[2], 0}));
    m_wm.Activate(m_alpha.m_window);
    EXPECT_EQ(WaitForFollows(4).back(), m_ids[1]);
    m_wm.Activate(m_alpha.m_window); // written again: no follow
    m_wm.Activate(m_beta.m_window);
    EXPECT_EQ(WaitForFollows(5), (std::vector<int>{m_ids[1], m_ids[2], 0, m_ids[1], m_ids[2]}));
    EXPECT_EQ(switcher.FocusProfile(), m_ids[2]);
    switcher.Stop();
    EXPECT_EQ(switcher.SourceName(), "");
}

// Catches a switcher that polls on a timer: with the focus still, its thread must not wake at all.
TEST_F(X11Switcher, NoWakeUpsWhileTheFocusStays) {
    FocusProfileSwitcher switcher(m_db, [this](int profile) { Follow(profile); });
    std::string whyNot;
    ASSERT_TRUE(switcher.Start(OpenX11FocusSource, whyNot)) << whyNot;
    m_wm.Activate(m_alpha.m_window);
    ASSERT_EQ(WaitForFollows(1).size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the thread back in poll
    const char* seconds = std::getenv("MOLVANE_FOCUS_IDLE_SECONDS");
    const int idle = seconds ? std::max(1, std::atoi(seconds)) : 1;
    const long before = OtherThreadsSwitches();
    std::this_thread::sleep_for(std::chrono::seconds(idle));
    const long wakeUps = OtherThreadsSwitches() - before;
    std::printf("focus-idle-wakeups: %ld in %d s\n", wakeUps, idle);
    EXPECT_EQ(wakeUps, 0);
}

// An X server of the test's own, which it can kill and start again; DISPLAY stays with xvfb-run's.
class OwnXServer {
public:
    ~OwnXServer() { Kill(); }
    // On a free display; returns once the server takes connections.
    bool Start() {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return false;
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = dup(ready[1]); // without CLOEXEC, for the server
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            const std::string fdText = std::to_string(fd);
            execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "320x240x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The number and its newline come in two writes: closing before the second kills the server.
        std::string text;
        char c = 0;
        while (m_pid > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
            text += c;
        close(ready[0]);
        if (c != '\n' || text.empty()) {
            Kill();
            return false;
        }
        m_name = ":" + text;
        return true;
    }
    // As a crash would: no goodbye to the clients.
    void Kill() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
        m_name.clear();
    }
    // ":N" while it runs, empty otherwise.
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = 0;
    std::string m_name;
};

// Where the switcher's opener finds the X server: the test's own, or none while it is down. The name
// changes under the switcher's thread, which reads it at each try.
class ServerName {
public:
    void Set(const std::string& name) {
        std::lock_guard hold(m_lock);
        m_name = name;
    }
    std::unique_ptr<IFocusSource> Open(FocusChanged changed, std::string& whyNot) const {
        std::string name;
        {
            std::lock_guard hold(m_lock);
            name = m_name;
        }
        if (name.empty()) {
            whyNot = "no X server is running";
            return nullptr;
        }
        return OpenX11FocusSourceOn(name, std::move(changed), whyNot);
    }

private:
    mutable std::mutex m_lock;
    std::string m_name;
};

// Catches a switcher that keeps a program's profile after the X server died, spins on the dead
// connection (or retries without a pause), or never follows the focus again once a server is back.
// The next server comes up on whatever display is free, and the opener is told its name: the old number
// can be taken by another server meanwhile (another test's, where several run at once), and a try on it
// would find that server instead.
TEST(X11ServerLoss, SwitcherFallsBackWithoutSpinningAndFollowsTheNextServer) {
    OwnXServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    ServerName where; // outlives the switcher, whose thread reads it
    where.Set(server.Name());
    SwitcherRig rig({{"Alpha"}});
    ASSERT_TRUE(rig.Opened());
    const int alphaProfile = rig.m_ids[0];
    const std::string alphaLook("alpha\0Alpha\0", 12);
    auto wm = std::make_unique<FakeWindowManager>(server.Name());
    ASSERT_TRUE(wm->Connected());
    X11Client alpha = SpawnX11Client({alphaLook}, server.Name());
    ASSERT_GT(alpha.m_pid, 0);
    std::string whyNot;
    const auto open = [&where](FocusChanged changed, std::string& why) {
        return where.Open(std::move(changed), why);
    };
    ASSERT_TRUE(rig.Switcher().Start(open, whyNot)) << whyNot;
    wm->Activate(alpha.m_window);
    ASSERT_TRUE(rig.WaitForFollow(alphaProfile));

    where.Set("");
    server.Kill();
    EXPECT_TRUE(rig.WaitForFollow(0)) << "the profile selected by hand did not come back";
    // Nothing says when an X server is back: the switcher tries again after a pause, and sleeps
    // in between; a spin would wake it without end or burn the time.
    const long before = OtherThreadsSwitches(), cpuBefore = OtherThreadsCpuTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const long wakeUps = OtherThreadsSwitches() - before, cpu = OtherThreadsCpuTicks() - cpuBefore;
    std::printf("focus-lost-x11-wakeups: %ld, cpu ticks: %ld in 1.5 s\n", wakeUps, cpu);
    EXPECT_LE(wakeUps, 10);
    EXPECT_LE(cpu, 10);
    EndX11Client(alpha);
    wm.reset();

    ASSERT_TRUE(server.Start()) << "Xvfb did not start again";
    wm = std::make_unique<FakeWindowManager>(server.Name());
    ASSERT_TRUE(wm->Connected());
    alpha = SpawnX11Client({alphaLook}, server.Name());
    ASSERT_GT(alpha.m_pid, 0);
    wm->Activate(alpha.m_window);
    where.Set(server.Name());
    // The next try comes within the pause after the first (2 s): it reads the focus of now.
    EXPECT_TRUE(rig.WaitForFollow(alphaProfile, 10000)) << "the focus is not followed on the new server";
    EXPECT_EQ(rig.Follows(), (std::vector<int>{alphaProfile, 0, alphaProfile}));
    EXPECT_EQ(rig.Switcher().SourceName(), "X11");
    rig.Switcher().Stop();
    EndX11Client(alpha);
}

} // namespace
