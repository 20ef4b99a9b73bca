// Which profile a focused program calls for, and the note when two profiles name one program.
#include "keys/ProfilePrograms.h"
#include "jobs/JobCodes.h"
#include "keys/KeyAssignmentService.h"
#include "keys/ProfileService.h"
#include "platform/TextIds.h"
#include "store/ProgramList.h"
#include "tests/keys/ServiceTestSupport.h"

namespace {

ProfileRecord Profile(int id, std::vector<std::string> programs, std::string name = "P") {
    ProfileRecord record;
    record.m_profileId = id;
    record.m_name = std::move(name);
    record.m_app = FormatProgramList(programs);
    return record;
}

FocusedProgram Program(std::string exe, std::string windowClass = {}, std::string instance = {}) {
    FocusedProgram program;
    program.m_exePath = std::move(exe);
    program.m_windowClass = std::move(windowClass);
    program.m_instance = std::move(instance);
    return program;
}

struct MatchCase {
    const char* entry;
    FocusedProgram program;
    bool matches;
};

class NoJobs final : public IJobSink {
public:
    void QueueJob(int) override {}
    void ShowWaitDialog() override {}
};

} // namespace

// Catches a rule that compares the wrong field, ignores case, or lets a name match a path's folder.
TEST(ProfilePrograms, EntriesMatchByNamePathOrClass) {
    const MatchCase cases[] = {
        {"firefox", Program("/usr/lib/firefox/firefox"), true},
        {"/usr/lib/firefox/firefox", Program("/usr/lib/firefox/firefox"), true},
        {"/usr/bin/firefox", Program("/usr/lib/firefox/firefox"), false},
        {"lib", Program("/usr/lib/firefox/firefox"), false},
        {"Firefox", Program("/usr/lib/firefox/firefox"), false},
        {"Firefox", Program("", "Firefox", "Navigator"), true},
        {"Navigator", Program("", "Firefox", "Navigator"), true},
        {"firefox", Program("", "Firefox", "Navigator"), false},
        {"org.gnome.Nautilus", Program("", "org.gnome.Nautilus"), true},
        {"My Game", Program("/opt/games/My Game"), true},
        {"/opt/games/My Game", Program("/opt/games/My Game"), true},
        {"a;b", Program("/bin/a;b"), true},
        {"/opt/games/", Program("/opt/games/My Game"), false},
        // Nothing known about the focused window matches nothing, not the empty name.
        {"firefox", Program(""), false},
        {"", Program(""), false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(ProgramEntryMatches(c.entry, c.program), c.matches)
            << c.entry << " vs " << c.program.m_exePath << "|" << c.program.m_windowClass;
}

// Catches a program named twice going to the later profile, or list order deciding instead of id.
TEST(ProfilePrograms, TheLowestIdNamingTheProgramWins) {
    std::vector<ProfileRecord> profiles = {
        Profile(7, {"game", "Steam"}),
        Profile(3, {"code", "/usr/bin/game"}),
        Profile(5, {"game"}),
        Profile(9, {}),
        Profile(2, {}),
    };
    profiles[3].m_app = "bad\\"; // a damaged list (a lone backslash) names nothing
    EXPECT_EQ(ProfileForProgram(profiles, Program("/usr/bin/game")), 3);
    EXPECT_EQ(ProfileForProgram(profiles, Program("/opt/game")), 5);
    EXPECT_EQ(ProfileForProgram(profiles, Program("", "Steam")), 7);
    EXPECT_EQ(ProfileForProgram(profiles, Program("/usr/bin/editor")), 0);
    EXPECT_EQ(ProfileForProgram(profiles, Program("/usr/bin/bad\\")), 0);
    EXPECT_EQ(ProfileForProgram(profiles, FocusedProgram{}), 0);
}

class ProfileProgramsService : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        m_profiles.LoadProfileList();
        for (const ProfileListItem& item : m_profiles.Items())
            m_ids.push_back(item.m_id);
        ASSERT_EQ(m_ids.size(), 3u);
    }
    NoJobs m_jobs;
    KeyAssignmentService m_keys{m_db, m_arm};
    ProfileService m_profiles{m_db, m_keys, m_arm, m_jobs};
    std::vector<int> m_ids;
};

// Catches a list that is not stored as given, a silent overlap between profiles, or an invalid
// name being stored.
TEST_F(ProfileProgramsService, SetStoresTheListAndNamesOverlaps) {
    ASSERT_TRUE(m_profiles.SetProfilePrograms(m_ids[1], {"My Game", "a;b", "My Game"}).Ok());
    EXPECT_EQ(m_profiles.ProfilePrograms(m_ids[1]), (std::vector<std::string>{"My Game", "a;b"}));

    // The first profile takes a program the second names: it wins, and is told so.
    ServiceOutcome first = m_profiles.SetProfilePrograms(m_ids[0], {"a;b"});
    ASSERT_TRUE(first.Ok());
    EXPECT_NE(first.m_reason.find("\"a;b\" is also named by profile " + std::to_string(m_ids[1])),
              std::string::npos)
        << first.m_reason;
    EXPECT_NE(first.m_reason.find("this profile comes first"), std::string::npos) << first.m_reason;
    // The third names it too and loses to the first.
    ServiceOutcome third = m_profiles.SetProfilePrograms(m_ids[2], {"a;b"});
    EXPECT_NE(
        third.m_reason.find("profile " + std::to_string(m_ids[0]) + " (Profile 1) comes first and wins"),
        std::string::npos)
        << third.m_reason;

    for (const std::vector<std::string>& bad : {std::vector<std::string>{""}, {"line\nbreak"}}) {
        EXPECT_EQ(m_profiles.SetProfilePrograms(m_ids[1], bad).m_kind, OutcomeKind::Refused);
        EXPECT_EQ(m_profiles.ProfilePrograms(m_ids[1]), (std::vector<std::string>{"My Game", "a;b"}));
    }
    EXPECT_EQ(m_profiles.SetProfilePrograms(9999, {"x"}).m_kind, OutcomeKind::Refused);

    ASSERT_TRUE(m_profiles.SetProfilePrograms(m_ids[1], {}).Ok());
    EXPECT_TRUE(m_profiles.ProfilePrograms(m_ids[1]).empty());
    std::vector<ProfileRecord> stored;
    m_db.LoadProfiles(stored);
    EXPECT_EQ(ProfileForProgram(stored, Program("/bin/a;b")), m_ids[0]);
}

// Catches a typed list read wrongly: a line split at a separator, blanks kept at a name's ends, an
// empty line or repeat kept, or a fault let through, reported on the wrong line, or half stored.
TEST(ProfilePrograms, TypedFieldIsOneProgramALine) {
    const std::string longName(kMaxProgramEntryBytes + 1, 'x');
    std::string sixtyFour;
    std::vector<std::string> firstSixtyFour;
    for (int i = 1; i <= 64; ++i) {
        sixtyFour += "p" + std::to_string(i) + "\n";
        firstSixtyFour.push_back("p" + std::to_string(i));
    }
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> programs;
        TypedProgramsFault fault;
        int line;
    };
    const Case cases[] = {
        {"empty field", "", {}, TypedProgramsFault::None, 0},
        {"blank lines only", "\n  \n\t\n", {}, TypedProgramsFault::None, 0},
        {"names, paths, classes",
         "firefox\n/usr/bin/My Game\norg.gnome.Nautilus",
         {"firefox", "/usr/bin/My Game", "org.gnome.Nautilus"},
         TypedProgramsFault::None,
         0},
        {"separators stay inside a name",
         "a;b\nc\\d\ne, f",
         {"a;b", "c\\d", "e, f"},
         TypedProgramsFault::None,
         0},
        {"blanks at the ends, pasted line ends",
         "  steam \r\n\r\n\tcode\t\n",
         {"steam", "code"},
         TypedProgramsFault::None,
         0},
        {"repeats once", "steam\nsteam\n steam", {"steam"}, TypedProgramsFault::None, 0},
        {"a tab inside a name", "steam\n\nmy\tgame", {}, TypedProgramsFault::ControlCharacter, 3},
        {"an escape character", "ok\n\x1b[31m", {}, TypedProgramsFault::ControlCharacter, 2},
        {"too long", "ok\n" + longName, {}, TypedProgramsFault::TooLong, 2},
        {"the 65th program", sixtyFour + "p65", {}, TypedProgramsFault::TooMany, 65},
        {"64 and a repeat", sixtyFour + "p1", firstSixtyFour, TypedProgramsFault::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TypedPrograms typed = ReadTypedPrograms(c.text);
        EXPECT_EQ(typed.m_fault, c.fault);
        EXPECT_EQ(typed.m_line, c.line);
        EXPECT_EQ(typed.m_programs, c.programs);
        // What the window shows of a stored list reads back as the same list.
        if (c.fault == TypedProgramsFault::None) {
            EXPECT_EQ(ReadTypedPrograms(TypedProgramsText(typed.m_programs)).m_programs, typed.m_programs);
        }
    }
}

// Catches the window's field storing a refused list in part, checking against other profiles' lists
// that are stale, or naming the wrong winner of a program two profiles name.
TEST_F(ProfileProgramsService, FieldStoresAllOrNothingAndNamesWinners) {
    ProfileService::ProgramFieldCheck check;
    ASSERT_TRUE(m_profiles.StoreProgramField(m_ids[1], "steam\n a;b \n\nsteam", check).Ok());
    EXPECT_EQ(m_profiles.ProfilePrograms(m_ids[1]), (std::vector<std::string>{"steam", "a;b"}));
    EXPECT_TRUE(check.m_claims.empty());

    // Another process (the command line) gives the first profile "steam" after the window read.
    ASSERT_TRUE(m_db.SetProfileApp(m_ids[0], "steam"));
    const ProfileService::ProgramFieldCheck shown =
        m_profiles.CheckProgramField(m_ids[2], "code\nsteam\na;b");
    ASSERT_EQ(shown.m_claims.size(), 3u);
    EXPECT_EQ(shown.m_claims[0].m_program, "steam");
    EXPECT_EQ(shown.m_claims[0].m_otherProfile, m_ids[0]);
    ASSERT_TRUE(m_profiles.StoreProgramField(m_ids[2], "code\nsteam\na;b", check).Ok());
    EXPECT_EQ(check.m_claims.size(), 3u);
    EXPECT_EQ(m_profiles.ProfilePrograms(m_ids[2]), (std::vector<std::string>{"code", "steam", "a;b"}));
    std::vector<ProfileRecord> stored;
    m_db.LoadProfiles(stored);
    EXPECT_EQ(ProfileForProgram(stored, Program("/usr/bin/steam")), m_ids[0]);
    EXPECT_EQ(ProfileForProgram(stored, Program("/usr/bin/code")), m_ids[2]);

    struct Refusal {
        const char* name;
        int profile;
        std::string text;
        int why;
    };
    const Refusal refusals[] = {
        {"control character", m_ids[2], "new\nbad\x7f", TXT_PROGRAMS_CONTROL_CHARACTER},
        {"too long", m_ids[2], "new\n" + std::string(kMaxProgramEntryBytes + 1, 'x'), TXT_PROGRAMS_TOO_LONG},
        {"profile gone", 9999, "new", TXT_PROGRAMS_PROFILE_GONE},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const ServiceOutcome outcome = m_profiles.StoreProgramField(r.profile, r.text, check);
        EXPECT_EQ(outcome.m_kind, OutcomeKind::Refused);
        EXPECT_EQ(outcome.m_text, r.why);
        EXPECT_EQ(m_profiles.ProfilePrograms(m_ids[2]), (std::vector<std::string>{"code", "steam", "a;b"}));
    }
    // The command line still words a missing profile itself.
    EXPECT_EQ(m_profiles.SetProfilePrograms(9999, {"x"}).m_reason, "no profile has id 9999");
}
