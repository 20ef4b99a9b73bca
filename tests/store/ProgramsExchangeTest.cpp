// The programs a profile follows, carried by its exchange file.
#include "store/ProfileDatabase.h"
#include "store/ProfileExchange.h"
#include "store/ProgramList.h"
#include "tests/store/StoreTestSupport.h"

namespace {

class ProgramsExchange : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_folder.Path() + "db");
        ASSERT_TRUE(m_db.Open(m_folder.Path(), "MK71"));
        ProfileRecord profile;
        profile.m_name = "Games";
        m_profile = m_db.InsertProfile(profile);
        ASSERT_GT(m_profile, 0);
    }
    std::string Path(const std::string& name) const { return m_folder.Path() + name; }
    std::string StoredApp(int profileId) {
        std::vector<ProfileRecord> profiles;
        m_db.LoadProfiles(profiles);
        for (const ProfileRecord& profile : profiles)
            if (profile.m_profileId == profileId) return profile.m_app;
        return "<none>";
    }
    // A profile file whose profileinfo carries `attributes` as they stand.
    std::string WriteFile(const std::string& name, const std::string& attributes) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is handed to ImportProfile.
        std::ofstream(Path(name))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<profile>\r\n<profileinfo name=\"x\" "
            << attributes << ">\r\n<keyitems>\r\n</keyitems>\r\n</profileinfo>\r\n</profile>\r\n";
        return Path(name);
    }

    TempFolder m_folder;
    ProfileDatabase m_db;
    // Zero until SetUp stores the id of the inserted profile; ASSERT_GT treats zero or below as a
    // failed insert.
    int m_profile = 0;
};

} // namespace

// Catches a list lost or altered on the way out and back in, names with XML's own special
// characters included, and a file of a profile without programs changing shape.
TEST_F(ProgramsExchange, TheListSurvivesARoundTrip) {
    // The names hold the list's own separator and escape character plus XML's five special
    // characters, so both the list escaping and the attribute escaping are exercised.
    const std::vector<std::string> programs = {"My Game", "a;b", "back\\slash", "<&\"'>", "/opt/x y/z"};
    ASSERT_TRUE(m_db.SetProfileApp(m_profile, FormatProgramList(programs)));
    ASSERT_EQ(ExportProfile(m_db, m_profile, "Games", Path("g.xml")), ExchangeStatus::Done);
    ProfileImportResult result = ImportProfile(m_db, Path("g.xml"));
    ASSERT_EQ(result.m_status, ExchangeStatus::Done);
    std::vector<std::string> read;
    std::string why;
    // The imported text is parsed rather than compared as a string, so only the decoded list has
    // to match.
    ASSERT_TRUE(ParseProgramList(StoredApp(result.m_profileId), read, why)) << why;
    EXPECT_EQ(read, programs);

    // An empty program text must leave the attribute out of the exported file: the whole file is
    // searched for the word "programs".
    ASSERT_TRUE(m_db.SetProfileApp(m_profile, ""));
    ASSERT_EQ(ExportProfile(m_db, m_profile, "Games", Path("none.xml")), ExchangeStatus::Done);
    EXPECT_EQ(ReadBytes(Path("none.xml")).find("programs"), std::string::npos);
}

// Catches hostile or damaged lists being stored, a refused file leaving a profile behind, and an
// older file (no attribute) being refused.
TEST_F(ProgramsExchange, ImportChecksTheAttribute) {
    struct Case {
        const char* attributes;
        ExchangeStatus status;
        const char* stored;
    };
    // `stored` is the program text expected after import, or nullptr where the import must be
    // refused. For example, "a;;a;b" loses its empty entry and its repeat and is stored as "a;b".
    // "&#10;" and "&#9;" decode to a newline and a tab, which the list refuses.
    const Case cases[] = {
        {"", ExchangeStatus::Done, ""},
        {"programs=\"\"", ExchangeStatus::Done, ""},
        {"programs=\"a;;a;b\"", ExchangeStatus::Done, "a;b"},
        {"programs=\"x\\;y\"", ExchangeStatus::Done, "x\\;y"},
        {"programs=\"bad\\\"", ExchangeStatus::InvalidPrograms, nullptr},
        {"programs=\"a\\qb\"", ExchangeStatus::InvalidPrograms, nullptr},
        {"programs=\"line&#10;break\"", ExchangeStatus::InvalidPrograms, nullptr},
        {"programs=\"tab&#9;here\"", ExchangeStatus::InvalidPrograms, nullptr},
    };
    // Numbers the files so that each case writes under a fresh name.
    int file = 0;
    for (const Case& c : cases) {
        std::vector<ProfileRecord> before;
        m_db.LoadProfiles(before);
        ProfileImportResult result =
            ImportProfile(m_db, WriteFile("f" + std::to_string(++file) + ".xml", c.attributes));
        EXPECT_EQ(result.m_status, c.status) << c.attributes;
        std::vector<ProfileRecord> after;
        m_db.LoadProfiles(after);
        // A refused file must add no profile, so the profile count must be the same before and
        // after.
        if (c.stored) {
            EXPECT_EQ(StoredApp(result.m_profileId), c.stored) << c.attributes;
        } else {
            EXPECT_EQ(after.size(), before.size()) << c.attributes;
        }
    }
    // One byte over the entry limit is refused at import, just as it is when the list is parsed.
    std::string tooLong = "programs=\"" + std::string(kMaxProgramEntryBytes + 1, 'x') + "\"";
    EXPECT_EQ(ImportProfile(m_db, WriteFile("long.xml", tooLong)).m_status, ExchangeStatus::InvalidPrograms);
}
