// Profile and macro exchange files: exact text, round trips, macro remapping, hostile files.
#include <chrono>
#include <filesystem>

#include <sys/stat.h>

#include "StoreTestSupport.h"
#include "markup/MarkupDocument.h"
#include "store/MacroExchange.h"
#include "store/ProfileDatabase.h"
#include "store/ProfileExchange.h"

namespace {

// Fixture for the exchange tests. GoogleTest builds a new instance for each test, so every test
// starts with its own temporary folder and a freshly opened MK71 database that already holds the
// first profiles. m_profile records the profile that database has selected. The helpers write
// macros and keys through the database itself, so an export always reads real rows.
class ExchangeFileTest : public ::testing::Test {
protected:
    // The "db" folder must exist before Open, because Open fails when the folder is missing. An
    // ASSERT here stops the test before its body runs.
    void SetUp() override {
        std::filesystem::create_directories(m_folder.Path() + "db");
        ASSERT_TRUE(m_db.Open(m_folder.Path(), "MK71"));
        ASSERT_TRUE(m_db.CreateFirstProfiles("Profile"));
        // This is read after CreateFirstProfiles, so it is the profile that call left selected,
        // and the one the tests export from.
        m_profile = m_db.GetSelectedProfile();
    }

    // Inserts a macro with fixed settings and returns its id: play times 2, delay type 3, delay
    // 40. These appear in the export as times="2" type="3" delaytime="40". With events = 2 the
    // list is K0 (type 1, value 65, delay 0) and K1 (type 2, value 66, delay 10), which is the
    // exact text MacroFileTextIsExact expects. With zero events an empty list is saved, and the
    // save must still succeed.
    int AddMacro(const std::string& name, int events) {
        MacroRecord macro;
        macro.m_name = name;
        macro.m_playTimes = 2;
        macro.m_delayType = 3;
        macro.m_delayTime = 40;
        // The id is used without a check. A failed insert would surface later as a failed event
        // save or a wrong export.
        int id = m_db.InsertMacro(macro);
        std::vector<MacroEventRecord> list;
        for (int i = 0; i < events; ++i)
            list.push_back({0, id, i % 2 ? 2 : 1, i, 0x41 + i, 10 * i, "K" + std::to_string(i)});
        EXPECT_TRUE(m_db.SaveMacroEvents(list));
        return id;
    }

    // The layout description "lay<&>" and the quoted macro description are there to exercise
    // attribute escaping. The export must write them as lay&lt;&amp;&gt; and desc &quot;q&quot;.
    // The ASSERT only leaves this helper, not the calling test, so callers carry on after a failed
    // save.
    void AddKey(int profile, int layer, int code, KeyFunction type, int value, int value2 = 0) {
        KeyAssignmentRecord key{0, profile, layer, code, 7, "lay<&>", type, value, value2, 5, "desc \"q\""};
        ASSERT_GT(m_db.SaveKeyAssignment(key), 0);
    }

    // m_folder.Path() already ends with a separator, as the plain "db" appended in SetUp shows, so
    // the name is appended directly.
    std::string Path(const std::string& name) const { return m_folder.Path() + name; }
    // Counts through a separate connection opened on the database file, so it sees only committed
    // rows. Table names are concatenated unquoted, and only fixed names are passed in.
    int Count(const std::string& table) { return QueryInt(m_db.GetPath(), "SELECT count(*) FROM " + table); }

    // Members are destroyed in reverse order of declaration, so m_db goes before the folder that
    // holds its file.
    TempFolder m_folder;
    ProfileDatabase m_db;
    int m_profile = 0;
};

// A key row without its own id and profile, for comparing rows across profiles.
std::string KeyRow(const KeyAssignmentRecord& k) {
    // Leaves out the row id and the profile so that rows of an exported profile and of its
    // imported copy compare equal. The macro value is kept, so a remapped macro id shows up as a
    // difference.
    return std::to_string(k.m_fnLayer) + "," + std::to_string(k.m_keyCode) + "," +
           std::to_string(k.m_layoutValue) + "," + k.m_layoutDesc + "," +
           std::to_string(static_cast<int>(k.m_macroType)) + "," + std::to_string(k.m_macroValue) + "," +
           std::to_string(k.m_macroValue2) + "," + std::to_string(k.m_macroValue3) + "," + k.m_macroDesc;
}

// Reads layer 0 only, which is the only layer exports carry. The count returned by the load is
// ignored, and rows keep the order the database returns.
std::vector<std::string> KeyRows(ProfileDatabase& db, int profile) {
    std::vector<KeyAssignmentRecord> keys;
    db.LoadKeyAssignments(profile, 0, keys);
    std::vector<std::string> rows;
    for (const auto& k : keys)
        rows.push_back(KeyRow(k));
    return rows;
}

// Catches element order, nesting, attribute order, escaping or line ends that differ from the exchange
// format.
TEST_F(ExchangeFileTest, ProfileFileTextIsExact) {
    // The ampersand in the macro name checks escaping inside a macroinfo attribute.
    int macro = AddMacro("Combo & go", 1);
    AddKey(m_profile, 0, 0x04, KeyFunction::Macro, macro);
    AddKey(m_profile, 1, 0x05, KeyFunction::Disabled, 9); // other layers are not exported
    ASSERT_EQ(ExportProfile(m_db, m_profile, "Profile 1", Path("p.xml")), ExchangeStatus::Done);
    // The same id must appear twice in the text: as the key's macro_value and as the macroinfo's
    // macro_id. That pairing is what an import uses to link them.
    const std::string m = std::to_string(macro);
    // Every line ends in CRLF. Key items come first, and each macroinfo follows "keyitems" with
    // its "macroitems" nested inside. The element for the key on layer 1 is absent.
    EXPECT_EQ(ReadBytes(Path("p.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<profile>\r\n"
              "<profileinfo name=\"Profile 1\"/>\r\n"
              "<keyitems>\r\n"
              "<item fn_layer=\"0\" key_code=\"4\" layout_value=\"7\" layout_desc=\"lay&lt;&amp;&gt;\" "
              "macro_type=\"3\" "
              "macro_value=\"" +
                  m +
                  "\" macro_value2=\"0\" macro_value3=\"5\" macro_desc=\"desc &quot;q&quot;\"/>\r\n"
                  "</keyitems>\r\n"
                  "<macroinfo name=\"Combo &amp; go\" macro_id=\"" +
                  m +
                  "\" times=\"2\" type=\"3\" delaytime=\"40\">\r\n"
                  "<macroitems>\r\n"
                  "<item desc=\"K0\" type=\"1\" value=\"65\" delay_time=\"0\"/>\r\n"
                  "</macroitems>\r\n"
                  "</macroinfo>\r\n"
                  "</profile>\r\n");
    // Profile id 0 is refused before any file is opened, so no empty file is left behind.
    EXPECT_EQ(ExportProfile(m_db, 0, "none", Path("q.xml")), ExchangeStatus::NothingSelected);
    EXPECT_FALSE(std::filesystem::exists(Path("q.xml")));
}

// Catches a macro file with "macroitems" nested inside "macroinfo", or a macro_id written into it.
TEST_F(ExchangeFileTest, MacroFileTextIsExact) {
    int macro = AddMacro("Two", 2);
    ASSERT_EQ(ExportMacro(m_db, macro, Path("m.xml")), ExchangeStatus::Done);
    // Unlike the profile form, macroinfo closes itself and carries no macro_id, and "macroitems"
    // is its sibling under "macro".
    EXPECT_EQ(ReadBytes(Path("m.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<macro>\r\n"
              "<macroinfo name=\"Two\" times=\"2\" type=\"3\" delaytime=\"40\"/>\r\n"
              "<macroitems>\r\n"
              "<item desc=\"K0\" type=\"1\" value=\"65\" delay_time=\"0\"/>\r\n"
              "<item desc=\"K1\" type=\"2\" value=\"66\" delay_time=\"10\"/>\r\n"
              "</macroitems>\r\n"
              "</macro>\r\n");
    EXPECT_EQ(ExportMacro(m_db, 0, Path("n.xml")), ExchangeStatus::NothingSelected);
    // A path in a missing folder gives WriteFailed, not Done or NothingSelected.
    EXPECT_EQ(ExportMacro(m_db, macro, Path("missing-folder/m.xml")), ExchangeStatus::WriteFailed);
}

// Catches rows that change on the way out and back in, and macros duplicated when they already exist.
TEST_F(ExchangeFileTest, ProfileRoundTripRestoresTheRows) {
    int macro = AddMacro("Reload", 4);
    AddKey(m_profile, 0, 0x04, KeyFunction::Macro, macro);
    // Sets macro_value2 so that the second value also has to survive the trip out and back in.
    AddKey(m_profile, 0, 0x05, KeyFunction::Disabled, 0, 0x1E);
    AddKey(m_profile, 0, 0x06, KeyFunction::KeyCombination, 0xE9);
    std::vector<std::string> before = KeyRows(m_db, m_profile);
    ASSERT_EQ(ExportProfile(m_db, m_profile, "Profile 1", Path("Game.night.xml")), ExchangeStatus::Done);
    // With the keys and the profile deleted, the import has to build a new profile. The macro
    // stays, so it can be reused.
    ASSERT_TRUE(m_db.DeleteKeyAssignments(m_profile));
    ASSERT_TRUE(m_db.DeleteProfile(m_profile));

    // The profile name comes from the file name up to its first dot, so "Game.night.xml" gives
    // "Game". The name "Profile 1" written in the file is not used.
    ProfileImportResult result = ImportProfile(m_db, Path("Game.night.xml"));
    ASSERT_EQ(result.m_status, ExchangeStatus::Done);
    EXPECT_EQ(result.m_profileName, "Game");
    // The macro still exists under the same name and id, so the import reuses it. No macro is
    // created and the macro table still holds exactly one row.
    EXPECT_TRUE(result.m_createdMacros.empty());
    EXPECT_EQ(m_db.GetSelectedProfile(), result.m_profileId);
    EXPECT_EQ(Count("t_macro_data"), 1);
    // The rows match including macro_value, which shows that the reused macro kept its id.
    EXPECT_EQ(KeyRows(m_db, result.m_profileId), before);
}

// Catches macro keys left pointing at the exporting database's ids, and events lost or reordered.
TEST_F(ExchangeFileTest, ImportElsewhereCreatesMacrosAndRemapsKeys) {
    // A macro with no events, so Burst is not the only macro in the source database.
    AddMacro("filler", 0);
    int macro = AddMacro("Burst", 3);
    AddKey(m_profile, 0, 0x04, KeyFunction::Macro, macro);
    AddKey(m_profile, 0, 0x05, KeyFunction::Macro, macro); // the same macro twice: two "macroinfo" elements
    ASSERT_EQ(ExportProfile(m_db, m_profile, "Profile 1", Path("burst.xml")), ExchangeStatus::Done);

    // A separate folder gives a database with no macros, so nothing in the file can be reused and
    // every macro must be created.
    TempFolder other;
    std::filesystem::create_directories(other.Path() + "db");
    ProfileDatabase target;
    ASSERT_TRUE(target.Open(other.Path(), "MK71"));
    ProfileImportResult result = ImportProfile(target, Path("burst.xml"));
    ASSERT_EQ(result.m_status, ExchangeStatus::Done);
    // Each of the two macroinfo elements creates its own macro, even though both describe the same
    // source macro.
    ASSERT_EQ(result.m_createdMacros.size(), 2u);
    int last = result.m_createdMacros[1].m_macroId;
    EXPECT_EQ(result.m_createdMacros[1].m_name, "Burst");
    std::vector<KeyAssignmentRecord> keys;
    ASSERT_EQ(target.LoadKeyAssignments(result.m_profileId, 0, keys), 2);
    // Both keys are remapped to the macro created from the later element, index 1 of
    // m_createdMacros.
    EXPECT_EQ(keys[0].m_macroValue, last);
    EXPECT_EQ(keys[1].m_macroValue, last);
    std::vector<MacroEventRecord> events;
    ASSERT_EQ(target.LoadMacroEvents(last, events), 3);
    // The third event keeps its value 0x43, its position 2 and its description K2, so order and
    // contents survived.
    EXPECT_EQ(events[2].m_value, 0x43);
    EXPECT_EQ(events[2].m_recordIndex, 2);
    EXPECT_EQ(events[2].m_description, "K2");
    MacroRecord settings;
    ASSERT_TRUE(target.LoadMacro(last, settings));
    EXPECT_EQ(settings.m_playTimes, 2);
    EXPECT_EQ(settings.m_delayTime, 40);
    // The new macro has a link count of 0 in the target, although two keys there now use it.
    EXPECT_EQ(settings.m_linkCount, 0);
}

// Catches a macro reused by id alone, or by a name that matches only without regard to case.
TEST_F(ExchangeFileTest, MacroIsReusedOnlyWithTheSameNameAndId) {
    int macro = AddMacro("Dash", 1);
    AddKey(m_profile, 0, 0x04, KeyFunction::Macro, macro);
    ASSERT_EQ(ExportProfile(m_db, m_profile, "P", Path("dash.xml")), ExchangeStatus::Done);
    // The new name differs from the exported "Dash" only in letter case. The id still matches, but
    // the name match is case-sensitive, so reuse must fail.
    ASSERT_TRUE(m_db.RenameMacro(macro, "DASH"));
    ProfileImportResult result = ImportProfile(m_db, Path("dash.xml"));
    ASSERT_EQ(result.m_status, ExchangeStatus::Done);
    ASSERT_EQ(result.m_createdMacros.size(), 1u);
    // A new macro is created rather than reusing the renamed one with the same id, and the
    // imported key points at the new macro.
    EXPECT_NE(result.m_createdMacros[0].m_macroId, macro);
    KeyAssignmentRecord key;
    ASSERT_TRUE(m_db.LoadKeyAssignment(result.m_profileId, 0, 0x04, key));
    EXPECT_EQ(key.m_macroValue, result.m_createdMacros[0].m_macroId);
}

// Catches profile names taken from the wrong part of the file name, including an empty name.
TEST(ExchangeNames, NameFromFileName) {
    // The name is the last path component up to its first dot. "Work.xml" gives Work. A component
    // with no dot is kept whole, and a dot in a folder name ("dir.v2") plays no part. A name
    // starting with a dot keeps the whole component, so ".hidden.xml" never becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/Game.night.xml", "Game"},  {"Work.xml", "Work"},      {"/tmp/noext", "noext"},
        {"/tmp/.hidden.xml", ".hidden.xml"}, {"dir.v2/Plain", "Plain"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(NameFromFileName(path), name) << path;
}

// Catches events read from "item" elements that are not inside "macroitems".
TEST_F(ExchangeFileTest, ItemsOutsideMacroitemsAreNotEvents) {
    // The key's macro_value 77 matches the macroinfo's macro_id 77, so a macro is created. Its
    // "item" sits directly in macroinfo rather than in "macroitems", so the macro must end up with
    // no events.
    WriteBytes(Path("flat.xml"), "<profile><profileinfo/><keyitems><item key_code=\"4\" macro_type=\"3\" "
                                 "macro_value=\"77\"/></keyitems><macroinfo name=\"Flat\" macro_id=\"77\">"
                                 "<item desc=\"a\" type=\"1\"/></macroinfo></profile>");
    ProfileImportResult result = ImportProfile(m_db, Path("flat.xml"));
    ASSERT_EQ(result.m_status, ExchangeStatus::Done);
    ASSERT_EQ(result.m_createdMacros.size(), 1u);
    std::vector<MacroEventRecord> events;
    EXPECT_EQ(m_db.LoadMacroEvents(result.m_createdMacros[0].m_macroId, events), 0);
}

// Catches a macro import that reads the name from the file, nests events wrongly, or keeps file indexes.
TEST_F(ExchangeFileTest, MacroRoundTripAndImportShape) {
    int macro = AddMacro("Stored name", 3);
    // The file is named "Spin.v1.xml" while the stored macro is "Stored name". The import must
    // take "Spin" from the file name.
    ASSERT_EQ(ExportMacro(m_db, macro, Path("Spin.v1.xml")), ExchangeStatus::Done);
    MacroImportResult result = ImportMacro(m_db, Path("Spin.v1.xml"));
    ASSERT_EQ(result.m_status, ExchangeStatus::Done);
    EXPECT_EQ(result.m_name, "Spin");
    std::vector<MacroEventRecord> original, imported;
    m_db.LoadMacroEvents(macro, original);
    ASSERT_EQ(m_db.LoadMacroEvents(result.m_macroId, imported), 3);
    for (size_t i = 0; i < imported.size(); ++i) {
        EXPECT_EQ(imported[i].m_value, original[i].m_value);
        EXPECT_EQ(imported[i].m_delayTime, original[i].m_delayTime);
        // Record indexes are numbered 0, 1, 2 in file order. The export writes no index attribute
        // for them to come from.
        EXPECT_EQ(imported[i].m_recordIndex, static_cast<int>(i));
    }
    MacroRecord settings;
    ASSERT_TRUE(m_db.LoadMacro(result.m_macroId, settings));
    // The delay type comes from the macroinfo's type attribute (3 from AddMacro).
    EXPECT_EQ(settings.m_delayType, 3);

    // Events nested the profile-file way are not where a macro file keeps them.
    WriteBytes(Path("nested.xml"), "<macro><macroinfo times=\"1\"><macroitems><item type=\"1\"/></macroitems>"
                                   "</macroinfo></macro>");
    // The "macroitems" nested inside macroinfo is ignored, so the macro is still created but has
    // no events.
    result = ImportMacro(m_db, Path("nested.xml"));
    ASSERT_EQ(result.m_status, ExchangeStatus::Done);
    EXPECT_EQ(m_db.LoadMacroEvents(result.m_macroId, imported), 0);
}

// Catches a missing, broken or foreign file that still creates a profile or macro.
TEST_F(ExchangeFileTest, UnusableFilesImportNothing) {
    // The unclosed "item" makes the text ill-formed, so both imports report NotAnExchangeFile.
    WriteBytes(Path("broken.xml"), "<profile><keyitems><item key_code=\"4\"></profile>");
    // A root of "macro" is accepted only by the macro import, and an empty macroinfo is enough for
    // it. A bare "profile" root is accepted only by the profile import.
    WriteBytes(Path("macro.xml"), "<macro><macroinfo/></macro>");
    WriteBytes(Path("profile.xml"), "<profile/>");
    // A folder named like an exchange file counts as a missing file, not as an unreadable one.
    std::filesystem::create_directories(Path("folder.xml"));
    struct Case {
        const char* file;
        ExchangeStatus profile, macro;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"absent.xml", ExchangeStatus::FileMissing, ExchangeStatus::FileMissing},
             {"folder.xml", ExchangeStatus::FileMissing, ExchangeStatus::FileMissing},
             {"broken.xml", ExchangeStatus::NotAnExchangeFile, ExchangeStatus::NotAnExchangeFile},
             {"macro.xml", ExchangeStatus::NotAnExchangeFile, ExchangeStatus::Done},
             {"profile.xml", ExchangeStatus::Done, ExchangeStatus::NotAnExchangeFile}}) {
        // Each row count grows by exactly one, the bool converting to 0 or 1, and only when that
        // import reports Done.
        int profiles = Count("t_profile_data");
        int macros = Count("t_macro_data");
        ProfileImportResult p = ImportProfile(m_db, Path(c.file));
        EXPECT_EQ(p.m_status, c.profile) << c.file;
        EXPECT_EQ(Count("t_profile_data"), profiles + (c.profile == ExchangeStatus::Done)) << c.file;
        MacroImportResult m = ImportMacro(m_db, Path(c.file));
        EXPECT_EQ(m.m_status, c.macro) << c.file;
        EXPECT_EQ(Count("t_macro_data"), macros + (c.macro == ExchangeStatus::Done)) << c.file;
    }
}

// Catches an import that fails half way and leaves macros, events or a profile behind.
TEST_F(ExchangeFileTest, FailedImportLeavesNothingBehind) {
    int macro = AddMacro("Half", 5);
    AddKey(m_profile, 0, 0x04, KeyFunction::Macro, macro);
    AddKey(m_profile, 0, 0x99, KeyFunction::Disabled, 3);
    ASSERT_EQ(ExportProfile(m_db, m_profile, "P", Path("half.xml")), ExchangeStatus::Done);
    // Renaming makes the import create the macro and its five events before it reaches the refused
    // key. The rollback therefore has real rows to undo.
    ASSERT_TRUE(m_db.RenameMacro(macro, "changed")); // forces the macro to be created again
    // Fault injection: the database refuses the second key of the file.
    ASSERT_EQ(m_db.Connection().Execute(
                  "CREATE TRIGGER refuse BEFORE INSERT ON t_key_macro_data WHEN NEW.key_code = "
                  "153 BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    // Counts and the selected profile are captured after the trigger exists, just before the
    // import.
    const int profiles = Count("t_profile_data"), macros = Count("t_macro_data"),
              events = Count("t_macrorecord");
    const int keys = Count("t_key_macro_data"), current = m_db.GetSelectedProfile();

    ProfileImportResult result = ImportProfile(m_db, Path("half.xml"));
    // Every table count matches its snapshot, so the profile, the macro and its events, all
    // written earlier in the import, were undone together. m_createdMacros does not report the
    // rolled-back macro either.
    EXPECT_EQ(result.m_status, ExchangeStatus::DatabaseFailed);
    EXPECT_TRUE(result.m_createdMacros.empty());
    EXPECT_EQ(Count("t_profile_data"), profiles);
    EXPECT_EQ(Count("t_macro_data"), macros);
    EXPECT_EQ(Count("t_macrorecord"), events);
    EXPECT_EQ(Count("t_key_macro_data"), keys);
    EXPECT_EQ(m_db.GetSelectedProfile(), current);
    // A write succeeding afterwards shows that the failed import left no transaction open.
    EXPECT_GT(m_db.CreateMacro("still writable"), 0);
}

// Catches hostile files that take unbounded time or memory, or expand entities into the database.
TEST_F(ExchangeFileTest, HostileFilesAreRefusedOrBounded) {
    // 100000 key items, beyond the import's item limit, so the import must refuse rather than
    // insert them.
    std::string many = "<profile><keyitems>";
    for (int i = 0; i < 100000; ++i)
        many += "<item key_code=\"4\" macro_value=\"1\"/>";
    many += "</keyitems></profile>";
    WriteBytes(Path("many.xml"), many);

    std::string events = "<macro><macroinfo/><macroitems>";
    for (int i = 0; i < 100000; ++i)
        events += "<item type=\"1\"/>";
    events += "</macroitems></macro>";
    WriteBytes(Path("events.xml"), events);

    // 100000 nested unknown elements inside keyitems. The import may accept or refuse them, but it
    // must return within the time bound.
    std::string deep = "<profile><keyitems>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    deep += "</keyitems></profile>";
    WriteBytes(Path("deep.xml"), deep);

    // The spaces alone reach kMaxExchangeFileBytes, and the tags push the file past the byte
    // limit.
    WriteBytes(Path("huge.xml"), "<profile>" + std::string(kMaxExchangeFileBytes, ' ') + "</profile>");

    // Entity c would expand to 8 × 10 × 10 = 800 characters. The check below expects "&c;" kept as
    // literal text, while the character reference &#65; and &amp; are decoded.
    WriteBytes(Path("lol.xml"),
               "<?xml version=\"1.0\"?>\n<!DOCTYPE profile [<!ENTITY a \"aaaaaaaaaa\">"
               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
               "<profile><keyitems><item key_code=\"5\" macro_value=\"1\" layout_desc=\"&c;&#65;&amp;\"/>"
               "</keyitems></profile>");

    const int profiles = Count("t_profile_data");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ImportProfile(m_db, Path("many.xml")).m_status, ExchangeStatus::TooLarge);
    EXPECT_EQ(ImportMacro(m_db, Path("events.xml")).m_status, ExchangeStatus::TooLarge);
    EXPECT_EQ(ImportProfile(m_db, Path("huge.xml")).m_status, ExchangeStatus::TooLarge);
    ExchangeStatus deepStatus = ImportProfile(m_db, Path("deep.xml")).m_status;
    EXPECT_TRUE(deepStatus == ExchangeStatus::Done || deepStatus == ExchangeStatus::NotAnExchangeFile);
    // One 20-second bound covers all four large imports together.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // Only the nested file may add a profile. The three refused with TooLarge add none.
    EXPECT_EQ(Count("t_profile_data"), profiles + (deepStatus == ExchangeStatus::Done));

    ProfileImportResult lol = ImportProfile(m_db, Path("lol.xml"));
    ASSERT_EQ(lol.m_status, ExchangeStatus::Done);
    KeyAssignmentRecord key;
    ASSERT_TRUE(m_db.LoadKeyAssignment(lol.m_profileId, 0, 5, key));
    EXPECT_EQ(key.m_layoutDesc, "&c;A&"); // document entities are never expanded
}

} // namespace

// A profile file with one key item per entry of `items` (attribute text inside "<item ... />") and the
// given "macroinfo" elements after the keys.
std::string ProfileFileText(const std::vector<std::string>& items, const std::string& macros = "") {
    // Builds a minimal profile file from raw attribute strings, with the profile name "P" and the
    // macro elements after keyitems.
    std::string text = "<profile><profileinfo name=\"P\"/><keyitems>";
    for (const std::string& item : items)
        text += "<item " + item + "/>";
    return text + "</keyitems>" + macros + "</profile>";
}

// Catches imported program, address, text and profile-switch keys that point at whatever record the
// importing database holds under the exporting database's id, and macro keys that play a local macro
// the file does not carry.
TEST_F(ExchangeFileTest, ImportedKeysNeverPointAtThisDatabasesRecords) {
    // Records the file's ids would hit by accident: a program in slot 1 and 2, a text in 3, ...
    for (int i = 1; i <= 6; ++i)
        ASSERT_GT(m_db.InsertKeyExtra("xterm", "/usr/bin/xterm", static_cast<int>(KeyFunction::Program)), 0);
    const int localMacro = AddMacro("Local", 2);
    // The name of this database's profile 2, read directly from the table. Key 7 names it, and key
    // 8 names a profile that does not exist here.
    const std::string profile2 =
        QueryText(m_db.GetPath(), "SELECT name FROM t_profile_data WHERE profile = 2");
    const std::string m = std::to_string(localMacro);
    WriteBytes(
        Path("keys.xml"),
        ProfileFileText({"key_code=\"4\" macro_type=\"10\" macro_value=\"1\" macro_desc=\"hello\"",
                         "key_code=\"5\" macro_type=\"9\" macro_value=\"2\" macro_desc=\"example.org\"",
                         "key_code=\"6\" macro_type=\"8\" macro_value=\"3\" macro_desc=\"game\"",
                         "key_code=\"7\" macro_type=\"11\" macro_value=\"4\" macro_desc=\"" + profile2 + "\"",
                         "key_code=\"8\" macro_type=\"11\" macro_value=\"5\" macro_desc=\"Elsewhere\"",
                         "key_code=\"9\" macro_type=\"10\" macro_value=\"6\" macro_desc=\"\"",
                         "key_code=\"10\" macro_type=\"3\" macro_value=\"" + m + "\"",
                         "key_code=\"11\" macro_type=\"3\" macro_value=\"500\"",
                         "key_code=\"12\" macro_type=\"4\" macro_value=\"1\"",
                         "key_code=\"13\" macro_type=\"5\" macro_value=\"2\""}));
    ProfileImportResult result = ImportProfile(m_db, Path("keys.xml"));
    ASSERT_EQ(result.m_status, ExchangeStatus::Done);

    struct Case {
        int keyCode;
        bool kept;
        const char* description; // of the extra record the key points at; "" when it has none
        std::string parameter;
    };
    // Kept keys 4, 5 and 7 point at new records carrying the file's text. Key 7 also gets
    // parameter "2", the local profile with that name. Keys 6, 8 and 9 (empty text) are dropped.
    // Macro keys 10 and 11 are dropped because the file has no macroinfo for them, even though 10
    // matches a local macro id. Key 12 is dropped and key 13 is kept.
    const Case cases[] = {
        {4, true, "hello", ""}, {5, true, "example.org", ""},
        {6, false, "", ""},     {7, true, profile2.c_str(), "2"},
        {8, false, "", ""},     {9, false, "", ""},
        {10, false, "", ""}, // the local macro of the same id is not the file's macro
        {11, false, "", ""},    {12, false, "", ""},
        {13, true, "", ""},
    };
    int unassigned = 0;
    for (const Case& c : cases) {
        KeyAssignmentRecord key;
        const bool kept = m_db.LoadKeyAssignment(result.m_profileId, 0, c.keyCode, key);
        EXPECT_EQ(kept, c.kept) << c.keyCode;
        unassigned += !c.kept;
        // Dropped keys have no record to look up, and key 13 keeps its value without an extra
        // record.
        if (!kept || c.description[0] == '\0') continue;
        std::string description, parameter;
        int type = 0;
        // The record's text and type must match this key. None of the six "xterm" records would
        // pass.
        ASSERT_TRUE(m_db.LoadKeyExtra(key.m_macroValue, description, parameter, type));
        EXPECT_EQ(description, c.description) << c.keyCode;
        EXPECT_EQ(parameter, c.parameter) << c.keyCode;
        EXPECT_EQ(type, static_cast<int>(key.m_macroType)) << c.keyCode;
    }
    // Six keys are dropped, and the result must count every one of them.
    EXPECT_EQ(result.m_keysLeftUnassigned, unassigned);
}

// Catches a key-item limit that counts one "keyitems" element while the import reads another, and an
// import whose time grows with the square of its items.
TEST_F(ExchangeFileTest, KeyItemLimitCountsWhatIsImported) {
    std::vector<std::string> items;
    for (int i = 0; i <= kMaxImportKeyItems; ++i)
        items.push_back("key_code=\"" + std::to_string(i + 1) + "\" macro_type=\"5\" macro_value=\"1\"");
    std::string over = ProfileFileText(items);
    // An empty "keyitems" placed before the real one, so a limit that counts only the first such
    // element would see zero items.
    over.insert(over.find("<profileinfo"), "<keyitems/>");
    WriteBytes(Path("over.xml"), over);
    const int keys = Count("t_key_macro_data");
    EXPECT_EQ(ImportProfile(m_db, Path("over.xml")).m_status, ExchangeStatus::TooLarge);
    EXPECT_EQ(Count("t_key_macro_data"), keys);

    // Many rows in other profiles must not make each imported key slower.
    ASSERT_EQ(m_db.Connection().Execute(
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                  "INSERT INTO t_key_macro_data(profile, fn_layer, key_code, macro_type, macro_value) "
                  "SELECT 1000 + i / 100, 0, i % 100 + 1, 5, 1 FROM n"),
              0);
    // Dropping one item leaves exactly kMaxImportKeyItems, which must be accepted and loaded in
    // full in under three seconds.
    items.pop_back();
    WriteBytes(Path("full.xml"), ProfileFileText(items));
    const auto start = std::chrono::steady_clock::now();
    ProfileImportResult result = ImportProfile(m_db, Path("full.xml"));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(result.m_status, ExchangeStatus::Done);
    std::vector<KeyAssignmentRecord> rows;
    EXPECT_EQ(m_db.LoadKeyAssignments(result.m_profileId, 0, rows), kMaxImportKeyItems);
    EXPECT_LT(took, std::chrono::seconds(3));
}

// Catches imported play times, delay types and pauses outside the editor's ranges (a key held for weeks).
TEST_F(ExchangeFileTest, ImportedMacroSettingsAreKeptInRange) {
    struct Case {
        const char* times;
        const char* type;
        const char* delay;
        const char* pause;
        int wantTimes, wantType, wantDelay, wantPause;
    };
    // Play times are clamped to 1..99 and delay type to 1..3, so 7 becomes 3 and 0 becomes 1. The
    // macro delay and each event pause are clamped to 0..31000. An empty attribute gives 1, 1, 0,
    // 0, and in-range values pass unchanged.
    const Case cases[] = {
        {"2147483647", "3", "2073600000", "2073600000", 99, 3, 31000, 31000},
        {"0", "0", "-1", "-2147483648", 1, 1, 0, 0},
        {"-5", "7", "31001", "31001", 1, 3, 31000, 31000},
        {"", "", "", "", 1, 1, 0, 0},
        {"42", "2", "500", "20", 42, 2, 500, 20},
    };
    for (const Case& c : cases) {
        const std::string info =
            std::string("times=\"") + c.times + "\" type=\"" + c.type + "\" delaytime=\"" + c.delay + "\"";
        const std::string event =
            std::string("<item type=\"2\" value=\"4\" delay_time=\"") + c.pause + "\"/>";
        WriteBytes(Path("m.xml"),
                   "<macro><macroinfo " + info + "/><macroitems>" + event + "</macroitems></macro>");
        // macro_id 900 matches no macro here, so the profile import creates the macro from the
        // same settings. This checks the profile path as well as the macro file path.
        WriteBytes(Path("p.xml"), ProfileFileText({"key_code=\"4\" macro_type=\"3\" macro_value=\"900\""},
                                                  "<macroinfo name=\"Far\" macro_id=\"900\" " + info +
                                                      "><macroitems>" + event + "</macroitems></macroinfo>"));
        MacroImportResult macro = ImportMacro(m_db, Path("m.xml"));
        ProfileImportResult profile = ImportProfile(m_db, Path("p.xml"));
        ASSERT_EQ(macro.m_status, ExchangeStatus::Done) << c.times;
        ASSERT_EQ(profile.m_status, ExchangeStatus::Done) << c.times;
        ASSERT_EQ(profile.m_createdMacros.size(), 1u);
        for (int id : {macro.m_macroId, profile.m_createdMacros[0].m_macroId}) {
            MacroRecord stored;
            std::vector<MacroEventRecord> events;
            ASSERT_TRUE(m_db.LoadMacro(id, stored));
            ASSERT_EQ(m_db.LoadMacroEvents(id, events), 1);
            EXPECT_EQ(stored.m_playTimes, c.wantTimes) << c.times;
            EXPECT_EQ(stored.m_delayType, c.wantType) << c.type;
            EXPECT_EQ(stored.m_delayTime, c.wantDelay) << c.delay;
            EXPECT_EQ(events[0].m_delayTime, c.wantPause) << c.pause;
        }
    }
}

// Catches an import that gives a layer more counted assignments than the keyboard takes (every later key
// command on the profile is then refused), and one that counts items a later item for the same key replaces.
TEST_F(ExchangeFileTest, ImportBeyondTheCountedLimitIsRefused) {
    struct Case {
        const char* what;
        int counted;       // disabled keys on layer 0
        int repeatedFirst; // items that repeat key 1 (they leave one row)
        int onLayerOne;    // disabled keys on layer 1
        int uncounted;     // mouse keys
        ExchangeStatus want;
    };
    // The limit applies per layer, so two full layers pass. The ten items of type 5 are not
    // counted. Five repeats of key 1 leave a single row and do not push the layer over. One extra
    // key over the limit refuses the whole file, and no profile is added.
    const Case cases[] = {
        {"at the limit", kMaxCountedAssignments, 0, 0, 10, ExchangeStatus::Done},
        {"one over", kMaxCountedAssignments + 1, 0, 0, 0, ExchangeStatus::TooManyAssignments},
        {"repeats collapse", kMaxCountedAssignments, 5, 0, 0, ExchangeStatus::Done},
        {"two layers", kMaxCountedAssignments, 0, kMaxCountedAssignments, 0, ExchangeStatus::Done},
    };
    for (const Case& c : cases) {
        std::vector<std::string> items;
        auto add = [&items](int layer, int code, int type) {
            items.push_back("fn_layer=\"" + std::to_string(layer) + "\" key_code=\"" + std::to_string(code) +
                            "\" macro_type=\"" + std::to_string(type) + "\" macro_value=\"1\"");
        };
        for (int i = 0; i < c.counted; ++i)
            add(0, i + 1, 1);
        for (int i = 0; i < c.repeatedFirst; ++i)
            add(0, 1, 1);
        for (int i = 0; i < c.onLayerOne; ++i)
            add(1, i + 1, 1);
        for (int i = 0; i < c.uncounted; ++i)
            add(0, 200 + i, 5);
        WriteBytes(Path("limit.xml"), ProfileFileText(items));
        const int profiles = Count("t_profile_data"), keys = Count("t_key_macro_data");
        ProfileImportResult result = ImportProfile(m_db, Path("limit.xml"));
        EXPECT_EQ(result.m_status, c.want) << c.what;
        const bool done = c.want == ExchangeStatus::Done;
        EXPECT_EQ(Count("t_profile_data"), profiles + done) << c.what;
        // On success the row count grows by counted + onLayerOne + uncounted. The repeated items
        // are absent, since they collapse into key 1's row.
        EXPECT_EQ(Count("t_key_macro_data"), keys + (done ? c.counted + c.onLayerOne + c.uncounted : 0))
            << c.what;
    }
}

// Catches exports always written 0644 (they may hold typed texts): a new file follows the umask, a
// replaced file keeps its mode.
TEST_F(ExchangeFileTest, ExportModeFollowsTheUmaskOrTheReplacedFile) {
    const int macro = AddMacro("Secret", 1);
    struct Case {
        mode_t umask;
        int existing; // mode of a file already there, -1 for none
        unsigned want;
    };
    const Case cases[] = {
        {022, -1, 0644}, {077, -1, 0600}, {027, -1, 0640}, {022, 0600, 0600}, {077, 0664, 0664}};
    for (const Case& c : cases) {
        const std::string file = Path("mode.xml");
        // Each case starts with no file, unless the case itself creates one.
        std::filesystem::remove(file);
        if (c.existing >= 0) {
            WriteBytes(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        // The umask applies to the whole process, so it is set only around the export and restored
        // before any check.
        const mode_t before = ::umask(c.umask);
        const ExchangeStatus macroStatus = ExportMacro(m_db, macro, file);
        ::umask(before);
        ASSERT_EQ(macroStatus, ExchangeStatus::Done);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
        EXPECT_EQ(info.st_mode & 07777, c.want) << std::oct << c.umask << " " << c.existing;
    }
}

// Catches control characters and other characters XML 1.0 forbids written into an export, which other
// XML readers then refuse as ill-formed.
TEST_F(ExchangeFileTest, ExportLeavesOutCharactersXmlForbids) {
    // Control bytes and a three-byte sequence the test expects to be dropped, mixed with a tab and
    // a two-byte character that must survive. kept is what remains after the forbidden characters
    // are removed.
    const std::string bad = std::string("a\x01") + "b\x1b" + "c\x0b" + "d\xEF\xBF\xBF" + "e\t\xC3\xA9";
    const std::string kept = "abcde\t\xC3\xA9";
    MacroRecord macro;
    macro.m_name = bad;
    macro.m_playTimes = 1;
    macro.m_delayType = 1;
    const int id = m_db.InsertMacro(macro);
    ASSERT_TRUE(m_db.SaveMacroEvents({{0, id, 2, 0, 4, 0, bad}}));
    AddKey(m_profile, 0, 0x04, KeyFunction::Macro, id);
    // A text key whose layout and macro descriptions both carry the bad characters, so key
    // attributes are filtered too.
    KeyAssignmentRecord text{0, m_profile, 0, 0x05, 0, bad, KeyFunction::Text, 1, 0, 0, bad};
    ASSERT_GT(m_db.SaveKeyAssignment(text), 0);
    ASSERT_EQ(ExportProfile(m_db, m_profile, bad, Path("p.xml")), ExchangeStatus::Done);
    ASSERT_EQ(ExportMacro(m_db, id, Path("m.xml")), ExchangeStatus::Done);
    for (const char* file : {"p.xml", "m.xml"}) {
        const std::string bytes = ReadBytes(Path(file));
        // Bytes of 0x80 and above pass because the byte is unsigned, so the multibyte character is
        // not flagged.
        for (unsigned char byte : bytes)
            EXPECT_TRUE(byte >= 0x20 || byte == '\t' || byte == '\r' || byte == '\n')
                << file << ": " << int(byte);
        EXPECT_EQ(bytes.find("\xEF\xBF\xBF"), std::string::npos) << file;
        MarkupDocument doc;
        // The project's own markup reader must accept both files as well-formed.
        EXPECT_TRUE(doc.LoadFile(Path(file))) << file;
    }
    ProfileImportResult result = ImportProfile(m_db, Path("p.xml"));
    ASSERT_EQ(result.m_status, ExchangeStatus::Done);
    KeyAssignmentRecord key;
    ASSERT_TRUE(m_db.LoadKeyAssignment(result.m_profileId, 0, 0x05, key));
    // After a round trip the text holds only the characters that were kept, with the tab and the
    // two-byte character in place.
    EXPECT_EQ(key.m_macroDesc, kept);
}
