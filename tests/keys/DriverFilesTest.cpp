// The shipped driver folder: the command the program tells the user to run, and what it installs.
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::filesystem::path kDriver = std::filesystem::path(MOLVANE_SOURCE_DIR) / "data" / "driver";

} // namespace

// Catches an installer that names a file the folder does not ship, or does not parse.
TEST(DriverFiles, InstallerInstallsShippedFiles) {
    std::string script = ReadFile(kDriver / "install.sh");
    ASSERT_FALSE(script.empty());
    const std::string marker = "\"$here/";
    int count = 0;
    for (auto at = script.find(marker); at != std::string::npos; at = script.find(marker, at + 1)) {
        std::string name =
            script.substr(at + marker.size(), script.find('"', at + marker.size()) - at - marker.size());
        if (name == "install.sh") continue; // the script naming itself in its message
        EXPECT_TRUE(std::filesystem::exists(kDriver / name)) << name;
        ++count;
    }
    EXPECT_EQ(count, 2);
    std::string check = "sh -n '" + (kDriver / "install.sh").string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// Catches an installer that stops on a system without /etc/udev/rules.d or /etc/modules-load.d, leaves
// its files behind on --uninstall, or takes an unknown option for an install (staged with DESTDIR, so
// the machine running the test is not touched).
TEST(DriverFiles, InstallerMakesFoldersAndUninstalls) {
    TempFolder root("molvane-driver");
    ASSERT_TRUE(root.Made());
    const std::string installed[] = {"etc/udev/rules.d/70-molvane.rules",
                                     "etc/modules-load.d/molvane-uinput.conf"};
    struct Step {
        const char* argument;
        int exit;
        bool filesAfter;
    };
    const Step steps[] = {{"", 0, true},
                          {"", 0, true},
                          {"--frobnicate", 2, true},
                          {"--uninstall", 0, false},
                          {"--uninstall", 0, false}};
    for (const Step& step : steps) {
        const std::string command = "DESTDIR='" + root.Root() + "' sh '" + (kDriver / "install.sh").string() +
                                    "' " + step.argument + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << step.argument;
        EXPECT_EQ(WEXITSTATUS(status), step.exit) << step.argument;
        for (const std::string& file : installed) {
            EXPECT_EQ(std::filesystem::exists(root.Path(file)), step.filesAfter)
                << step.argument << " " << file;
        }
    }
    // What it installs is what the folder ships, byte for byte.
    std::system(
        ("DESTDIR='" + root.Root() + "' sh '" + (kDriver / "install.sh").string() + "' >/dev/null").c_str());
    EXPECT_EQ(ReadFile(root.Path(installed[0])), ReadFile(kDriver / "70-molvane.rules"));
    EXPECT_EQ(ReadFile(root.Path(installed[1])), ReadFile(kDriver / "molvane-uinput.conf"));
}

// Catches rules that forget uinput or the keyboard's key nodes, or load the wrong module.
TEST(DriverFiles, RulesCoverUinputAndTheKeyboard) {
    std::string rules = ReadFile(kDriver / "70-molvane.rules");
    EXPECT_NE(rules.find(R"(KERNEL=="uinput", SUBSYSTEM=="misc", TAG+="uaccess")"), std::string::npos);
    EXPECT_NE(rules.find(R"(SUBSYSTEM=="input", KERNEL=="event*", ATTRS{id/vendor}=="2f5a")"),
              std::string::npos);
    EXPECT_NE(rules.find(R"(SUBSYSTEM=="hidraw", KERNELS=="*:2F5A:7101.*", TAG+="uaccess")"),
              std::string::npos);
    EXPECT_NE(ReadFile(kDriver / "molvane-uinput.conf").find("\nuinput\n"), std::string::npos);
}

// Catches a rule that hands the seat's user some other vendor's devices or a whole subsystem.
TEST(DriverFiles, RulesGrantOnlyTheVendorAndUinput) {
    std::istringstream rules(ReadFile(kDriver / "70-molvane.rules"));
    for (std::string line; std::getline(rules, line);) {
        if (line.empty() || line[0] == '#') continue;
        const bool vendor = line.find("2F5A") != std::string::npos || line.find("2f5a") != std::string::npos;
        const bool uinput = line.find(R"(KERNEL=="uinput")") != std::string::npos;
        EXPECT_TRUE(vendor || uinput) << line;
    }
}
