// The private runtime folder: which folders are trusted with the lock, the socket and scratch files.
#include "platform/RuntimeFolder.h"

#include "TestFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// A product name of this process alone, so the replacement folder below /tmp is this test's.
struct OwnReplacement {
    OwnReplacement() {
        SetProductName("MolvaneRuntimeTest-" + std::to_string(getpid()));
        folder = "/tmp/" + GetProductName() + "-" + std::to_string(getuid());
    }
    ~OwnReplacement() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string folder;
};

} // namespace

// Catches a runtime folder used although others can write to it, read it, own it or swap it
// through a link, and a good one replaced for nothing.
TEST(RuntimeFolder, OnlyAPrivateFolderOfThisUserIsUsed) {
    TestFolder root;
    OwnReplacement replacement;
    const std::string good = root.Path("runtime");
    fs::create_directories(root.Path("shared"));
    fs::create_symlink(good, root.Path("link"));
    const struct {
        const char* what;
        std::string folder;
        mode_t mode; // 0: leave as it is
        bool used;
    } cases[] = {
        {"ours, 0700", good, 0700, true},
        {"ours, 0700, with a slash", good + "/", 0700, true},
        {"world-writable", root.Path("shared"), 01777, false},
        {"group-readable", root.Path("shared"), 0750, false},
        {"a link to a private folder", root.Path("link"), 0, false},
        {"missing", root.Path("gone"), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mode != 0) {
            ASSERT_EQ(chmod(c.folder.c_str(), c.mode), 0);
        }
        setenv("XDG_RUNTIME_DIR", c.folder.c_str(), 1);
        std::string expected = c.used ? c.folder : replacement.folder;
        if (expected.back() != '/') expected += '/';
        EXPECT_EQ(GetPrivateRuntimeFolder(), expected);
        EXPECT_EQ(RuntimeFolderProblem(c.folder).empty(), c.used) << RuntimeFolderProblem(c.folder);
    }
    struct stat st {};
    ASSERT_EQ(lstat(replacement.folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Catches a folder of another user accepted as ours, as the runtime folder or as the replacement
// someone made in advance under its name.
TEST(RuntimeFolder, AnotherUsersFolderIsNeverUsed) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    TestFolder root;
    OwnReplacement replacement;
    const std::string theirs = root.Path("theirs");
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), kNobody, kNobody), 0);
    setenv("XDG_RUNTIME_DIR", theirs.c_str(), 1);
    EXPECT_NE(RuntimeFolderProblem(theirs).find("belongs to user 65534"), std::string::npos);
    EXPECT_EQ(GetPrivateRuntimeFolder(), replacement.folder + "/");

    fs::remove_all(replacement.folder);
    ASSERT_EQ(mkdir(replacement.folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(replacement.folder.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(GetPrivateRuntimeFolder(), "");
}
