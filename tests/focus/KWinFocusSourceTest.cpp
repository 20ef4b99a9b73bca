// The KWin focus source against a fake KWin on a private session bus: the fake loads the script the
// program hands it and "runs" it by calling the program's object as the script does in KWin.
#include "focus/FocusSources.h"
#include "platform/Folders.h"
#include "tests/focus/FocusWaitSupport.h"
#include "tests/focus/SwitcherRig.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/ui/PrivateBus.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kControlPath = "/MolvaneTest";
constexpr const char* kControlInterface = "example.molvane.Test.FakeKWin";
constexpr const char* kProgramPath = "/example/molvane/Molvane/KWinFocus";
constexpr const char* kProgramInterface = "example.molvane.Molvane.KWinFocus";
constexpr int kScriptId = 7;

enum class KWinKind {
    Plasma6,         // the script's object at /Scripting/Script<id>
    Plasma5,         // the script's object at /<id>
    LoadAnswersText, // loadScript answers a string instead of the script's id
    RefusesToLoad,   // loadScript answers -1
};

// KWin's scripting interface, and a control object through which the test makes the script report.
class FakeKWin {
public:
    explicit FakeKWin(KWinKind kind) : m_kind(kind), m_service([this](sd_bus* bus) { return Setup(bus); }) {}

    bool Ready() const { return m_service.Ready(); }
    std::string LoadedScript() const {
        std::lock_guard lock(m_mutex);
        return m_scriptPath;
    }
    std::string ProgramName() const {
        std::lock_guard lock(m_mutex);
        return m_programName;
    }
    std::vector<std::string> Unloaded() const {
        std::lock_guard lock(m_mutex);
        return m_unloaded;
    }
    // How often a loaded script was run.
    int Runs() const {
        std::lock_guard lock(m_mutex);
        return m_runs;
    }

    // The test's own connection, for the control calls and for calls from somebody not KWin.
    static sd_bus* Connect() {
        sd_bus* bus = nullptr;
        return sd_bus_open_user(&bus) >= 0 ? bus : nullptr;
    }

private:
    bool Setup(sd_bus* bus) {
        static const sd_bus_vtable scripting[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("loadScript", "ss", "i", LoadScript, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("unloadScript", "s", "b", UnloadScript, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        static const sd_bus_vtable control[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Activate", "sss", "", Activate, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("ActivateWithNumbers", "", "", ActivateWithNumbers, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        return sd_bus_add_object_vtable(bus, nullptr, "/Scripting", "org.kde.kwin.Scripting", scripting,
                                        this) >= 0 &&
               sd_bus_add_object_vtable(bus, nullptr, kControlPath, kControlInterface, control, this) >= 0 &&
               sd_bus_request_name(bus, "org.kde.KWin", 0) >= 0;
    }

    static FakeKWin* Self(void* p) { return static_cast<FakeKWin*>(p); }

    static int LoadScript(sd_bus_message* m, void* userdata, sd_bus_error*) {
        FakeKWin* self = Self(userdata);
        const char *path = nullptr, *plugin = nullptr;
        if (sd_bus_message_read(m, "ss", &path, &plugin) < 0) return -EINVAL;
        if (self->m_kind == KWinKind::LoadAnswersText) return sd_bus_reply_method_return(m, "s", "seven");
        if (self->m_kind == KWinKind::RefusesToLoad) return sd_bus_reply_method_return(m, "i", -1);
        // The program's bus name, as KWin's script engine would read it from the loaded file.
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string marker = "var molvaneService = \"";
        const size_t at = text.find(marker);
        std::string name;
        if (at != std::string::npos)
            name = text.substr(at + marker.size(), text.find('"', at + marker.size()) - at - marker.size());
        {
            std::lock_guard lock(self->m_mutex);
            self->m_scriptPath = path;
            self->m_programName = name;
        }
        static const sd_bus_vtable script[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("run", "", "", Run, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        const std::string object = self->m_kind == KWinKind::Plasma6
                                       ? "/Scripting/Script" + std::to_string(kScriptId)
                                       : "/" + std::to_string(kScriptId);
        sd_bus_add_object_vtable(sd_bus_message_get_bus(m), nullptr, object.c_str(), "org.kde.kwin.Script",
                                 script, self);
        return sd_bus_reply_method_return(m, "i", kScriptId);
    }

    static int UnloadScript(sd_bus_message* m, void* userdata, sd_bus_error*) {
        const char* plugin = nullptr;
        if (sd_bus_message_read(m, "s", &plugin) < 0) return -EINVAL;
        std::lock_guard lock(Self(userdata)->m_mutex);
        Self(userdata)->m_unloaded.push_back(plugin);
        return sd_bus_reply_method_return(m, "b", 1);
    }

    // The script reports the window active when it starts, before KWin answers the run call.
    static int Run(sd_bus_message* m, void* userdata, sd_bus_error*) {
        {
            std::lock_guard lock(Self(userdata)->m_mutex);
            ++Self(userdata)->m_runs;
        }
        Self(userdata)->Report(sd_bus_message_get_bus(m), "sss", "org.kde.konsole", "konsole", "");
        return sd_bus_reply_method_return(m, "");
    }

    static int Activate(sd_bus_message* m, void* userdata, sd_bus_error*) {
        const char *resourceClass = nullptr, *resourceName = nullptr, *pid = nullptr;
        if (sd_bus_message_read(m, "sss", &resourceClass, &resourceName, &pid) < 0) return -EINVAL;
        Self(userdata)->Report(sd_bus_message_get_bus(m), "sss", resourceClass, resourceName, pid);
        return sd_bus_reply_method_return(m, "");
    }

    // A script engine that hands the pid over as a number, and the class as one too.
    static int ActivateWithNumbers(sd_bus_message* m, void* userdata, sd_bus_error*) {
        Self(userdata)->Report(sd_bus_message_get_bus(m), "sdd", "org.kde.konsole", 3.0, 1234.0);
        return sd_bus_reply_method_return(m, "");
    }

    template <typename... Args> void Report(sd_bus* bus, const char* types, Args... args) {
        const std::string name = ProgramName();
        sd_bus_call_method_async(bus, nullptr, name.c_str(), kProgramPath, kProgramInterface, "Activated",
                                 nullptr, nullptr, types, args...);
    }

    KWinKind m_kind;
    mutable std::mutex m_mutex;
    std::string m_scriptPath, m_programName;
    std::vector<std::string> m_unloaded;
    int m_runs = 0;
    BusService m_service; // last: its thread starts once the rest is built
};

FocusedProgram Program(const char* resourceClass, const char* resourceName, pid_t pid = 0) {
    FocusedProgram program;
    program.m_windowClass = resourceClass;
    program.m_instance = resourceName;
    program.m_pid = pid;
    if (pid == getpid()) program.m_exePath = std::filesystem::read_symlink("/proc/self/exe").string();
    return program;
}

class KWinFocusSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_bus.Running()) GTEST_SKIP() << "dbus-daemon is not installed";
        SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) m_oldRuntime = old;
        setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
        m_control = FakeKWin::Connect();
        ASSERT_NE(m_control, nullptr);
    }
    void TearDown() override {
        if (m_control) sd_bus_flush_close_unref(m_control);
        SetModuleFolder("");
        if (m_oldRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
    }

    // A control call to the fake, which makes the script report to the program.
    void Control(const char* method, const char* types = "", const char* a = "", const char* b = "",
                 const char* c = "") {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = *types ? sd_bus_call_method(m_control, "org.kde.KWin", kControlPath, kControlInterface,
                                                  method, &error, nullptr, types, a, b, c)
                             : sd_bus_call_method(m_control, "org.kde.KWin", kControlPath, kControlInterface,
                                                  method, &error, nullptr, "");
        EXPECT_GE(r, 0) << method << ": " << (error.message ? error.message : "");
        sd_bus_error_free(&error);
    }

    PrivateBus m_bus;
    TempFolder m_runtime; // the user's runtime folder, where the script's copy goes
    std::string m_oldRuntime;
    sd_bus* m_control = nullptr;
};

} // namespace

// Catches an opener that hangs or claims success where no KWin is, or crashes on an answer of
// the wrong type or a refusal, instead of saying why in words.
TEST_F(KWinFocusSourceTest, NoUsableKWinGivesNullAndAReason) {
    {
        std::string whyNot;
        EXPECT_EQ(OpenKWinFocusSource([](const FocusedProgram&) {}, whyNot), nullptr);
        EXPECT_NE(whyNot.find("KWin"), std::string::npos) << whyNot;
    }
    for (KWinKind kind : {KWinKind::LoadAnswersText, KWinKind::RefusesToLoad}) {
        FakeKWin kwin(kind);
        ASSERT_TRUE(kwin.Ready());
        std::string whyNot;
        EXPECT_EQ(OpenKWinFocusSource([](const FocusedProgram&) {}, whyNot), nullptr);
        EXPECT_NE(whyNot.find("load the focus script"), std::string::npos) << whyNot;
    }
}

// Catches a source that misses or repeats a focus change, loses the script's first report, takes
// calls of the wrong shape or from a program other than KWin, or leaves its script loaded in KWin
// (on Plasma 5's and Plasma 6's object paths alike).
TEST_F(KWinFocusSourceTest, ReportsEachActivationOnceAndUnloadsItsScript) {
    for (KWinKind kind : {KWinKind::Plasma6, KWinKind::Plasma5}) {
        SCOPED_TRACE(kind == KWinKind::Plasma6 ? "Plasma 6" : "Plasma 5");
        FakeKWin kwin(kind);
        ASSERT_TRUE(kwin.Ready());
        FocusLog log;
        std::string whyNot;
        auto source = OpenKWinFocusSource(log.Callback(), whyNot);
        ASSERT_NE(source, nullptr) << whyNot;
        EXPECT_STREQ(source->Name(), "KWin");
        // The report the script sends when it starts is the starting point, not a change.
        EXPECT_EQ(source->Current(), Program("org.kde.konsole", "konsole"));
        EXPECT_TRUE(log.m_seen.empty());
        ASSERT_FALSE(kwin.ProgramName().empty()) << "the loaded script does not name the program";

        const std::string self = std::to_string(getpid());
        Control("Activate", "sss", "firefox", "Navigator", self.c_str());
        EXPECT_TRUE(WatchSource(*source, 2000, [&] { return log.m_seen.size() == 1; }).m_satisfied);
        // The same window again, a call of the wrong shape, and a pid that is no number.
        Control("Activate", "sss", "firefox", "Navigator", self.c_str());
        Control("ActivateWithNumbers");
        Control("Activate", "sss", "org.kde.dolphin", "dolphin", "12x");
        EXPECT_TRUE(WatchSource(*source, 2000, [&] { return log.m_seen.size() == 2; }).m_satisfied);
        // Somebody other than KWin claiming a focus change.
        sd_bus_call_method_async(m_control, nullptr, kwin.ProgramName().c_str(), kProgramPath,
                                 kProgramInterface, "Activated", nullptr, nullptr, "sss", "impostor",
                                 "impostor", "1");
        sd_bus_flush(m_control);
        WatchSource(*source, 300);

        const std::vector<FocusedProgram> expected = {Program("firefox", "Navigator", getpid()),
                                                      Program("org.kde.dolphin", "dolphin")};
        EXPECT_EQ(log.m_seen, expected);
        EXPECT_EQ(source->Current(), expected.back());
        EXPECT_EQ(WatchSource(*source, 300).m_wakeUps, 0) << "wake-ups while nothing moved";

        const std::string script = kwin.LoadedScript();
        EXPECT_TRUE(std::filesystem::exists(script));
        source.reset();
        EXPECT_EQ(kwin.Unloaded(), std::vector<std::string>{"molvane-focus-" + std::to_string(getpid())});
        EXPECT_FALSE(std::filesystem::exists(script)) << "the script copy was left behind";
    }
}

// Catches a source that keeps the focus a KWin that quit reported last, wakes while KWin is away,
// gives up for good, or does not load and run its script again in the KWin that comes back (on
// another Plasma's object path), taking its reports.
TEST_F(KWinFocusSourceTest, KWinQuittingEmptiesTheFocusAndItsReturnRunsTheScriptAgain) {
    auto kwin = std::make_unique<FakeKWin>(KWinKind::Plasma6);
    ASSERT_TRUE(kwin->Ready());
    FocusLog log;
    std::string whyNot;
    auto source = OpenKWinFocusSource(log.Callback(), whyNot);
    ASSERT_NE(source, nullptr) << whyNot;
    kwin.reset();
    const Watched away = WatchSource(*source, 2000, [&] { return !log.m_seen.empty(); });
    EXPECT_TRUE(away.m_alive && away.m_satisfied);
    EXPECT_EQ(source->Current(), FocusedProgram{});
    EXPECT_EQ(WatchSource(*source, 300).m_wakeUps, 0) << "wake-ups while KWin is away";

    kwin = std::make_unique<FakeKWin>(KWinKind::Plasma5);
    ASSERT_TRUE(kwin->Ready());
    // The script's report when it starts is the focus of now, and a change for the owner this time.
    EXPECT_TRUE(WatchSource(*source, 2000, [&] { return log.m_seen.size() == 2; }).m_satisfied);
    EXPECT_EQ(kwin->Runs(), 1);
    Control("Activate", "sss", "firefox", "Navigator", "");
    EXPECT_TRUE(WatchSource(*source, 2000, [&] { return log.m_seen.size() == 3; }).m_satisfied);
    EXPECT_EQ(log.m_seen, (std::vector<FocusedProgram>{
                              {}, Program("org.kde.konsole", "konsole"), Program("firefox", "Navigator")}));
    source.reset();
    EXPECT_EQ(kwin->Unloaded(), std::vector<std::string>{"molvane-focus-" + std::to_string(getpid())});
}

// Catches a switcher that leaves the profile of a program under a KWin that quit, or no longer follows
// the focus once KWin is back.
TEST_F(KWinFocusSourceTest, SwitcherFallsBackWhileKWinIsAwayAndFollowsItsReturn) {
    SwitcherRig rig({{"firefox"}});
    ASSERT_TRUE(rig.Opened());
    const int firefox = rig.m_ids[0];
    auto kwin = std::make_unique<FakeKWin>(KWinKind::Plasma6);
    ASSERT_TRUE(kwin->Ready());
    std::string whyNot;
    ASSERT_TRUE(rig.Switcher().Start(OpenKWinFocusSource, whyNot)) << whyNot;
    Control("Activate", "sss", "firefox", "Navigator", "");
    ASSERT_TRUE(rig.WaitForFollow(firefox));

    kwin.reset();
    EXPECT_TRUE(rig.WaitForFollow(0)) << "the profile selected by hand did not come back";
    kwin = std::make_unique<FakeKWin>(KWinKind::Plasma6);
    ASSERT_TRUE(kwin->Ready());
    // Activated once the script runs again: its own first report would come after an earlier one.
    ASSERT_TRUE(Eventually([&] { return kwin->Runs() == 1; }));
    Control("Activate", "sss", "firefox", "Navigator", "");
    EXPECT_TRUE(rig.WaitForFollow(firefox)) << "the focus is not followed after KWin's return";
    EXPECT_EQ(rig.Follows(), (std::vector<int>{firefox, 0, firefox}));
    EXPECT_EQ(rig.Switcher().SourceName(), "KWin");
}

// Catches a source that leaves the script of a Molvane that died calling into nothing on every
// activation, or unloads the script of one still running.
TEST_F(KWinFocusSourceTest, UnloadsTheScriptOfAMolvaneThatDied) {
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string deadPlugin = "molvane-focus-" + std::to_string(dead);
    const std::string livingPlugin = "molvane-focus-" + std::to_string(getppid());
    for (const std::string& name :
         {deadPlugin + ".js", livingPlugin + ".js", std::string("molvane-focus-x.js")})
        std::ofstream(m_runtime.Path() + name) << "// a leftover\n";

    FakeKWin kwin(KWinKind::Plasma6);
    ASSERT_TRUE(kwin.Ready());
    std::string whyNot;
    auto source = OpenKWinFocusSource([](const FocusedProgram&) {}, whyNot);
    ASSERT_NE(source, nullptr) << whyNot;
    EXPECT_EQ(kwin.Unloaded(), std::vector<std::string>{deadPlugin});
    EXPECT_FALSE(std::filesystem::exists(m_runtime.Path() + deadPlugin + ".js"));
    EXPECT_TRUE(std::filesystem::exists(m_runtime.Path() + livingPlugin + ".js"));
    EXPECT_TRUE(std::filesystem::exists(m_runtime.Path() + "molvane-focus-x.js"));
}

// Catches a source that writes its script through a link under its name, overwriting whatever the
// link points at.
TEST_F(KWinFocusSourceTest, NeverWritesThroughALinkUnderTheScriptsName) {
    const std::string target = m_runtime.Path() + "precious";
    std::ofstream(target) << "keep me\n";
    std::filesystem::create_symlink(target,
                                    m_runtime.Path() + "molvane-focus-" + std::to_string(getpid()) + ".js");
    FakeKWin kwin(KWinKind::Plasma6);
    ASSERT_TRUE(kwin.Ready());
    std::string whyNot;
    EXPECT_EQ(OpenKWinFocusSource([](const FocusedProgram&) {}, whyNot), nullptr);
    EXPECT_NE(whyNot.find("cannot write the KWin script"), std::string::npos) << whyNot;
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "keep me\n");
}

// Catches a script written into a runtime folder others can write to, where another user's file
// (or a hard link to one) of the script's name was reused and so decided what KWin runs: the script
// goes to a new file in the private replacement folder, and the planted file stays as it was.
TEST_F(KWinFocusSourceTest, ScriptNeverGoesIntoASharedFolder) {
    SetProductName("MolvaneKWinTest-" + std::to_string(getpid()));
    const std::string replacement = "/tmp/" + GetProductName() + "-" + std::to_string(getuid()) + "/";
    const std::string shared = m_runtime.Path("shared/");
    std::filesystem::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
    const std::string planted = shared + "molvane-focus-" + std::to_string(getpid()) + ".js";
    std::ofstream(planted) << "// the other user's script\n";
    {
        FakeKWin kwin(KWinKind::Plasma6);
        ASSERT_TRUE(kwin.Ready());
        std::string whyNot;
        auto source = OpenKWinFocusSource([](const FocusedProgram&) {}, whyNot);
        ASSERT_NE(source, nullptr) << whyNot;
        EXPECT_EQ(kwin.LoadedScript(), replacement + "molvane-focus-" + std::to_string(getpid()) + ".js");
        EXPECT_FALSE(kwin.ProgramName().empty());
    }
    std::ifstream in(planted);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "// the other user's script\n");
    std::filesystem::remove_all(replacement);
    SetProductName("Molvane");
}
