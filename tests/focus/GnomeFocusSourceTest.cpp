// The GNOME Shell focus source against a fake shell and a fake of its extension on a private
// session bus: the fake publishes the focused window as the shipped extension does.
#include "focus/FocusSources.h"
#include "platform/Folders.h"
#include "tests/focus/FocusWaitSupport.h"
#include "tests/focus/SwitcherRig.h"
#include "tests/ui/PrivateBus.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr const char* kExtensionName = "example.molvane.Molvane.ShellFocus";
constexpr const char* kExtensionPath = "/example/molvane/Molvane/ShellFocus";
constexpr const char* kExtensionInterface = "example.molvane.Molvane.ShellFocus";
constexpr const char* kControlPath = "/MolvaneTest";
constexpr const char* kControlInterface = "example.molvane.Test.FakeShell";

enum class ShellKind {
    WithExtension,    // the shell and the enabled extension
    WithoutExtension, // the shell alone: the extension is not installed or not enabled
    OldExtension,     // an extension whose property has another type
};

// The shell's bus name, the extension's object, and a control object for the test.
class FakeShell {
public:
    explicit FakeShell(ShellKind kind)
        : m_kind(kind), m_service([this](sd_bus* bus) { return Setup(bus); }) {}
    bool Ready() const { return m_service.Ready(); }

private:
    bool Setup(sd_bus* bus) {
        static const sd_bus_vtable extension[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("Focused", "(sssu)", Focused, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
            SD_BUS_SIGNAL("FocusChanged", "(sssu)", 0),
            SD_BUS_VTABLE_END,
        };
        static const sd_bus_vtable oldExtension[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("Focused", "s", FocusedAsText, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
            SD_BUS_VTABLE_END,
        };
        static const sd_bus_vtable control[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Focus", "sssu", "", Focus, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("SignalWrongly", "", "", SignalWrongly, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("Disable", "", "", Disable, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("Enable", "", "", Enable, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        if (sd_bus_request_name(bus, "org.gnome.Shell", 0) < 0 ||
            sd_bus_add_object_vtable(bus, nullptr, kControlPath, kControlInterface, control, this) < 0)
            return false;
        if (m_kind == ShellKind::WithoutExtension) return true;
        const sd_bus_vtable* table = m_kind == ShellKind::OldExtension ? oldExtension : extension;
        return sd_bus_add_object_vtable(bus, nullptr, kExtensionPath, kExtensionInterface, table, this) >=
                   0 &&
               sd_bus_request_name(bus, kExtensionName, 0) >= 0;
    }

    static FakeShell* Self(void* p) { return static_cast<FakeShell*>(p); }

    static int Focused(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                       sd_bus_error*) {
        FakeShell* self = Self(userdata);
        std::lock_guard lock(self->m_mutex);
        return sd_bus_message_append(reply, "(sssu)", self->m_appId.c_str(), self->m_wmClass.c_str(),
                                     self->m_instance.c_str(), self->m_pid);
    }
    static int FocusedAsText(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                             sd_bus_error*) {
        return sd_bus_message_append(reply, "s", "org.gnome.Terminal");
    }

    // The extension's reaction to a focus change: the property moves, the signal goes out.
    static int Focus(sd_bus_message* m, void* userdata, sd_bus_error*) {
        FakeShell* self = Self(userdata);
        const char *appId = nullptr, *wmClass = nullptr, *instance = nullptr;
        uint32_t pid = 0;
        if (sd_bus_message_read(m, "sssu", &appId, &wmClass, &instance, &pid) < 0) return -EINVAL;
        {
            std::lock_guard lock(self->m_mutex);
            self->m_appId = appId, self->m_wmClass = wmClass, self->m_instance = instance, self->m_pid = pid;
        }
        sd_bus_emit_signal(sd_bus_message_get_bus(m), kExtensionPath, kExtensionInterface, "FocusChanged",
                           "(sssu)", appId, wmClass, instance, pid);
        return sd_bus_reply_method_return(m, "");
    }

    // The signal in a shape this program does not know.
    static int SignalWrongly(sd_bus_message* m, void*, sd_bus_error*) {
        sd_bus_emit_signal(sd_bus_message_get_bus(m), kExtensionPath, kExtensionInterface, "FocusChanged",
                           "s", "org.gnome.Nautilus");
        return sd_bus_reply_method_return(m, "");
    }

    // The user turns the extension off: its name goes, the shell stays.
    static int Disable(sd_bus_message* m, void*, sd_bus_error*) {
        sd_bus_release_name(sd_bus_message_get_bus(m), kExtensionName);
        return sd_bus_reply_method_return(m, "");
    }

    // And on again: the extension takes its name last, once its object is there.
    static int Enable(sd_bus_message* m, void*, sd_bus_error*) {
        sd_bus_request_name(sd_bus_message_get_bus(m), kExtensionName, 0);
        return sd_bus_reply_method_return(m, "");
    }

    ShellKind m_kind;
    std::mutex m_mutex;
    std::string m_appId = "org.gnome.Terminal.desktop", m_wmClass = "gnome-terminal-server",
                m_instance = "gnome-terminal-server";
    uint32_t m_pid = 0;
    BusService m_service; // last: its thread starts once the rest is built
};

FocusedProgram Program(const char* wmClass, const char* instance, pid_t pid = 0) {
    FocusedProgram program;
    program.m_windowClass = wmClass;
    program.m_instance = instance;
    program.m_pid = pid;
    if (pid == getpid()) program.m_exePath = std::filesystem::read_symlink("/proc/self/exe").string();
    return program;
}

class GnomeFocusSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_bus.Running()) GTEST_SKIP() << "dbus-daemon is not installed";
        SetModuleFolder("/usr/share/molvane/");
        ASSERT_GE(sd_bus_open_user(&m_control), 0);
    }
    void TearDown() override {
        if (m_control) sd_bus_flush_close_unref(m_control);
        SetModuleFolder("");
    }

    void Control(const char* method, const char* types = "", const char* appId = "", const char* wmClass = "",
                 const char* instance = "", uint32_t pid = 0) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = *types
                          ? sd_bus_call_method(m_control, "org.gnome.Shell", kControlPath, kControlInterface,
                                               method, &error, nullptr, types, appId, wmClass, instance, pid)
                          : sd_bus_call_method(m_control, "org.gnome.Shell", kControlPath, kControlInterface,
                                               method, &error, nullptr, "");
        EXPECT_GE(r, 0) << method << ": " << (error.message ? error.message : "");
        sd_bus_error_free(&error);
    }

    PrivateBus m_bus;
    sd_bus* m_control = nullptr;
};

} // namespace

// Catches an opener that claims success without the extension, or whose reason does not tell the
// user how to enable it from the installed data folder, or that crashes on an extension of another
// version.
TEST_F(GnomeFocusSourceTest, MissingOrUnknownExtensionSaysHowToEnableIt) {
    {
        std::string whyNot;
        EXPECT_EQ(OpenGnomeFocusSource([](const FocusedProgram&) {}, whyNot), nullptr);
        EXPECT_NE(whyNot.find("GNOME Shell is not"), std::string::npos) << whyNot;
    }
    for (ShellKind kind : {ShellKind::WithoutExtension, ShellKind::OldExtension}) {
        FakeShell shell(kind);
        ASSERT_TRUE(shell.Ready());
        std::string whyNot;
        EXPECT_EQ(OpenGnomeFocusSource([](const FocusedProgram&) {}, whyNot), nullptr);
        for (const char* part : {"gnome-extensions enable molvane-focus@example.molvane",
                                 "/usr/share/molvane/gnome-shell/molvane-focus@example.molvane"})
            EXPECT_NE(whyNot.find(part), std::string::npos) << whyNot;
    }
}

// Catches a source that misses or repeats a focus change, takes a signal of the wrong shape or from
// a program other than the extension, keeps the focus of an extension turned off, wakes while it is
// off, or gives up instead of listening again once it is back.
TEST_F(GnomeFocusSourceTest, ReportsEachFocusChangeOnceWhileTheExtensionIsOn) {
    FakeShell shell(ShellKind::WithExtension);
    ASSERT_TRUE(shell.Ready());
    FocusLog log;
    std::string whyNot;
    auto source = OpenGnomeFocusSource(log.Callback(), whyNot);
    ASSERT_NE(source, nullptr) << whyNot;
    EXPECT_STREQ(source->Name(), "GNOME Shell");
    EXPECT_EQ(source->Current(), Program("gnome-terminal-server", "gnome-terminal-server"));

    const uint32_t self = static_cast<uint32_t>(getpid());
    Control("Focus", "sssu", "firefox-esr.desktop", "firefox-esr", "Navigator", self);
    EXPECT_TRUE(WatchSource(*source, 2000, [&] { return log.m_seen.size() == 1; }).m_satisfied);
    // The same window again, a signal of the wrong shape, a window with an app id but no class, and
    // a pid beyond what a pid can be.
    Control("Focus", "sssu", "firefox-esr.desktop", "firefox-esr", "Navigator", self);
    Control("SignalWrongly");
    Control("Focus", "sssu", "org.gnome.Calculator.desktop", "", "", 0xffffffffu);
    EXPECT_TRUE(WatchSource(*source, 2000, [&] { return log.m_seen.size() == 2; }).m_satisfied);
    // Somebody other than the extension sending its signal.
    sd_bus_emit_signal(m_control, kExtensionPath, kExtensionInterface, "FocusChanged", "(sssu)", "impostor",
                       "impostor", "impostor", 1u);
    sd_bus_flush(m_control);
    WatchSource(*source, 300);

    const std::vector<FocusedProgram> expected = {Program("firefox-esr", "Navigator", getpid()),
                                                  Program("org.gnome.Calculator.desktop", "")};
    EXPECT_EQ(log.m_seen, expected);
    EXPECT_EQ(WatchSource(*source, 300).m_wakeUps, 0) << "wake-ups while nothing moved";

    Control("Disable");
    const Watched away = WatchSource(*source, 2000, [&] { return log.m_seen.size() == 3; });
    EXPECT_TRUE(away.m_alive && away.m_satisfied);
    EXPECT_EQ(source->Current(), FocusedProgram{});
    EXPECT_EQ(WatchSource(*source, 300).m_wakeUps, 0) << "wake-ups while the extension is off";
    // On again: the focus it holds is read at once, and its signals are heard again.
    Control("Enable");
    EXPECT_TRUE(WatchSource(*source, 2000, [&] { return log.m_seen.size() == 4; }).m_satisfied);
    Control("Focus", "sssu", "firefox-esr.desktop", "firefox-esr", "Navigator", self);
    EXPECT_TRUE(WatchSource(*source, 2000, [&] { return log.m_seen.size() == 5; }).m_satisfied);
    EXPECT_EQ(log.m_seen, (std::vector<FocusedProgram>{expected[0], expected[1], FocusedProgram{},
                                                       expected[1], expected[0]}));
}

// Catches a switcher that keeps the profile of the focused program while nothing reports the focus
// (the shell restarted, the extension was turned off), or stops following once the extension is back.
TEST_F(GnomeFocusSourceTest, SwitcherFallsBackWhileTheExtensionIsAwayAndFollowsItsReturn) {
    SwitcherRig rig({{"firefox-esr"}});
    ASSERT_TRUE(rig.Opened());
    const int firefox = rig.m_ids[0];
    auto shell = std::make_unique<FakeShell>(ShellKind::WithExtension);
    ASSERT_TRUE(shell->Ready());
    std::string whyNot;
    ASSERT_TRUE(rig.Switcher().Start(OpenGnomeFocusSource, whyNot)) << whyNot;
    Control("Focus", "sssu", "firefox-esr.desktop", "firefox-esr", "Navigator", 0);
    ASSERT_TRUE(rig.WaitForFollow(firefox));

    const struct {
        const char* way;
        std::function<void()> leave, comeBack;
    } ways[] = {
        {"turned off and on", [&] { Control("Disable"); }, [&] { Control("Enable"); }},
        {"the shell restarts", [&] { shell.reset(); },
         [&] { shell = std::make_unique<FakeShell>(ShellKind::WithExtension); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        way.leave();
        EXPECT_TRUE(rig.WaitForFollow(0)) << "the profile selected by hand did not come back";
        way.comeBack();
        Control("Focus", "sssu", "firefox-esr.desktop", "firefox-esr", "Navigator", 0);
        EXPECT_TRUE(rig.WaitForFollow(firefox)) << "the focus is not followed after the return";
    }
    EXPECT_EQ(rig.Follows(), (std::vector<int>{firefox, 0, firefox, 0, firefox}));
    EXPECT_EQ(rig.Switcher().SourceName(), "GNOME Shell");
}
