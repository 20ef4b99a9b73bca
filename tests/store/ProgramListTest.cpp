// The stored format of the programs a profile follows.
#include "store/ProgramList.h"

#include <gtest/gtest.h>

namespace {

using List = std::vector<std::string>;

struct RoundTripCase {
    List programs;
    std::string stored;
};

struct ReadCase {
    std::string stored;
    List programs;
};

} // namespace

// Catches an escape that loses a separator or backslash inside a name, or a list that does not
// read back as written.
TEST(ProgramList, WrittenListsReadBackExactly) {
    const RoundTripCase cases[] = {
        {{}, ""},
        {{"firefox"}, "firefox"},
        {{"firefox", "org.gnome.Nautilus"}, "firefox;org.gnome.Nautilus"},
        {{"My Game", "/opt/My Game/bin/game"}, "My Game;/opt/My Game/bin/game"},
        {{"a;b", "c"}, "a\\;b;c"},
        {{"back\\slash"}, "back\\\\slash"},
        {{"ends\\", ";"}, "ends\\\\;\\;"},
        {{" ", "  lead and trail  "}, " ;  lead and trail  "},
        {{"Ünïcødé 名前"}, "Ünïcødé 名前"},
    };
    for (const RoundTripCase& c : cases) {
        EXPECT_EQ(FormatProgramList(c.programs), c.stored);
        List read;
        std::string why;
        ASSERT_TRUE(ParseProgramList(c.stored, read, why)) << c.stored << ": " << why;
        EXPECT_EQ(read, c.programs) << c.stored;
    }
}

// Catches empty entries or repeats surviving a read (each would be matched or shown twice).
TEST(ProgramList, EmptyEntriesAndRepeatsAreLeftOut) {
    const ReadCase cases[] = {
        {";", {}},
        {";;;", {}},
        {"a;;b", {"a", "b"}},
        {";a;", {"a"}},
        {"a;b;a", {"a", "b"}},
        {"a;A", {"a", "A"}}, // the case is the desktop's: two programs
        {"a\\;;a;", {"a;", "a"}},
    };
    for (const ReadCase& c : cases) {
        List read;
        std::string why;
        ASSERT_TRUE(ParseProgramList(c.stored, read, why)) << c.stored << ": " << why;
        EXPECT_EQ(read, c.programs) << c.stored;
    }
}

// Catches hostile or damaged texts being read as programs instead of refused.
TEST(ProgramList, TextsNoWriterProducesAreRefused) {
    std::string tooMany;
    for (std::size_t i = 0; i <= kMaxProgramEntries; ++i)
        tooMany += "p" + std::to_string(i) + ";";
    const std::string cases[] = {
        "trailing\\",  "bad\\escape", "a;\\n",   std::string("nul\0inside", 10),
        "line\nbreak", "tab\there",   "del\x7F", std::string(kMaxProgramEntryBytes + 1, 'x'),
        tooMany,
    };
    for (const std::string& stored : cases) {
        List read{"left over"};
        std::string why;
        EXPECT_FALSE(ParseProgramList(stored, read, why)) << stored;
        EXPECT_FALSE(why.empty()) << stored;
        EXPECT_TRUE(read.empty()) << stored;
    }
    // The longest entry and the most entries allowed still pass.
    List read;
    std::string why;
    EXPECT_TRUE(ParseProgramList(std::string(kMaxProgramEntryBytes, 'x'), read, why)) << why;
    EXPECT_TRUE(ParseProgramList(tooMany.substr(0, tooMany.rfind("p64;")), read, why)) << why;
    EXPECT_EQ(read.size(), kMaxProgramEntries);
}
