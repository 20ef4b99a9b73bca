// molvanectl doctor on fixture trees: each check's ok and failure paths, with the fix it names.
#include "ctl/Doctor.h"
#include "tests/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The same text goes to the packaged copy under share/driver and to the installed copy under
// usr/lib/udev, so the rules check finds them equal; the /etc case below writes other text so that
// they differ.
const std::string kRules = "SUBSYSTEM==\"hidraw\", TAG+=\"uaccess\"\n";

// A system below a scratch folder: the keyboard on hidraw2 and event5, uinput, the rules installed,
// a session bus with a tray and a portal, a sound server; `denied` holds the paths this user may not open.
class DoctorFixture : public ::testing::Test {
public:
    // Runs again before each case of the problem table, so every member a case can touch is reset
    // here and not carried over from the case before.
    void SetUp() override {
        // The sets outlive TearDown, so without clearing them a path denied or grabbed in one case
        // would stay broken in every later case.
        m_denied.clear();
        m_grabbed.clear();
        // Both the tray and the portal names are present. The tray and portal cases swap in a list
        // that lacks one of them, and the session bus case empties the optional.
        m_bus = std::vector<std::string>{"org.freedesktop.DBus", "org.kde.StatusNotifierWatcher",
                                         "org.freedesktop.portal.Desktop"};
        m_window = false;
        m_env = DoctorEnvironment{};
        // Makes a new scratch root. TearDown drops any earlier one first, and the files a case
        // wrote go with it.
        m_folder = std::make_unique<TempFolder>("molvane-doctor");
        Write("share/config.xml", "<?xml version=\"1.0\"?><config><device.info>"
                                  "<keyboard name=\"MK71\" device_type=\"201\" device_info=\"mk71\">"
                                  "<mode value=\"0\" desc=\"USB cable\" vid=\"0x2F5A\" pid=\"0x7101\"/>"
                                  "<mode value=\"1\" desc=\"2.4G\" vid=\"0x2F5A\" pid=\"0x7102\"/>"
                                  "</keyboard></device.info></config>");
        Write("share/driver/70-molvane.rules", kRules);
        // HID_ID holds bus, vendor and product. hidraw2 matches the vendor and product of the
        // keyboard's second mode in config.xml, while hidraw0 carries an id that no mode lists, so
        // hidraw2 is the interface reported.
        Write("sys/class/hidraw/hidraw0/device/uevent", "HID_ID=0003:0000046D:0000C52B\n");
        Write("sys/class/hidraw/hidraw2/device/uevent", "HID_ID=0003:00002F5A:00007102\nHID_NAME=MK71\n");
        Write("dev/hidraw0", "");
        Write("dev/hidraw2", "");
        // event5 carries the keyboard's vendor and product in lower-case hex, and event1 carries
        // another id, so event5 is the keyboard's key node.
        Write("sys/class/input/event5/device/id/vendor", "2f5a\n");
        Write("sys/class/input/event5/device/id/product", "7102\n");
        Write("sys/class/input/event1/device/id/vendor", "046d\n");
        Write("sys/class/input/event1/device/id/product", "c52b\n");
        Write("dev/input/event5", "");
        Write("dev/uinput", "");
        Write("usr/lib/udev/rules.d/70-molvane.rules", kRules);
        Write("runtime/pulse/native", "");
        // The config folder exists but holds no settings.ini and no autostart entry; the healthy
        // test shows that both checks pass in that state.
        fs::create_directories(Path("config"));
        // The checks look for sys, dev, usr, etc, proc and bin below m_root. The cases therefore
        // deny or grab full scratch paths from Path, while the messages name the same files from
        // the root, as in "/dev/hidraw2".
        m_env.m_root = m_folder->Root();
        m_env.m_dataFolder = Path("share/");
        m_env.m_userDataFolder = Path("data/Molvane/");
        m_env.m_configHome = Path("config/");
        m_env.m_runtimeDir = Path("runtime/");
        // The requested mode is ignored: a path can be opened when it exists in the scratch tree
        // and is not in m_denied, so one entry in m_denied stands for a permission never granted.
        m_env.m_canAccess = [this](const std::string& path, int) {
            return fs::exists(path) && !m_denied.contains(path);
        };
        // nullopt tells the checks there is no session bus at all, which is not the same as a bus
        // without a tray or a portal.
        m_env.m_busNames = [this]() { return m_bus; };
        // Only paths put into m_grabbed count as held by another process.
        m_env.m_grabbedElsewhere = [this](const std::string& path) { return m_grabbed.contains(path); };
        // Lets a grab be put down to the window, as OkPathsOfTheUserFiles relies on.
        m_env.m_windowRunning = [this] { return m_window; };
    }
    // A fresh tree for each SetUp: the table of problems below starts every case from a sound system.
    void TearDown() override { m_folder.reset(); }

    void Write(const std::string& relative, const std::string& text) { m_folder->Write(relative, text); }
    std::string Path(const std::string& relative) const { return m_folder->Path(relative); }

    // The one check named `name` (the first, for the database).
    DoctorCheck Find(const std::string& name) {
        // Each call runs every check again and keeps the results in m_checks. A change a test made
        // to the tree is seen, and PrintDoctorReport or FirstEssentialFailure can be given the
        // very run the returned check came from.
        m_checks = RunDoctorChecks(m_env);
        for (const DoctorCheck& check : m_checks)
            if (check.m_name == name) return check;
        // ADD_FAILURE does not end the test, so the default check returned next makes the caller's
        // expectations fail too.
        ADD_FAILURE() << "no check named " << name;
        return {};
    }

    std::unique_ptr<TempFolder> m_folder;
    DoctorEnvironment m_env;
    std::set<std::string> m_denied;
    std::set<std::string> m_grabbed;
    // nullopt stands for a system with no session bus.
    std::optional<std::vector<std::string>> m_bus;
    bool m_window = false;
    std::vector<DoctorCheck> m_checks;
};

// One row of the problem table: a label for the trace, the change that breaks the sound tree, the
// check expected to notice, its level, and fragments that its detail and fix must contain.
struct Case {
    const char* what;
    std::function<void(DoctorFixture&)> breakIt;
    const char* check;
    DoctorLevel level;
    const char* detail; // a fragment of what was found
    const char* fix;    // a fragment of the fix
};

} // namespace

// Catches a check reporting trouble on a sound system, or the report exiting 1 when nothing failed.
TEST_F(DoctorFixture, HealthySystemPassesEveryCheck) {
    const std::vector<DoctorCheck> checks = RunDoctorChecks(m_env);
    for (const DoctorCheck& check : checks) {
        EXPECT_EQ(check.m_level, DoctorLevel::Ok) << check.m_name << ": " << check.m_detail;
        EXPECT_TRUE(check.m_fix.empty()) << check.m_name;
    }
    // An empty optional: no check failed at all, so none can be the one the notice at start would
    // show.
    EXPECT_FALSE(FirstEssentialFailure(checks));
    std::ostringstream out;
    // The report's exit code stays 0 while no check failed.
    EXPECT_EQ(PrintDoctorReport(checks, out), 0);
    // A report line is the level padded to nine columns, then the check name, a colon and the
    // detail.
    EXPECT_NE(out.str().find("ok       keyboard: HID interfaces hidraw2 present"), std::string::npos)
        << out.str();
}

// Catches each problem going unnoticed, reported at the wrong level, or reported without the fix.
TEST_F(DoctorFixture, EachProblemIsReportedWithItsFix) {
    const Case cases[] = {
        {"keyboard unplugged", [](DoctorFixture& f) { fs::remove_all(f.Path("sys/class/hidraw/hidraw2")); },
         "keyboard", DoctorLevel::Failure, "no HID interface of the keyboard", "connect the keyboard"},
        {"hidraw not open to the user", [](DoctorFixture& f) { f.m_denied.insert(f.Path("dev/hidraw2")); },
         "keyboard", DoctorLevel::Failure, "/dev/hidraw2 cannot be opened", "driver/install.sh, then unplug"},
        {"rules missing",
         [](DoctorFixture& f) { fs::remove(f.Path("usr/lib/udev/rules.d/70-molvane.rules")); }, "udev rules",
         DoctorLevel::Failure, "is not installed", "driver/install.sh"},
        {"older rules in /etc override the packaged ones",
         [](DoctorFixture& f) { f.Write("etc/udev/rules.d/70-molvane.rules", "# old\n"); }, "udev rules",
         DoctorLevel::Failure, "/etc/udev/rules.d/70-molvane.rules differs", "driver/install.sh"},
        {"uinput not loaded", [](DoctorFixture& f) { fs::remove(f.Path("dev/uinput")); }, "uinput",
         DoctorLevel::Failure, "/dev/uinput is missing", "sudo modprobe uinput"},
        {"uinput not writable", [](DoctorFixture& f) { f.m_denied.insert(f.Path("dev/uinput")); }, "uinput",
         DoctorLevel::Failure, "not writable", "driver/install.sh"},
        {"key nodes unreadable", [](DoctorFixture& f) { f.m_denied.insert(f.Path("dev/input/event5")); },
         "key nodes", DoctorLevel::Failure, "/dev/input/event5 cannot be read", "driver/install.sh"},
        {"keyboard without key nodes",
         [](DoctorFixture& f) { fs::remove_all(f.Path("sys/class/input/event5")); }, "key nodes",
         DoctorLevel::Warning, "has no input event nodes", "reconnect"},
        {"another remapper grabs the keys",
         [](DoctorFixture& f) {
             // The grab alone does not give the detail. The check looks through proc below the
             // root for a descriptor linked to /dev/input/event5 as seen from the real root, then
             // names the owner by its pid and by the name in its comm file.
             f.m_grabbed.insert(f.Path("dev/input/event5"));
             f.Write("proc/4242/comm", "keyd\n");
             fs::create_directories(f.Path("proc/4242/fd"));
             fs::create_symlink("/dev/input/event5", f.Path("proc/4242/fd/7"));
         },
         "key grab", DoctorLevel::Failure, "held open by 4242 (keyd)", "kill 4242"},
        {"no session bus", [](DoctorFixture& f) { f.m_bus.reset(); }, "session bus", DoctorLevel::Warning,
         "no session bus", "desktop session"},
        {"no tray",
         [](DoctorFixture& f) { f.m_bus = std::vector<std::string>{"org.freedesktop.portal.Desktop"}; },
         "tray", DoctorLevel::Warning, "no StatusNotifierWatcher", "AppIndicator"},
        {"no portal",
         [](DoctorFixture& f) { f.m_bus = std::vector<std::string>{"org.kde.StatusNotifierWatcher"}; },
         "desktop portal", DoctorLevel::Warning, "no desktop portal", "xdg-desktop-portal"},
        {"no sound server", [](DoctorFixture& f) { fs::remove(f.Path("runtime/pulse/native")); },
         "sound monitor", DoctorLevel::Warning, "no PulseAudio or PipeWire", "pipewire-pulse"},
        {"data folder not writable", [](DoctorFixture& f) { f.m_denied.insert(f.Path("")); }, "data folder",
         DoctorLevel::Failure, "is not readable and writable", "chown"},
        {"database unreadable",
         [](DoctorFixture& f) {
             // An empty file, so the denied access is the only thing that can make this check
             // fail.
             f.Write("data/Molvane/db/MK71_data_v14.db", "");
             f.m_denied.insert(f.Path("data/Molvane/db/MK71_data_v14.db"));
         },
         "database", DoctorLevel::Failure, "MK71_data_v14.db is not readable", "chown"},
        {"database damaged",
         [](DoctorFixture& f) { f.Write("data/Molvane/db/MK71_data_v14.db", std::string(4096, 'x')); },
         "database", DoctorLevel::Failure, "fails its integrity check", ".damaged"},
        {"settings file not writable",
         [](DoctorFixture& f) {
             f.Write("config/Molvane/settings.ini", "[settings]\n");
             f.m_denied.insert(f.Path("config/Molvane/settings.ini"));
         },
         "settings", DoctorLevel::Failure, "settings.ini is not readable and writable", "chown"},
        {"autostart entry of a removed program",
         [](DoctorFixture& f) {
             // The Exec path points at a program that does not exist in the scratch tree.
             f.Write("config/autostart/Molvane.desktop",
                     "[Desktop Entry]\nExec=/gone/molvane --background\n");
         },
         "autostart", DoctorLevel::Warning, "starts /gone/molvane, which is not a program",
         "turn start at login on again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The changes breakIt makes are never undone, so the tree is torn down and rebuilt before
        // each case; SetUp also restores the environment and its callbacks.
        TearDown();
        SetUp();
        c.breakIt(*this);
        const DoctorCheck check = Find(c.check);
        EXPECT_EQ(check.m_level, c.level);
        EXPECT_NE(check.m_detail.find(c.detail), std::string::npos) << check.m_detail;
        EXPECT_NE(check.m_fix.find(c.fix), std::string::npos) << check.m_fix;
        std::ostringstream out;
        // Warnings alone leave the exit code at 0, and one failure makes it 1.
        EXPECT_EQ(PrintDoctorReport(m_checks, out), c.level == DoctorLevel::Failure ? 1 : 0) << out.str();
        // The fix must be printed after "fix: " exactly as the check holds it.
        EXPECT_NE(out.str().find("fix: " + check.m_fix), std::string::npos) << out.str();
    }
}

// Catches a sound database, a grab by the window itself or a working autostart entry reported as trouble.
TEST_F(DoctorFixture, OkPathsOfTheUserFiles) {
    // A real SQLite file with one table and one row, so the integrity check passes where the junk
    // file of the problem table failed.
    sqlite3* db = nullptr;
    fs::create_directories(Path("data/Molvane/db"));
    ASSERT_EQ(sqlite3_open(Path("data/Molvane/db/MK71_data_v14.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Write("bin/molvane", "");
    // The Exec path is quoted and absolute; the check resolves it below the scratch root and finds
    // the bin/molvane written just above.
    Write("config/autostart/Molvane.desktop", "[Desktop Entry]\nExec=\"/bin/molvane\" --background\n");
    // The keys are grabbed, but because the window is running the grab is put down to the window
    // and reported Ok.
    m_grabbed.insert(Path("dev/input/event5"));
    m_window = true;
    EXPECT_EQ(Find("database").m_level, DoctorLevel::Ok) << Find("database").m_detail;
    EXPECT_NE(Find("database").m_detail.find("passes its integrity check"), std::string::npos);
    EXPECT_EQ(Find("autostart").m_level, DoctorLevel::Ok) << Find("autostart").m_detail;
    EXPECT_EQ(Find("key grab").m_level, DoctorLevel::Ok);
    EXPECT_NE(Find("key grab").m_detail.find("window holds the keys"), std::string::npos);
}

// Catches the emulated keyboard being reported missing, and the window's notice at start naming the wrong
// problem, or an unplugged keyboard as a setup problem.
TEST_F(DoctorFixture, SimulatedKeyboardAndFirstEssentialFailure) {
    // There are no hidraw entries and no uinput. With m_simulate set, the keyboard and key-node
    // checks pass anyway, so uinput has to be the first essential failure.
    fs::remove_all(Path("sys/class/hidraw"));
    fs::remove(Path("dev/uinput"));
    m_env.m_simulate = 1;
    EXPECT_EQ(Find("keyboard").m_level, DoctorLevel::Ok);
    EXPECT_EQ(Find("key nodes").m_level, DoctorLevel::Ok);
    const std::optional<DoctorCheck> first = FirstEssentialFailure(m_checks);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_name, "uinput");
    // The notice is the name, a colon and the detail, then ". Fix: " and the fix.
    EXPECT_EQ(DoctorNoticeLine(*first),
              "uinput: /dev/uinput is missing (software remapping needs it). Fix: sudo modprobe uinput (the "
              "installed modules-load.d entry loads it at every boot)");
    // An unplugged keyboard is no setup problem (the home page says so itself); a closed one is.
    m_env.m_simulate.reset();
    // With uinput back and the hidraw entries still gone, the keyboard check fails as unplugged,
    // and FirstEssentialFailure does not count that.
    Write("dev/uinput", "");
    EXPECT_FALSE(FirstEssentialFailure(RunDoctorChecks(m_env)));
    // Writing the uevent again recreates hidraw2, now with the first mode's product id.
    // dev/hidraw2 still exists, and denying it makes a keyboard failure that FirstEssentialFailure
    // does count.
    Write("sys/class/hidraw/hidraw2/device/uevent", "HID_ID=0003:00002F5A:00007101\n");
    m_denied.insert(Path("dev/hidraw2"));
    EXPECT_EQ(FirstEssentialFailure(RunDoctorChecks(m_env))->m_name, "keyboard");
}
