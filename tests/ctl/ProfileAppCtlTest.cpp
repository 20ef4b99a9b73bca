// molvanectl profile app, profiles and focus: the program lists from the command line.
#include "app/KeyboardCtlController.h"
#include "ctl/MolvaneCtl.h"
#include "platform/Folders.h"
#include "tests/platform/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

// Exit code starts at -1, so a result whose code stays -1 is one that RunMolvaneCtl never filled
// in.
struct CtlResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs molvanectl in-process with fresh streams for each call, so out and err hold only that run's
// text, while the profiles it saves carry over to the next call within the same test.
CtlResult Ctl(std::vector<std::string> args) {
    std::ostringstream out, err;
    CtlResult run;
    run.code = RunMolvaneCtl(args, OpenKeyboardCtlController, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

} // namespace

// Catches a list that is split, merged or unescaped on its way through the command line, an
// overlap between profiles that goes unmentioned, and listings that lose the list.
TEST(ProfileAppCtl, SetListClearAndShow) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    // Fixes the locale so the default profile names and the messages matched below come out in
    // English.
    setenv("LANG", "en_US.UTF-8", 1);
    ASSERT_EQ(Ctl({"profiles"}).out, "* 1\tProfile 1\n  2\tProfile 2\n  3\tProfile 3\n");

    // Each argument after the profile number becomes one program. The second and third names hold
    // a semicolon and a backslash, which must survive the trip as parts of a single name.
    CtlResult set = Ctl({"profile", "app", "2", "My Game", "a;b", "back\\slash"});
    ASSERT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(set.err, "");
    // The profile is named here by its text rather than its number. The one-per-line listing
    // prints each program separately, with the backslash escaped.
    EXPECT_EQ(Ctl({"profile", "app", "Profile 2"}).out, "My Game\na;b\nback\\\\slash\n");
    // Once any profile has programs, the listing adds a third tab-separated column. It joins the
    // programs with semicolons, so a semicolon or backslash inside a name is escaped.
    EXPECT_EQ(Ctl({"profiles"}).out,
              "* 1\tProfile 1\t\n  2\tProfile 2\tMy Game;a\\\\;b;back\\\\\\\\slash\n  3\tProfile 3\t\n");
    EXPECT_NE(Ctl({"--json", "profiles"})
                  .out.find("\"current\": false, \"programs\": [\"My Game\", \"a;b\", "
                            "\"back\\\\slash\"]}"),
              std::string::npos);

    // Naming a program that profile 2 already holds still succeeds with exit code 0. The overlap
    // is only reported on err, and the lower-numbered profile takes precedence.
    CtlResult overlap = Ctl({"profile", "app", "3", "My Game"});
    EXPECT_EQ(overlap.code, 0);
    EXPECT_NE(
        overlap.err.find("\"My Game\" is also named by profile 2 (Profile 2); profile 2 (Profile 2) comes "
                         "first and wins"),
        std::string::npos)
        << overlap.err;

    // An empty name and a name containing a line break are both refused with exit code 3.
    const CtlResult refused[] = {
        Ctl({"profile", "app", "3", ""}),
        Ctl({"profile", "app", "3", "line\nbreak"}),
    };
    for (const CtlResult& run : refused) {
        EXPECT_EQ(run.code, 3) << run.err;
        EXPECT_NE(run.err.find("molvanectl: profile app: refused: "), std::string::npos) << run.err;
    }
    // Giving names together with --clear is a usage error with exit code 1. The next line shows
    // that profile 3 kept its list.
    EXPECT_EQ(Ctl({"profile", "app", "3", "x", "--clear"}).code, 1);
    EXPECT_EQ(Ctl({"profile", "app", "3"}).out, "My Game\n");

    ASSERT_EQ(Ctl({"profile", "app", "2", "--clear"}).code, 0);
    ASSERT_EQ(Ctl({"profile", "app", "3", "--clear"}).code, 0);
    // With every list cleared, the third column disappears again, and the output matches the
    // listing before any set.
    EXPECT_EQ(Ctl({"profiles"}).out, "* 1\tProfile 1\n  2\tProfile 2\n  3\tProfile 3\n");
    // Resets the module folder so later tests do not read the shipped data by accident.
    SetModuleFolder("");
}

// Catches the feature failing silently where no desktop can report the focus.
TEST(ProfileAppCtl, WithoutADesktopFocusSaysWhy) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);
    // Saves DISPLAY so it can be put back at the end, then removes both display variables so no
    // desktop can report the focus.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    CtlResult focus = Ctl({"focus"});
    EXPECT_EQ(focus.code, 3);
    EXPECT_NE(focus.err.find("molvanectl: focus: the focus cannot be followed here: "), std::string::npos)
        << focus.err;
    CtlResult help = Ctl({"profile", "app", "--help"});
    EXPECT_EQ(help.code, 0);
    // The help text for profile app states why following the focus is unavailable, rather than
    // leaving the option silently broken.
    EXPECT_NE(help.out.find("Following the focus is unavailable here: "), std::string::npos) << help.out;
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    SetModuleFolder("");
}
