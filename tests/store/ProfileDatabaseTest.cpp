// The profile database's rows: schema, first profiles and every operation on an open and a closed file.
#include "store/ProfileDatabase.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "StoreTestSupport.h"

namespace {

// Each test gets a fresh folder with a db subfolder and a database already open for "MK71". File()
// gives the path that QueryText and QueryInt take, so many checks read the file by path rather
// than asking m_db what it holds.
class ProfileDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The db subfolder is created before Open, as every test in these files does.
        std::filesystem::create_directories(m_folder.Path() + "db");
        ASSERT_TRUE(m_db.Open(m_folder.Path(), "MK71"));
    }
    std::string File() const { return ProfileDatabase::DatabasePath(m_folder.Path(), "MK71"); }

    // Sets only the fields the key tests vary. m_layoutDesc is always "desc", so a round trip has
    // a text to compare.
    KeyAssignmentRecord Key(int profile, int layer, int code, KeyFunction type, int value, int value2 = 0) {
        KeyAssignmentRecord r;
        r.m_profile = profile;
        r.m_fnLayer = layer;
        r.m_keyCode = code;
        r.m_macroType = type;
        r.m_macroValue = value;
        r.m_macroValue2 = value2;
        r.m_layoutDesc = "desc";
        return r;
    }

    TempFolder m_folder;
    ProfileDatabase m_db;
};

// Catches a schema text that lost its tab runs or changed a column: other tools compare these texts.
TEST_F(ProfileDatabaseTest, NewFileHoldsTheSchemaTextsByteForByte) {
    // The expected strings keep the tab runs inside the CREATE statements. sqlite_master stores
    // the statement text as written, so any change to spacing or columns in the creating code
    // fails here.
    EXPECT_EQ(
        QueryText(File(), "SELECT sql FROM sqlite_master WHERE name='t_light_data'"),
        "CREATE TABLE t_light_data(light_id INTEGER PRIMARY KEY AUTOINCREMENT, \t\t\t\t\t\t\t\t\t\t  profile "
        "INTEGER, name TEXT, mode INTEGER, brightness INTEGER, speed INTEGER, \t\t\t\t\t\t\t\t\t\tdirection "
        "INTEGER, colorful INTEGER, colorindex INTEGER, \t\t\t\t\t\t\t\t\t\tcolor_value INTEGER, config_func "
        "INTEGER, reserved INTEGER, status INTEGER)");
    EXPECT_EQ(QueryText(File(), "SELECT sql FROM sqlite_master WHERE name='t_musiclayer_data'"),
              "CREATE TABLE t_musiclayer_data(layer_id INTEGER PRIMARY KEY AUTOINCREMENT, \t\t\t\t\t\t\t\t   "
              "profile "
              "INTEGER, name TEXT, deviceindex INTEGER, foremode INTEGER, fore_amplitude "
              "INTEGER,\t\t\t\t\t\t\t\t   "
              "backmode INTEGER, backb_right INTEGER, sel INTEGER)");
    // ORDER BY rowid lists tables and indexes in creation order, so each index must follow its own
    // table. Names starting with sqlite, such as sqlite_sequence created by AUTOINCREMENT, are
    // left out.
    EXPECT_EQ(
        QueryText(File(), "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                          "WHERE type IN ('table','index') AND name NOT LIKE 'sqlite%' ORDER BY rowid)"),
        "t_configdata,t_profile_data,profileindex,t_key_macro_data,keyindex,t_key_otherdata,otheridindex,"
        "t_macro_data,macroidindex,t_macrorecord,macrorecordindex,t_light_data,lightindex,t_key_light_data,"
        "keylightindex,t_musiclayer_data,musiclayerindex");
    // A fresh folder reports Created, and creating the schema adds no profile rows; those come
    // only from CreateFirstProfiles.
    EXPECT_EQ(m_db.GetOpenResult(), DatabaseOpenResult::Created);
    EXPECT_EQ(QueryText(File(), "SELECT count(*) FROM t_profile_data"), "0");
}

// Catches first profiles that are missing, doubled, not current, or configuration rows out of order.
TEST_F(ProfileDatabaseTest, FirstProfilesAndConfigurationRows) {
    // The names are the prefix, a space and a number from 1 to 3. Only the first profile has
    // status 1, and GetSelectedProfile returns its id.
    ASSERT_TRUE(m_db.CreateFirstProfiles("Profile"));
    std::vector<ProfileRecord> profiles;
    ASSERT_EQ(m_db.LoadProfiles(profiles), 3);
    EXPECT_EQ(profiles[0].m_name, "Profile 1");
    EXPECT_EQ(profiles[2].m_name, "Profile 3");
    EXPECT_EQ(profiles[0].m_status, 1);
    EXPECT_EQ(profiles[1].m_status + profiles[2].m_status, 0);
    EXPECT_EQ(m_db.GetSelectedProfile(), profiles[0].m_profileId);
    // group_concat over rows ordered by config_id checks all eleven keys, their values and profile
    // 1, in insertion order.
    EXPECT_EQ(QueryText(File(), "SELECT group_concat(key || '=' || value || '@' || profile, ' ') FROM "
                                "(SELECT * FROM t_configdata ORDER BY config_id)"),
              "version=1.0.1@1 keyboard_layout=1@1 fn_layer=0@1 lightmode=1@1 sleep_light=1@1 userlight=0@1 "
              "customlight_run=0@1 gamemode=0@1 disable_alttab=0@1 disable_altf4=0@1 disable_win=0@1");

    // A second call fails once profiles exist and adds nothing: there are still 3 profiles and 11
    // configuration rows.
    EXPECT_FALSE(m_db.CreateFirstProfiles("Profile"));
    EXPECT_EQ(m_db.LoadProfiles(profiles), 3);
    EXPECT_EQ(QueryInt(File(), "SELECT count(*) FROM t_configdata"), 11);
}

// Catches profile operations that touch the wrong row or leave two current profiles.
TEST_F(ProfileDatabaseTest, ProfileRowsRenameSelectDelete) {
    ProfileRecord record;
    record.m_name = "Game";
    record.m_app = "steam";
    record.m_status = 1; // ignored: a new profile is never current
    // The same record is inserted twice with only the name changed, and the ids come back
    // consecutive.
    int a = m_db.InsertProfile(record);
    record.m_name = "Work";
    int b = m_db.InsertProfile(record);
    ASSERT_GT(a, 0);
    ASSERT_EQ(b, a + 1);

    // After selecting b following a, exactly one row has status 1, so a selection clears the
    // previous current profile.
    EXPECT_TRUE(m_db.SelectProfile(a));
    EXPECT_TRUE(m_db.SelectProfile(b));
    EXPECT_EQ(QueryInt(File(), "SELECT count(*) FROM t_profile_data WHERE status = 1"), 1);
    EXPECT_EQ(m_db.GetSelectedProfile(), b);

    // Non-ASCII UTF-8 text must come back byte for byte.
    EXPECT_TRUE(m_db.RenameProfile(a, "Ünïcode ✓"));
    std::string name = "stale";
    EXPECT_TRUE(m_db.GetProfileName(a, name));
    EXPECT_EQ(name, "Ünïcode ✓");
    // A missing id returns false and empties the output, rather than leaving the name read before
    // it.
    EXPECT_FALSE(m_db.GetProfileName(999, name));
    EXPECT_EQ(name, "");

    // Deleting the current profile leaves no current one: GetSelectedProfile returns 0 instead of
    // falling back to a.
    EXPECT_TRUE(m_db.DeleteProfile(b));
    EXPECT_EQ(m_db.GetSelectedProfile(), 0);
    std::vector<ProfileRecord> list;
    ASSERT_EQ(m_db.LoadProfiles(list), 1);
    EXPECT_EQ(list[0].m_app, "steam");
}

// Catches a key save that keeps a stale row, writes for key code 0, or leaves a row for "default".
TEST_F(ProfileDatabaseTest, SaveKeyAssignmentReplacesOrRemovesTheKeyRow) {
    // Key code 0 returns 0 and writes no row.
    EXPECT_EQ(m_db.SaveKeyAssignment(Key(1, 0, 0, KeyFunction::Disabled, 5)), 0);
    EXPECT_EQ(QueryInt(File(), "SELECT count(*) FROM t_key_macro_data"), 0);

    // Saving the same profile, layer and code again gives a new, larger id, and loading returns
    // that id with value 6, so the old row does not survive beside the new one.
    int first = m_db.SaveKeyAssignment(Key(1, 0, 0x04, KeyFunction::Disabled, 5));
    int second = m_db.SaveKeyAssignment(Key(1, 0, 0x04, KeyFunction::Disabled, 6));
    m_db.SaveKeyAssignment(Key(1, 1, 0x04, KeyFunction::Disabled, 7)); // another layer keeps its own row
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    KeyAssignmentRecord loaded;
    ASSERT_TRUE(m_db.LoadKeyAssignment(1, 0, 0x04, loaded));
    EXPECT_EQ(loaded.m_macroValue, 6);
    EXPECT_EQ(loaded.m_keyId, second);
    EXPECT_EQ(loaded.m_layoutDesc, "desc");

    // When both values are 0, the row is removed and 0 is returned, while the layer-1 row for the
    // same code stays.
    EXPECT_EQ(m_db.SaveKeyAssignment(Key(1, 0, 0x04, KeyFunction::Disabled, 0, 0)), 0);
    EXPECT_FALSE(m_db.LoadKeyAssignment(1, 0, 0x04, loaded));
    std::vector<KeyAssignmentRecord> list;
    EXPECT_EQ(m_db.LoadKeyAssignments(1, 1, list), 1);
    // Ids trace as follows: the layer-1 save took second + 1, and ids are not reused after the
    // deletes, so this row gets second + 2.
    EXPECT_EQ(m_db.SaveKeyAssignment(Key(1, 0, 0x05, KeyFunction::Disabled, 0, 9)),
              second + 2); // value 2 alone keeps a row

    // Clearing profile 1 removes its rows on every layer, including the layer-1 row.
    ASSERT_TRUE(m_db.DeleteKeyAssignments(1));
    EXPECT_EQ(m_db.LoadKeyAssignments(1, 1, list), 0);
}

// Catches a macro delete that leaves its events or keys behind, or removes another macro's keys.
TEST_F(ProfileDatabaseTest, DeleteMacroCascadesToEventsAndKeysOfEveryProfile) {
    // Only Macro-type keys whose value equals gone are removed, in both profiles 1 and 2. The
    // Disabled key holding the same number stays, which leaves key codes 6 and 7.
    int gone = m_db.CreateMacro("gone");
    int kept = m_db.CreateMacro("kept");
    MacroEventRecord event;
    event.m_macroId = gone;
    m_db.InsertMacroEvent(event);
    event.m_macroId = kept;
    m_db.InsertMacroEvent(event);
    m_db.SaveKeyAssignment(Key(1, 0, 0x04, KeyFunction::Macro, gone));
    m_db.SaveKeyAssignment(Key(2, 1, 0x05, KeyFunction::Macro, gone));
    m_db.SaveKeyAssignment(Key(2, 0, 0x06, KeyFunction::Macro, kept));
    m_db.SaveKeyAssignment(
        Key(2, 0, 0x07, KeyFunction::Disabled, gone)); // not a macro key: same number, other meaning

    EXPECT_TRUE(m_db.DeleteMacro(gone));
    MacroRecord macro;
    EXPECT_FALSE(m_db.LoadMacro(gone, macro));
    EXPECT_EQ(QueryInt(File(), "SELECT count(*) FROM t_macrorecord WHERE macro_id = " + std::to_string(gone)),
              0);
    EXPECT_EQ(QueryText(File(), "SELECT group_concat(key_code, ',') FROM t_key_macro_data"), "6,7");
    // A macro made by CreateMacro loads with one play and delay type 1.
    ASSERT_TRUE(m_db.LoadMacro(kept, macro));
    EXPECT_EQ(macro.m_playTimes, 1);
    EXPECT_EQ(macro.m_delayType, 1);
}

// Catches events loaded in insertion order, or counted with the pause-only type 1.
TEST_F(ProfileDatabaseTest, MacroEventsComeBackByRecordIndex) {
    // Events are saved with indexes 2, 0 and 1 and a value of 100 + index, so loading sorted by
    // record_index puts 100 first and 102 last.
    int id = m_db.CreateMacro("m");
    std::vector<MacroEventRecord> events;
    for (int index : {2, 0, 1}) {
        MacroEventRecord e;
        e.m_macroId = id;
        e.m_recordIndex = index;
        e.m_type = 1;
        e.m_value = 100 + index;
        // Index 0 gets an empty description, which the typeof check below requires to be stored as
        // text and not as NULL.
        e.m_description = index == 0 ? "" : "k";
        events.push_back(e);
    }
    ASSERT_TRUE(m_db.SaveMacroEvents(events));
    std::vector<MacroEventRecord> loaded;
    ASSERT_EQ(m_db.LoadMacroEvents(id, loaded), 3);
    EXPECT_EQ(loaded[0].m_value, 100);
    EXPECT_EQ(loaded[2].m_value, 102);
    // CountMacroActions is 0 while every event has type 1.
    EXPECT_EQ(m_db.CountMacroActions(id), 0);
    EXPECT_EQ(QueryText(File(), "SELECT typeof(desc) FROM t_macrorecord WHERE record_index = 0"), "text");

    // events[1] is record index 0. Once a saved event has type 2, the count becomes 1, and
    // DeleteMacroEvents then removes every event of the macro.
    events[1].m_type = 2;
    ASSERT_TRUE(m_db.SaveMacroEvents({events[1]}));
    EXPECT_EQ(m_db.CountMacroActions(id), 1);
    EXPECT_TRUE(m_db.DeleteMacroEvents(id));
    EXPECT_EQ(m_db.LoadMacroEvents(id, loaded), 0);
}

// Catches macro settings or names written to the wrong macro, and a play count read from nowhere.
TEST_F(ProfileDatabaseTest, MacroSettingsAndNames) {
    MacroRecord r;
    r.m_name = "combo";
    r.m_playTimes = 7;
    r.m_delayType = 3;
    r.m_delayTime = 250;
    r.m_linkCount = 2;
    r.m_macroId = 999; // ignored on insert
    // InsertMacro returns the new id. The record is then given that id so UpdateMacroSettings
    // addresses the right row.
    int id = m_db.InsertMacro(r);
    ASSERT_GT(id, 0);
    r.m_macroId = id;
    r.m_playTimes = 9;
    r.m_delayTime = 10;
    EXPECT_TRUE(m_db.UpdateMacroSettings(r));
    EXPECT_TRUE(m_db.RenameMacro(id, "renamed"));
    std::vector<MacroRecord> list;
    ASSERT_EQ(m_db.LoadMacros(list), 1);
    EXPECT_EQ(list[0].m_name, "renamed");
    EXPECT_EQ(list[0].m_playTimes, 9);
    EXPECT_EQ(list[0].m_delayTime, 10);
    // linkCount was not changed before the update and must still read 2 afterwards.
    EXPECT_EQ(list[0].m_linkCount, 2);
    int times = -1;
    EXPECT_TRUE(m_db.GetMacroPlayTimes(id, times));
    EXPECT_EQ(times, 9);
    // A missing macro returns false from GetMacroPlayTimes.
    EXPECT_FALSE(m_db.GetMacroPlayTimes(id + 1, times));
}

// Catches extra data that is lost, or outputs overwritten when the row does not exist.
TEST_F(ProfileDatabaseTest, KeyExtraRoundTrip) {
    // The parameter's quotes and ampersand must come back unchanged.
    int id = m_db.InsertKeyExtra("Run", "/usr/bin/foot --title 'a&b'", 4);
    ASSERT_GT(id, 0);
    std::string desc, param;
    int type = 0;
    EXPECT_TRUE(m_db.LoadKeyExtra(id, desc, param, type));
    EXPECT_EQ(param, "/usr/bin/foot --title 'a&b'");
    EXPECT_EQ(type, 4);
    desc = "keep";
    // A missing id still returns true but writes none of the outputs, so desc keeps "keep".
    EXPECT_TRUE(m_db.LoadKeyExtra(id + 5, desc, param, type));
    EXPECT_EQ(desc, "keep");
}

// Catches a choice in one profile clearing the other profiles' choices, two current modes in one
// profile, or one set for a missing pair.
TEST_F(ProfileDatabaseTest, LightModeSelectionIsKeptPerProfile) {
    // Inserts four rows: modes 1 and 5 for each of profiles 1 and 2.
    for (int profile : {1, 2}) {
        for (int mode : {1, 5}) {
            LightModeRecord r;
            r.m_profile = profile;
            r.m_mode = mode;
            r.m_name = "101";
            r.m_colorValue = 255;
            EXPECT_GT(m_db.InsertLightMode(r), 0);
        }
    }
    EXPECT_EQ(m_db.CountLightModes(1), 2);
    // Selecting mode 5 in profile 1 clears mode 1 only in profile 1. Profile 2's choice stays, so
    // there are two status-1 rows in all.
    EXPECT_TRUE(m_db.SelectLightMode(1, 1));
    EXPECT_TRUE(m_db.SelectLightMode(1, 5));
    EXPECT_TRUE(m_db.SelectLightMode(2, 1));
    EXPECT_EQ(QueryInt(File(), "SELECT count(*) FROM t_light_data WHERE status = 1"), 2);
    EXPECT_EQ(m_db.GetSelectedLightMode(1), 5);
    EXPECT_EQ(m_db.GetSelectedLightMode(2), 1);
    // A pair with no row still returns true, marks nothing and leaves profile 1's choice at 5.
    EXPECT_TRUE(m_db.SelectLightMode(3, 9));
    EXPECT_EQ(QueryInt(File(), "SELECT count(*) FROM t_light_data WHERE profile = 3 AND status = 1"), 0);
    EXPECT_EQ(m_db.GetSelectedLightMode(1), 5);

    // The row is chosen by the arguments (profile 2, mode 5). The name is not written, because the
    // loaded row keeps "101" although r.m_name is empty.
    LightModeRecord r;
    r.m_brightness = 4;
    r.m_speed = 2;
    r.m_direction = 1;
    r.m_colorValue = 0x00FF00;
    r.m_configFunc = 0x1F;
    EXPECT_TRUE(m_db.UpdateLightMode(2, 5, r));
    LightModeRecord loaded;
    ASSERT_TRUE(m_db.LoadLightMode(2, 5, loaded));
    EXPECT_EQ(loaded.m_brightness, 4);
    EXPECT_EQ(loaded.m_colorValue, 0x00FF00);
    EXPECT_EQ(loaded.m_name, "101");
    // There is no row for mode 7, so the load returns false.
    EXPECT_FALSE(m_db.LoadLightMode(2, 7, loaded));
    std::vector<LightModeRecord> list;
    EXPECT_EQ(m_db.LoadLightModes(1, list), 2);
}

// Catches per-key colours selected by profile instead of by the shared light id.
TEST_F(ProfileDatabaseTest, KeyLightsAreSharedByLightId) {
    // Codes 4 to 7 all share kCustomLightId, with profile 1 for code 4 and profile 2 for the rest.
    // Loading by light id must return all four. The fourth is code 7, with colour 0x0000FF * 7 =
    // 0x6F9.
    std::vector<KeyLightRecord> colours;
    for (int code = 4; code < 8; ++code)
        colours.push_back({0, code == 4 ? 1 : 2, ProfileDatabase::kCustomLightId, code, 0x0000FF * code});
    // SaveKeyLights returns the number of rows it wrote.
    EXPECT_EQ(m_db.SaveKeyLights(colours), 4);
    std::vector<KeyLightRecord> loaded;
    ASSERT_EQ(m_db.LoadKeyLights(ProfileDatabase::kCustomLightId, loaded), 4);
    EXPECT_EQ(loaded[3].m_keyRgb, 0x0000FF * 7);
    EXPECT_EQ(loaded[0].m_profile, 1);
    EXPECT_TRUE(m_db.DeleteKeyLights(ProfileDatabase::kCustomLightId));
    EXPECT_EQ(m_db.LoadKeyLights(ProfileDatabase::kCustomLightId, loaded), 0);
}

// Catches wrong defaults for a new music layer and a selection that does not stick.
TEST_F(ProfileDatabaseTest, MusicLayerDefaultsAndSelection) {
    // In an empty table the first layer gets id 1, defaults to profile 1, amplitude 300 and back
    // brightness 100, and no layer is selected until SelectMusicLayer is called.
    EXPECT_EQ(m_db.CountMusicLayers(1), 0);
    EXPECT_EQ(m_db.InsertMusicLayer("layer", 17), 1);
    MusicLayerRecord layer;
    ASSERT_TRUE(m_db.LoadMusicLayer(1, layer));
    EXPECT_EQ(layer.m_profile, 1);
    EXPECT_EQ(layer.m_foreMode, 17);
    EXPECT_EQ(layer.m_foreAmplitude, 300);
    EXPECT_EQ(layer.m_backBrightness, 100);
    EXPECT_EQ(m_db.GetSelectedMusicLayer(1), 0);
    EXPECT_TRUE(m_db.SelectMusicLayer(1, 1));
    EXPECT_EQ(m_db.GetSelectedMusicLayer(1), 1);
    layer.m_backMode = 2;
    layer.m_foreAmplitude = 120;
    // The update finds the layer by the id it was loaded with; it changes that row and adds none,
    // so the count stays 1.
    EXPECT_TRUE(m_db.UpdateMusicLayer(layer));
    ASSERT_TRUE(m_db.LoadMusicLayer(1, layer));
    EXPECT_EQ(layer.m_backMode, 2);
    EXPECT_EQ(layer.m_foreAmplitude, 120);
    EXPECT_EQ(m_db.CountMusicLayers(1), 1);
}

// Catches an operation on a closed database that reports success or leaves old list contents.
TEST(ProfileDatabaseClosed, EveryOperationFailsQuietly) {
    // The database is never opened. Each list starts with two entries and its case adds the list's
    // size to the result, so a load that returns 0 but leaves the old entries scores 0 + 2 = 2 and
    // fails.
    ProfileDatabase db;
    std::vector<ProfileRecord> profiles(2);
    std::vector<MacroRecord> macros(2);
    std::vector<MacroEventRecord> events(2);
    std::vector<KeyAssignmentRecord> keys(2);
    std::vector<LightModeRecord> lights(2);
    std::vector<KeyLightRecord> keyLights(2);
    KeyAssignmentRecord key;
    key.m_keyCode = 4;
    key.m_macroValue = 1;
    std::string text;
    int number = 0;
    MacroRecord macro;
    LightModeRecord light;
    MusicLayerRecord layer;
    // int() turns a false result into 0, so a single EXPECT_EQ against 0 checks every case.
    const std::vector<std::pair<const char*, std::function<int()>>> cases = {
        {"InsertProfile", [&] { return db.InsertProfile({}); }},
        {"DeleteProfile", [&] { return int(db.DeleteProfile(1)); }},
        {"RenameProfile", [&] { return int(db.RenameProfile(1, "x")); }},
        {"GetProfileName", [&] { return int(db.GetProfileName(1, text)); }},
        {"LoadProfiles", [&] { return db.LoadProfiles(profiles) + int(profiles.size()); }},
        {"SelectProfile", [&] { return int(db.SelectProfile(1)); }},
        {"GetSelectedProfile", [&] { return db.GetSelectedProfile(); }},
        {"CreateFirstProfiles", [&] { return int(db.CreateFirstProfiles("P")); }},
        {"SaveKeyAssignment", [&] { return db.SaveKeyAssignment(key); }},
        {"LoadKeyAssignment", [&] { return int(db.LoadKeyAssignment(1, 0, 4, key)); }},
        {"LoadKeyAssignments", [&] { return db.LoadKeyAssignments(1, 0, keys) + int(keys.size()); }},
        {"InsertKeyExtra", [&] { return db.InsertKeyExtra("a", "b", 1); }},
        {"CreateMacro", [&] { return db.CreateMacro("m"); }},
        {"InsertMacro", [&] { return db.InsertMacro(macro); }},
        {"RenameMacro", [&] { return int(db.RenameMacro(1, "m")); }},
        {"UpdateMacroSettings", [&] { return int(db.UpdateMacroSettings(macro)); }},
        {"DeleteMacro", [&] { return int(db.DeleteMacro(1)); }},
        {"GetMacroPlayTimes", [&] { return int(db.GetMacroPlayTimes(1, number)); }},
        {"LoadMacro", [&] { return int(db.LoadMacro(1, macro)); }},
        {"LoadMacros", [&] { return db.LoadMacros(macros) + int(macros.size()); }},
        {"InsertMacroEvent", [&] { return db.InsertMacroEvent({}); }},
        {"LoadMacroEvents", [&] { return db.LoadMacroEvents(1, events) + int(events.size()); }},
        {"DeleteMacroEvents", [&] { return int(db.DeleteMacroEvents(1)); }},
        {"CountMacroActions", [&] { return db.CountMacroActions(1); }},
        {"CountLightModes", [&] { return db.CountLightModes(1); }},
        {"InsertLightMode", [&] { return db.InsertLightMode(light); }},
        {"UpdateLightMode", [&] { return int(db.UpdateLightMode(1, 1, light)); }},
        {"SelectLightMode", [&] { return int(db.SelectLightMode(1, 1)); }},
        {"GetSelectedLightMode", [&] { return db.GetSelectedLightMode(1); }},
        {"LoadLightMode", [&] { return int(db.LoadLightMode(1, 1, light)); }},
        {"LoadLightModes", [&] { return db.LoadLightModes(1, lights) + int(lights.size()); }},
        {"SaveKeyLights",
         [&] {
             // Two default records are passed, so a closed database must save neither of them.
             return db.SaveKeyLights({{}, {}});
         }},
        {"DeleteKeyLights", [&] { return int(db.DeleteKeyLights(128)); }},
        {"LoadKeyLights", [&] { return db.LoadKeyLights(128, keyLights) + int(keyLights.size()); }},
        {"CountMusicLayers", [&] { return db.CountMusicLayers(1); }},
        {"InsertMusicLayer", [&] { return db.InsertMusicLayer("l", 1); }},
        {"LoadMusicLayer", [&] { return int(db.LoadMusicLayer(1, layer)); }},
        {"UpdateMusicLayer", [&] { return int(db.UpdateMusicLayer(layer)); }},
        {"SelectMusicLayer", [&] { return int(db.SelectMusicLayer(1, 1)); }},
        {"GetSelectedMusicLayer", [&] { return db.GetSelectedMusicLayer(1); }},
    };
    for (const auto& [name, call] : cases)
        EXPECT_EQ(call(), 0) << name;
    // LoadKeyExtra reports true whatever it finds, and writes nothing without a row.
    text = "keep";
    // The same string is passed as both outputs, so either write would replace "keep".
    EXPECT_TRUE(db.LoadKeyExtra(1, text, text, number));
    EXPECT_EQ(text, "keep");
    // If the LoadMacroEvents case above passed, it emptied events, so this saves an empty list,
    // which must still fail on a closed database.
    EXPECT_FALSE(db.SaveMacroEvents(events));
    EXPECT_FALSE(db.InsertDefaultConfig());
    EXPECT_FALSE(db.DeleteKeyAssignments(1));
}

// Catches two threads' statements interleaving into each other's transactions and losing rows.
TEST_F(ProfileDatabaseTest, TwoThreadsShareTheConnectionWithoutLosingRows) {
    // The writer saves 40 batches of 50 events (2000 rows) through m_db while this thread inserts
    // 200 profiles through the same object. The totals show whether any batch or insert was lost.
    int macro = m_db.CreateMacro("busy");
    std::thread writer([&] {
        std::vector<MacroEventRecord> batch(50);
        for (auto& e : batch)
            e.m_macroId = macro;
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE(m_db.SaveMacroEvents(batch));
    });
    for (int i = 0; i < 200; ++i) {
        ProfileRecord p;
        p.m_name = "p" + std::to_string(i);
        EXPECT_GT(m_db.InsertProfile(p), 0);
    }
    writer.join();
    EXPECT_EQ(QueryInt(File(), "SELECT count(*) FROM t_macrorecord"), 2000);
    // The fixture creates no first profiles, so exactly the 200 inserted here are counted.
    EXPECT_EQ(QueryInt(File(), "SELECT count(*) FROM t_profile_data"), 200);
}

// Catches extra records (programs, addresses, texts, profile switches) left behind when the last key
// that used one is reassigned, set back to default, restored to defaults or its profile deleted, and a
// record removed while another key still points at it.
TEST_F(ProfileDatabaseTest, ExtraRecordsGoWithTheLastKeyThatUsesThem) {
    // For each case, change acts on a fresh Program key (profile 1, layer 0, code 4) that points
    // at extra. recordStays says whether extra's row must survive.
    struct Case {
        const char* what;
        std::function<bool(ProfileDatabase&, int extra)> change;
        bool recordStays;
    };
    const Case cases[] = {
        {"reassigned to another kind",
         [this](ProfileDatabase& db, int) {
             return db.SaveKeyAssignment(Key(1, 0, 4, KeyFunction::Disabled, 1)) > 0;
         },
         false},
        {"reassigned to a new text",
         [this](ProfileDatabase& db, int) {
             // The key now points at a new Text record, so the old Program record has no key left
             // that uses it.
             const int other = db.InsertKeyExtra("new", "", 10);
             return db.SaveKeyAssignment(Key(1, 0, 4, KeyFunction::Text, other)) > 0;
         },
         false},
        {"set back to default",
         [this](ProfileDatabase& db, int) {
             (void)db.SaveKeyAssignment(Key(1, 0, 4, KeyFunction::Default, 0));
             // The save's return value is ignored because setting a key back to default may return
             // 0, as removing a row does; the case goes straight on to the checks.
             return true;
         },
         false},
        {"profile restored to defaults", [](ProfileDatabase& db, int) { return db.DeleteKeyAssignments(1); },
         false},
        {"profile deleted", [](ProfileDatabase& db, int) { return db.DeleteProfile(1); }, false},
        {"another profile's key still uses it",
         [this](ProfileDatabase& db, int extra) {
             // Profile 2's key 9 takes the record before profile 1 lets go of it and is deleted,
             // so the record must stay.
             return db.SaveKeyAssignment(Key(2, 0, 9, KeyFunction::Program, extra)) > 0 &&
                    db.SaveKeyAssignment(Key(1, 0, 4, KeyFunction::Disabled, 1)) > 0 && db.DeleteProfile(1);
         },
         true},
        {"same record assigned again",
         [this](ProfileDatabase& db, int extra) {
             // Saving the same key with the same record must not treat the old record as released.
             return db.SaveKeyAssignment(Key(1, 0, 4, KeyFunction::Program, extra)) > 0;
         },
         true},
    };
    for (const Case& c : cases) {
        // All three tables are emptied through the raw connection before every case, where a
        // result of 0 is taken as success, so nothing from an earlier case counts.
        ASSERT_TRUE(m_db.Connection().Execute("DELETE FROM t_key_macro_data; DELETE FROM t_key_otherdata; "
                                              "DELETE FROM t_profile_data") == 0);
        const int extra = m_db.InsertKeyExtra("xterm", "/usr/bin/xterm", 8);
        ASSERT_GT(m_db.SaveKeyAssignment(Key(1, 0, 4, KeyFunction::Program, extra)), 0);
        ASSERT_TRUE(c.change(m_db, extra)) << c.what;
        // Counts the rows still holding this case's record id.
        const int left = QueryInt(File(), "SELECT count(*) FROM t_key_otherdata WHERE macro_value = " +
                                              std::to_string(extra));
        EXPECT_EQ(left, c.recordStays ? 1 : 0) << c.what;
        // No record is left that no key points at.
        EXPECT_EQ(QueryInt(File(),
                           "SELECT count(*) FROM t_key_otherdata WHERE macro_value NOT IN "
                           "(SELECT macro_value FROM t_key_macro_data WHERE macro_type BETWEEN 8 AND 11)"),
                  0)
            << c.what;
    }
}

} // namespace
