// A temporary folder that holds the XDG base folders of one test, removed afterwards.
#pragma once

#include "platform/Folders.h"
#include "tests/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class TestFolder : public TempFolder {
public:
    // Points XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR into a fresh folder and restores
    // the product name, so no test reads or writes the real user's files.
    TestFolder() {
        std::filesystem::create_directories(Path("runtime"));
        // A runtime folder open to others is not used (see GetPrivateRuntimeFolder).
        std::filesystem::permissions(Path("runtime"), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        if (const char* home = std::getenv("HOME")) m_home = home;
        setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", Path("runtime").c_str(), 1);
        SetProductName("MolvaneTest");
    }
    ~TestFolder() {
        SetModuleFolder("");
        SetProductName("Molvane");
        setenv("HOME", m_home.c_str(), 1);
    }

private:
    std::string m_home;
};
