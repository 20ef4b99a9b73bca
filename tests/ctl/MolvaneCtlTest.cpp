// molvanectl end to end: a scripted session on the emulated keyboard, checked in the database
// and the emulator, and the real program's exit codes and packet trace.
#include "ctl/MolvaneCtl.h"
#include "app/KeyboardCtlController.h"
#include "keys/KeyRecorder.h"
#include "keys/MacroEditor.h"
#include "link/ProtocolReports.h"
#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "platform/SingleInstance.h"
#include "sim/KeyboardEmulator.h"
#include "sim/SimulatedKeyboard.h"
#include "store/ProfileDatabase.h"
#include "tests/platform/TestFolder.h"

#include <gtest/gtest.h>
#include <linux/input.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit code and both streams of one in-process run; the code stays -1 until a run sets it.
struct CtlRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the command line in this process with the real controller factory. State held process-wide,
// such as the open database and the simulated keyboard, therefore carries from one call to the
// next, while standard output and error are captured apart.
CtlRun Ctl(std::vector<std::string> args) {
    std::ostringstream out, err;
    CtlRun run;
    run.code = RunMolvaneCtl(args, OpenKeyboardCtlController, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// "--simulate" and the words of `line`, split at blanks.
CtlRun Sim(const std::string& line) {
    // Words are split at any whitespace, so no argument can hold a blank or a tab; the tab-named
    // profile below goes through Ctl for that reason.
    std::vector<std::string> args = {"--simulate"};
    std::istringstream words(line);
    for (std::string word; words >> word;)
        args.push_back(word);
    return Ctl(args);
}

// Commands that create something print its id first, so atoi of the whole output gives that id:
// output beginning "4" gives 4. Output that does not begin with a digit gives 0.
int FirstNumber(const std::string& text) {
    return std::atoi(text.c_str());
}

// The keyboard model whose database the commands opened.
std::string ModelName() {
    // The database file is the model name followed by "_data_v14.db"; cutting those 12 characters
    // turns "MK71_data_v14.db" into "MK71". An empty result means no database file exists yet.
    for (const auto& entry : std::filesystem::directory_iterator(GetDatabaseFolder()))
        if (const std::string file = entry.path().filename().string(); file.ends_with("_data_v14.db"))
            return file.substr(0, file.size() - 12);
    return {};
}

// The name attribute is not the macro's name: imported from Burst.xml, the macro is listed as
// Burst below. It plays twice with delay type 1 and 10 ms, and holds a press (type 2) and a
// release (type 3) of A, the press followed by 30 ms.
const char* kMacroFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<macro>
<macroinfo name="ignored" times="2" type="1" delaytime="10"/>
<macroitems>
<item desc="A" type="2" value="65" delay_time="30"/>
<item desc="A" type="3" value="65" delay_time="0"/>
</macroitems>
</macro>
)";

// Catches any command of the session not reaching the database, the keyboard, or its exit code.
TEST(MolvaneCtl, ScriptedSessionOnTheEmulatedKeyboard) {
    // TestFolder gives the run its own user folders, SetModuleFolder points the program at the
    // source tree's data, and LANG fixes the messages to the English texts the expectations quote.
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);

    CtlRun run = Sim("profiles");
    ASSERT_EQ(run.code, 0) << run.err;
    // A new database starts with three profiles, the first one current and marked with '*'.
    EXPECT_EQ(run.out, "* 1\tProfile 1\n  2\tProfile 2\n  3\tProfile 3\n");
    run = Sim("devices");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("connected, cable, firmware 1.02"), std::string::npos) << run.out;

    // Adding a profile makes it current, so the key and lighting commands below act on Gaming.
    run = Sim("profile add Gaming");
    ASSERT_EQ(run.code, 0) << run.err;
    const int gaming = FirstNumber(run.out);
    // A rename the program refuses exits with 3, while selecting a profile id that does not exist
    // is a usage error and exits with 1.
    EXPECT_EQ(Sim("profile rename " + std::to_string(gaming) + " SHITTY").code, 3);
    EXPECT_EQ(Sim("profile select 99").code, 1);

    const std::string macroPath = folder.Write("Burst.xml", kMacroFile);
    run = Sim("macro import " + macroPath);
    ASSERT_EQ(run.code, 0) << run.err;
    const int burst = FirstNumber(run.out);
    run = Sim("macro new Empty");
    ASSERT_EQ(run.code, 0) << run.err;
    const int empty = FirstNumber(run.out);
    // Play count 25 and delay type 3 with a fixed 25 ms.
    EXPECT_EQ(Sim("macro set " + std::to_string(burst) + " times=25 delay=3:25").code, 0);
    run = Sim("macro copy " + std::to_string(burst));
    ASSERT_EQ(run.code, 0) << run.err;
    const int copy = FirstNumber(run.out);

    // Each word is KEY FUNCTION:VALUE; "0x42 disable" names its key by code instead of by name.
    for (const char* assignment : {"F1 key:A", "F2 combo:ctrl+shift+C", "F3 mouse:left", "F4 shortcut:3",
                                   "F5 url:example.org", "F7 media:mute", "0x42 disable"})
        EXPECT_EQ(Sim(std::string("key ") + assignment).code, 0) << assignment;
    EXPECT_EQ(Sim("key F6 macro:" + std::to_string(burst)).code, 0);
    // Exit 3 is a refusal: the macro exists but holds no events.
    EXPECT_EQ(Sim("key F8 macro:" + std::to_string(empty)).code, 3) << "a macro without events is refused";
    // Unknown key names on either side, and run: without a program, are usage errors that leave F9
    // unassigned.
    EXPECT_EQ(Sim("key F9 key:Nope").code, 1);
    EXPECT_EQ(Sim("key Nope key:A").code, 1);
    EXPECT_EQ(Sim("key F9 run:").code, 1);
    run = Sim("keys");
    // The listing is tab-separated; the combo shows Shift before Ctrl although the command gave
    // ctrl+shift.
    EXPECT_NE(run.out.find("F2\tkey 6\tShift + Ctrl + C"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("F6\tmacro " + std::to_string(burst) + "\tBurst"), std::string::npos) << run.out;

    run = Sim("upload");
    ASSERT_EQ(run.code, 0) << run.err;
    // Empty slots have key code 0 and slot order is not checked, so the codes are gathered and
    // sorted. Codes count up from F1 = 0x3A, so F4 is 0x3D and F6 0x3F, the two macro slots
    // expected; 0x42 is the key disabled by code.
    const EmulatorState state = SimulatedKeyboard()->State();
    std::vector<int> macroKeys, remapKeys;
    for (const EmulatedMacroSlot& slot : state.macroSlots)
        if (slot.keyCode != 0) macroKeys.push_back(slot.keyCode);
    for (const EmulatedRemapSlot& slot : state.remapSlots)
        if (slot.keyCode != 0) remapKeys.push_back(slot.keyCode);
    std::sort(macroKeys.begin(), macroKeys.end());
    std::sort(remapKeys.begin(), remapKeys.end());
    EXPECT_EQ(macroKeys, (std::vector<int>{0x3D, 0x3F})) << "the shortcut on F4 and the macro on F6";
    EXPECT_EQ(remapKeys, (std::vector<int>{0x3A, 0x3B, 0x3C, 0x3E, 0x40, 0x42}));
    // The emulator counts the reports it could not take, and none may be rejected.
    EXPECT_EQ(state.rejectedReports, 0);

    // Lighting: the custom per-key effect, its brightness, and one key's colour.
    run = Sim("light select 11");
    // Effect 11 takes the per-key colours; the stored record below must show it as selected for
    // Gaming.
    ASSERT_EQ(run.code, 0) << run.err;
    run = Sim("light set brightness=3");
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(Sim("colors set F1=123456").code, 0);
    run = Sim("colors apply");
    ASSERT_EQ(run.code, 0) << run.err;
    const EmulatorState lit = SimulatedKeyboard()->State();
    ASSERT_TRUE(lit.featureEffect.has_value());
    {
        // A separate connection reads back what the commands stored, and it is closed before the
        // session goes on.
        ProfileDatabase db;
        ASSERT_TRUE(db.Open(GetUserDataFolder(), ModelName()));
        LightModeRecord effect;
        ASSERT_TRUE(db.LoadLightMode(gaming, 11, effect));
        EXPECT_EQ(effect.m_status, 1) << "the custom effect is the selected one";
        EXPECT_EQ(effect.m_brightness, 3);
        const Report8 expected = BuildLightEffectFeature(effect, 0);
        // The emulator keeps six bytes of the effect report, those from index 2 on, so the stored
        // record is rebuilt into a report and compared from that offset.
        EXPECT_TRUE(std::equal(lit.featureEffect->begin(), lit.featureEffect->end(), expected.begin() + 2));
        db.Close();
    }
    // The colour table holds four bytes per light index in R, G, B order, so 123456 on F1 (index
    // 1) lands at bytes 4, 5 and 6 as 0x12, 0x34 and 0x56.
    const int f1Light = 1; // light_index of F1 in the layout
    EXPECT_EQ(lit.colours[4 * f1Light], 0x12);
    EXPECT_EQ(lit.colours[4 * f1Light + 1], 0x34);
    EXPECT_EQ(lit.colours[4 * f1Light + 2], 0x56);

    const std::string exported = folder.Path("Gaming.backup.xml");
    // Exporting and importing makes a second profile named Gaming with its own id. The copy, the
    // macro and the original profile are then deleted so that what remains can be checked.
    ASSERT_EQ(Sim("profile export " + std::to_string(gaming) + " " + exported).code, 0);
    run = Sim("profile import " + exported);
    ASSERT_EQ(run.code, 0) << run.err;
    const int imported = FirstNumber(run.out);
    EXPECT_EQ(Sim("macro delete " + std::to_string(copy)).code, 0);
    EXPECT_EQ(Sim("macro delete " + std::to_string(burst)).code, 0);
    EXPECT_EQ(Sim("profile delete " + std::to_string(gaming)).code, 0);

    // What the session left in the database, read back through the store.
    ProfileDatabase db;
    ASSERT_TRUE(db.Open(GetUserDataFolder(), ModelName()));
    std::string name;
    // The deleted profile is gone, while the imported one keeps the name.
    EXPECT_FALSE(db.GetProfileName(gaming, name));
    ASSERT_TRUE(db.GetProfileName(imported, name));
    EXPECT_EQ(name, "Gaming");
    std::vector<KeyAssignmentRecord> rows;
    // Eight keys were assigned; deleting Burst removed the F6 assignment that pointed at it,
    // leaving seven.
    EXPECT_EQ(db.LoadKeyAssignments(imported, 0, rows), 7) << "the macro key went with its macro";
    EXPECT_EQ(db.GetSelectedProfile(), imported);
    std::vector<KeyLightRecord> lights;
    // Per-key colours live in one set shared by the profiles, so F1's colour outlives Gaming. It
    // is stored with its bytes reversed: 123456 is kept as 0x563412.
    db.LoadKeyLights(ProfileDatabase::kCustomLightId, lights);
    bool f1Stored = false;
    for (const KeyLightRecord& light : lights)
        f1Stored = f1Stored || (light.m_keyCode == 0x3A && light.m_keyRgb == 0x563412);
    EXPECT_TRUE(f1Stored) << "the per-key colour is in the shared set";
    std::vector<MacroRecord> macros;
    db.LoadMacros(macros);
    // Burst and its copy were deleted, so only the empty macro is left.
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(macros[0].m_name, "Empty");
    db.Close();

    // With the keyboard unplugged, keyboard commands say so; a lighting choice is stored for later.
    SimulatedKeyboard()->Unplug();
    // Without --simulate the unplugged keyboard is not found: upload exits with 2, while a
    // lighting choice is stored, said so on standard error, and nothing reaches the emulator.
    EXPECT_EQ(Ctl({"upload"}).code, 2);
    run = Ctl({"light", "select", "4"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("will be sent when the keyboard connects"), std::string::npos) << run.err;
    EXPECT_EQ(SimulatedKeyboard()->State().featureEffect, lit.featureEffect) << "nothing sent yet";
    // The next command that finds the keyboard sends it.
    ASSERT_EQ(Sim("devices").code, 0);
    {
        // The devices run just before found the keyboard and sent the stored choice, so effect 4
        // of the current profile is now selected and is what the emulator shows.
        ProfileDatabase db;
        ASSERT_TRUE(db.Open(GetUserDataFolder(), ModelName()));
        LightModeRecord effect;
        ASSERT_TRUE(db.LoadLightMode(db.GetSelectedProfile(), 4, effect));
        db.Close();
        EXPECT_EQ(effect.m_status, 1);
        const Report8 expected = BuildLightEffectFeature(effect, 0);
        const std::optional<std::array<uint8_t, 6>> sent = SimulatedKeyboard()->State().featureEffect;
        ASSERT_TRUE(sent.has_value());
        EXPECT_TRUE(std::equal(sent->begin(), sent->end(), expected.begin() + 2));
    }
    // Leaves the module folder unset for whatever runs next.
    SetModuleFolder("");
}

// Catches an upload with more assignments than the keyboard has remap slots reported as refused by
// the keyboard, slots past the last one sent, and the user not told which keys work only in software.
TEST(MolvaneCtl, UploadWritesWhatFitsAndSaysWhatDidNot) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);
    // Twelve function keys get plain key assignments, two more than the remap slots the
    // expectation below counts.
    ASSERT_EQ(Sim("profile add Many").code, 0);
    for (int f = 1; f <= 12; ++f)
        ASSERT_EQ(Sim("key F" + std::to_string(f) + " key:A").code, 0) << f;
    const CtlRun run = Sim("upload");
    EXPECT_EQ(run.code, 0) << run.err;
    // The upload still succeeds, and standard error says how many assignments did not fit and that
    // those keys keep working in software.
    EXPECT_NE(run.err.find("2 assignments did not fit into the keyboard's slots"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("those keys still work while"), std::string::npos) << run.err;
    const EmulatorState state = SimulatedKeyboard()->State();
    std::vector<int> remapKeys;
    for (const EmulatedRemapSlot& slot : state.remapSlots)
        if (slot.keyCode != 0) remapKeys.push_back(slot.keyCode);
    std::sort(remapKeys.begin(), remapKeys.end());
    // F1 = 0x3A through F10 = 0x43 filled the ten slots, and F11 and F12 were left out.
    EXPECT_EQ(remapKeys, (std::vector<int>{0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43}))
        << "F1 to F10 in the ten slots";
    EXPECT_EQ(state.rejectedReports, 0);

    // Within the slots: no word of software remapping.
    ASSERT_EQ(Sim("key F12 default").code, 0);
    // Setting F12 and F11 back to default leaves ten assignments, which fit, so the upload must
    // not mention any overflow.
    ASSERT_EQ(Sim("key F11 default").code, 0);
    const CtlRun fitted = Sim("upload");
    EXPECT_EQ(fitted.code, 0) << fitted.err;
    EXPECT_EQ(fitted.err.find("did not fit"), std::string::npos) << fitted.err;
    SetModuleFolder("");
}

// Catches a command that only stores saying nothing of how the change reaches the keyboard, saying
// it twice, saying it under --quiet, or a command that sends or only reads claiming it stored.
TEST(MolvaneCtl, StoringCommandsSayOnceWhatSendsTheChange) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);
    const std::string macro = std::to_string(FirstNumber(Sim("macro new Typed").out));
    const struct {
        std::string line;
        const char* sentBy; // null: no reminder
    } cases[] = {
        {"key F1 key:A", "'molvanectl upload' sends it"},
        {"profile select 1", "'molvanectl upload' sends it"},
        {"macro add " + macro + " down:A up:A", "'molvanectl upload' sends it"},
        {"macro set " + macro + " times=2", "'molvanectl upload' sends it"},
        {"colors set Esc=00FF00", "'molvanectl colors apply' sends it"},
        {"upload", nullptr},
        {"keys", nullptr},
        {"key F1 key:Nope", nullptr},
    };
    // Each storing command must name, on standard error, the command that sends its change, exit
    // with 0, and stay silent about it under --quiet. Upload, a listing and a failed command must
    // name none.
    for (const auto& c : cases) {
        const CtlRun run = Sim(c.line);
        const size_t at = run.err.find("sends it to the keyboard");
        if (c.sentBy) {
            EXPECT_EQ(run.code, 0) << c.line << "\n" << run.err;
            EXPECT_NE(run.err.find(c.sentBy), std::string::npos) << c.line << "\n" << run.err;
            // find and rfind agreeing means the phrase appears no more than once.
            EXPECT_EQ(at, run.err.rfind("sends it to the keyboard")) << c.line << ": said twice\n" << run.err;
            // --quiet is taken after the other words as well.
            const CtlRun quiet = Sim(c.line + " --quiet");
            EXPECT_EQ(quiet.code, 0) << c.line << "\n" << quiet.err;
            EXPECT_EQ(quiet.err.find("sends it"), std::string::npos) << c.line << "\n" << quiet.err;
        } else {
            EXPECT_EQ(at, std::string::npos) << c.line << "\n" << run.err;
        }
    }
    SetModuleFolder("");
}

// Catches a program key listed by its file name only, in the text and the JSON listing.
TEST(MolvaneCtl, ProgramTargetsAreListedWithTheirWholePath) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);
    const std::string program = folder.Write("bin/start-game", "#!/bin/sh\n");
    // owner_all gives the owner execute permission, so the script passes the executable check
    // without --force.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_EQ(Sim("key F3 run:" + program).code, 0);
    // The text listing shows the function as run and ends the line with the whole path; the JSON
    // listing gives that path as the description.
    EXPECT_NE(Sim("keys").out.find("\trun "), std::string::npos);
    EXPECT_NE(Sim("keys").out.find("\t" + program + "\n"), std::string::npos) << Sim("keys").out;
    EXPECT_NE(Sim("keys --json").out.find("\"function\": \"run\", \"value\": "), std::string::npos);
    const std::string json = Sim("keys --json").out;
    EXPECT_NE(json.find("\"description\": \"" + program + "\""), std::string::npos) << json;
    SetModuleFolder("");
}

// Catches events written on the command line stored otherwise than the recorder builds them from
// the keyboard, a pause given to no event, and values outside the editor's ranges taken.
TEST(MolvaneCtl, MacroAddAppendsEventsAsTheRecorderBuildsThem) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);
    const std::string id = std::to_string(FirstNumber(Sim("macro new Typed").out));
    // Pauses add up and belong to the event before them: down:LShift 0, down:a 20, up:A 5 + 5 =
    // 10, and up:LShift takes the 7 of the next command. That makes four events, and lower-case a
    // names the same key as A.
    CtlRun run = Sim("macro add " + id + " down:LShift down:a wait:20 up:A wait:5 wait:5 up:LShift");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "4 events\n");
    ASSERT_EQ(Sim("macro add " + id + " wait:7").code, 0) << "a pause after the last stored event";

    // What the recorder makes of the same keys from the keyboard.
    std::vector<CapturedInputEvent> recorded;
    // The recorder turns raw codes and values into captured events with a key name and a pressed
    // or released flag; the stored events must match these one for one.
    KeyRecorder recorder([&](const CapturedInputEvent& e) { recorded.push_back(e); });
    for (const auto& [code, value] :
         std::vector<std::pair<int, int>>{{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 0}, {KEY_LEFTSHIFT, 0}})
        recorder.OnRecordedKey(code, value);
    // The pause after each of the four events, from the sums above.
    const int pauses[] = {0, 20, 10, 7};
    ProfileDatabase db;
    ASSERT_TRUE(db.Open(GetUserDataFolder(), ModelName()));
    std::vector<MacroEventRecord> events;
    db.LoadMacroEvents(std::atoi(id.c_str()), events);
    db.Close();
    ASSERT_EQ(events.size(), recorded.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].m_type,
                  recorded[i].released ? MacroEditor::kEventReleased : MacroEditor::kEventPressed);
        EXPECT_EQ(events[i].m_value, recorded[i].code) << i;
        EXPECT_EQ(events[i].m_description, recorded[i].name) << i;
        EXPECT_EQ(events[i].m_delayTime, pauses[i]) << i;
    }

    const std::string empty = std::to_string(FirstNumber(Sim("macro new Empty").out));
    const struct {
        std::string line;
        const char* says;
    } refused[] = {
        {"macro add " + empty + " wait:20 down:A", "wait:20: a pause follows an event"},
        {"macro add " + id + " down:A wait:31001",
         "wait:31001: the pause after an event takes 0 to 31000 ms"},
        {"macro add " + id + " down:A wait:-1", "0 to 31000"},
        {"macro add " + id + " down:A wait:30000 wait:2000", "in all"},
        {"macro add " + id + " down:Escpe", "down:Escpe: unknown key \"Escpe\" (did you mean Escape?)"},
        {"macro add " + id + " press:A",
         "unknown event \"press:A\": events are down:KEY, up:KEY and wait:MS"},
        {"macro record " + id + " --for 0", "--for 0: takes 1 to 3600 seconds"},
        {"macro record " + id + " --stop Nokey", "--stop Nokey: unknown key"},
        {"macro record " + id + " --speed 2", "record takes --for SECONDS and --stop KEY"},
    };
    // Every refusal is a usage error with exit 1. The cases are a wait with no event before it, a
    // pause below 0 or above 31000 ms, pauses after one event adding past 31000 (30000 + 2000),
    // unknown keys or events, and record options out of range.
    for (const auto& c : refused) {
        run = Sim(c.line);
        EXPECT_EQ(run.code, 1) << c.line;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.line << "\n" << run.err;
    }
    // Typed still has its four events, play count 1 and delay type 1, and its last pause is still
    // 7. So no part of a refused line was stored, not even a valid down:A in front of a bad wait.
    const std::string listed = Sim("macros --json").out;
    EXPECT_NE(listed.find("\"name\": \"Typed\", \"times\": 1, \"delay\": 1, \"delayMs\": 0, \"events\": 4}"),
              std::string::npos)
        << listed;
    EXPECT_NE(Sim("macro show " + id + " --json").out.find("\"delayMs\": 7}"), std::string::npos)
        << "nothing of a refused line was stored";
    SetModuleFolder("");
}

// Catches a failure without its reason or in another format, a misspelt name without suggestions,
// and out-of-range values taken or clamped instead of refused with their range.
TEST(MolvaneCtl, ErrorsNameWhatFailedAndWhy) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);
    CtlRun run = Sim("macro new Burst");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string burst = std::to_string(FirstNumber(run.out));
    ASSERT_EQ(Sim("profile add Work").code, 0);
    const std::string plain = folder.Write("plain.txt", "not XML at all");
    const std::string script = folder.Write("script.sh", "#!/bin/sh\n");
    std::filesystem::create_directories(folder.Path("sub"));
    struct Case {
        std::string line;
        int code;
        std::string says; // a part of standard error
    } cases[] = {
        {"porfiles", 1, "molvanectl: unknown command porfiles (did you mean profiles?)"},
        {"profile slect 1", 1, "molvanectl: profile: unknown subcommand \"slect\" (did you mean select?)"},
        {"macro shw " + burst, 1, "(did you mean show?)"},
        {"key Escpe key:A", 1, "molvanectl: key: unknown key \"Escpe\" (did you mean Escape?)"},
        {"key F1 key:Nope", 1, "molvanectl keys --all lists the key names"},
        {"key F1 media:mutte", 1,
         "unknown media key \"mutte\" (did you mean mute?); molvanectl media lists them"},
        {"key F1 mosue:left", 1, "(did you mean mouse?)"},
        {"key F1 macro:Brust", 1,
         "molvanectl: key: macro \"Brust\": no macro with this id or name (did you mean Burst?)"},
        {"key F1 profile:99", 1, "no profile with this id or name"},
        {"key F1 url:nohost", 1, "url:nohost: not an address"},
        {"key F1 run:" + folder.Path("none"), 1, "no such file"},
        {"key F1 run:" + folder.Path("sub"), 1, "is a folder"},
        {"key F1 run:" + script, 1, "not an executable file (--force assigns it anyway)"},
        {"key F1 run:" + script + " --force", 0, "'molvanectl upload' sends it"},
        {"macro set " + burst + " times=abc", 1, "times=abc: play times go from 1 to 99"},
        {"macro set " + burst + " times=0", 1, "times=0: play times go from 1 to 99"},
        {"macro set " + burst + " times=100", 1, "times=100: play times go from 1 to 99"},
        {"macro set " + burst + " delay=4", 1, "delay=4: delay takes 1 (recorded pauses), 2 (none) or 3:MS"},
        {"macro set " + burst + " delay=3:-5", 1, "delay=3:-5: the pause takes 3:MS with MS from 0 to 31000"},
        {"macro set " + burst + " delay=3:31001", 1, "from 0 to 31000"},
        {"macro set " + burst + " tims=3", 1, "unknown setting \"tims=3\" (did you mean times?)"},
        {"macro import " + folder.Path("none.xml"), 1,
         "molvanectl: macro import: " + folder.Path("none.xml") + ": no such file"},
        {"profile import " + folder.Path("sub"), 1, ": is a folder, not a file"},
        {"macro import " + plain, 1, "molvanectl: macro import: "},
        {"macro export " + burst + " " + folder.Path("missing/out.xml"), 1, "does not exist"},
        {"profile add Work", 3, "molvanectl: profile add: \"Work\": a profile of this name exists"},
        {"profile defaults", 1, "--yes"},
        {"--simulate=3 profiles", 1, "0 (cable), 1 (receiver) or 2 (Bluetooth)"},
        {"help nope", 1, "molvanectl: help: unknown command nope"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        std::istringstream words(c.line);
        for (std::string word; words >> word;)
            args.push_back(word);
        // Lines that begin with an option bring their own --simulate=N, so the prefix goes only on
        // the others.
        if (!c.line.starts_with("--")) args.insert(args.begin(), "--simulate");
        const CtlRun result = Ctl(args);
        EXPECT_EQ(result.code, c.code) << c.line << "\n" << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.line << "\n" << result.err;
    }
    // A refused value leaves the stored one as it was.
    run = Sim("macros --json");
    // Every times= value above was refused, so Burst keeps its play count of 1.
    EXPECT_NE(run.out.find("\"times\": 1,"), std::string::npos) << run.out;
    SetModuleFolder("");
}

// Catches help that is missing or longer than a screen, and names that two items share taken as
// either of them.
TEST(MolvaneCtl, HelpVersionAndNamesForIds) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);
    CtlRun run = Ctl({"--help"});
    EXPECT_EQ(run.code, 0);
    // At most 40 lines of at most 80 characters each.
    EXPECT_LE(std::count(run.out.begin(), run.out.end(), '\n'), 40) << run.out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    // Each way of asking for help, and --version, exits with 0 and names the program on standard
    // output.
    for (const char* line : {"-h", "help", "help key", "key --help", "help light", "--version"}) {
        std::vector<std::string> args;
        std::istringstream words(line);
        for (std::string word; words >> word;)
            args.push_back(word);
        run = Ctl(args);
        EXPECT_EQ(run.code, 0) << line << "\n" << run.err;
        EXPECT_NE(run.out.find("molvanectl"), std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_NE(Ctl({"key", "--help"}).out.find("function:N starts 1 the media player"), std::string::npos);

    run = Sim("profile add Work");
    ASSERT_EQ(run.code, 0) << run.err;
    const int work = FirstNumber(run.out);
    // Adding a profile makes it current and says so; selecting by name then works like selecting
    // by id.
    EXPECT_NE(run.err.find("is now the current profile"), std::string::npos) << run.err;
    ASSERT_EQ(Sim("profile select 1").code, 0);
    ASSERT_EQ(Sim("profile select Work").code, 0);
    EXPECT_NE(Sim("profiles").out.find("* " + std::to_string(work) + "\tWork"), std::string::npos);
    // Two macros of one name: the name is refused with both ids, the ids still work.
    const int first = FirstNumber(Sim("macro new Copy").out);
    // The copy gets a new id. Renaming it to Copy gives two macros the same name, so the name is
    // refused with both ids listed, while each id still picks its macro.
    const int second = FirstNumber(Sim("macro copy " + std::to_string(first)).out);
    ASSERT_EQ(Sim("macro rename " + std::to_string(second) + " Copy").code, 0);
    run = Sim("macro show Copy");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("shared by ids " + std::to_string(first) + " and " + std::to_string(second)),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Sim("macro show " + std::to_string(second)).code, 0);
    SetModuleFolder("");
}

// Catches a JSON listing that leaves out a record of the database or misstates one, and text output
// whose names break the tab-separated fields.
TEST(MolvaneCtl, ListingsForScripts) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);
    const std::string macroPath = folder.Write("Burst.xml", kMacroFile);
    const int burst = FirstNumber(Sim("macro import " + macroPath).out);
    ASSERT_GT(burst, 0);
    ASSERT_EQ(Sim("key F6 macro:Burst").code, 0);
    ASSERT_EQ(Sim("key KP1 key:RCtrl").code, 0);
    // Goes through Ctl because Sim would split the name at its tab.
    ASSERT_EQ(Ctl({"--simulate", "profile", "add", "Tab\there"}).code, 0);

    ProfileDatabase db;
    ASSERT_TRUE(db.Open(GetUserDataFolder(), ModelName()));
    CtlRun run = Sim("profiles --json");
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<ProfileRecord> profiles;
    db.LoadProfiles(profiles);
    for (const ProfileRecord& profile : profiles)
        EXPECT_NE(run.out.find("\"id\": " + std::to_string(profile.m_profileId) + ", \"name\": "),
                  std::string::npos)
            << run.out;
    // The JSON listing escapes the tab as \t and marks the new profile current; the text listing
    // escapes it the same way so its tab-separated fields stay intact.
    EXPECT_NE(run.out.find("\"name\": \"Tab\\there\", \"current\": true"), std::string::npos) << run.out;
    EXPECT_NE(Sim("profiles").out.find("\tTab\\there\n"), std::string::npos);

    // The keys listing shows the current profile, and F6 and KP1 were assigned while profile 1 was
    // current, before the tab-named profile was added.
    ASSERT_EQ(Sim("profile select 1").code, 0);
    run = Sim("keys --json");
    std::vector<KeyAssignmentRecord> keys;
    db.LoadKeyAssignments(1, 0, keys);
    ASSERT_FALSE(keys.empty());
    // Every stored assignment of profile 1 must appear by its code in the JSON listing.
    for (const KeyAssignmentRecord& key : keys)
        EXPECT_NE(run.out.find("\"code\": " + std::to_string(key.m_keyCode) + ", "), std::string::npos)
            << run.out;
    EXPECT_NE(run.out.find("\"key\": \"F6\", \"function\": \"macro\", \"value\": " + std::to_string(burst)),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"key\": \"KP1\", \"function\": \"key\""), std::string::npos) << run.out;

    run = Sim("macros --json");
    // The imported Burst keeps the file's play count 2, delay type 1 and 10 ms, and its two
    // events.
    EXPECT_NE(
        run.out.find("\"id\": " + std::to_string(burst) +
                     ", \"name\": \"Burst\", \"times\": 2, \"delay\": 1, \"delayMs\": 10, \"events\": 2"),
        std::string::npos)
        << run.out;
    run = Sim("macro show Burst --json");
    EXPECT_NE(run.out.find("{\"type\": \"down\", \"key\": \"A\", \"value\": 65, \"delayMs\": 30}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("{\"type\": \"up\", \"key\": \"A\", \"value\": 65, \"delayMs\": 0}"),
              std::string::npos)
        << run.out;

    run = Sim("keys --all --json");
    EXPECT_NE(run.out.find("\"code\": 228, \"name\": \"RCtrl\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"code\": 89, \"name\": \"KP1\""), std::string::npos) << run.out;
    run = Sim("keys --all");
    // keys --all gives the name, the code in hex, a short name and a long name on each line.
    EXPECT_NE(run.out.find("CapsLock\t0x39\tCaps\tCaps Lock\n"), std::string::npos) << run.out;
    run = Sim("devices --json");
    EXPECT_NE(run.out.find("\"connected\": true, \"mode\": \"cable\", \"firmware\": \"1.02\""),
              std::string::npos)
        << run.out;
    run = Sim("media --json");
    EXPECT_NE(run.out.find("\"name\": \"mute\", \"code\": 235"), std::string::npos) << run.out;
    db.Close();
    SetModuleFolder("");
}

// Catches an export to standard output that differs from the file export, and an import from
// standard input that does not create the macro.
TEST(MolvaneCtl, ExportToStandardOutputImportsFromStandardInput) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);
    const int burst = FirstNumber(Sim("macro import " + folder.Write("Burst.xml", kMacroFile)).out);
    const std::string file = folder.Path("export.xml");
    ASSERT_EQ(Sim("macro export " + std::to_string(burst) + " " + file).code, 0);
    // "-" sends the export to standard output, which must equal the file export byte for byte.
    CtlRun run = Sim("macro export " + std::to_string(burst) + " -");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, TestFolder::Read(file));

    std::istringstream input(run.out);
    // std::cin reads from a stream holding the export while "macro import -" runs, and gets its
    // own buffer back before input goes out of scope.
    std::streambuf* keep = std::cin.rdbuf(input.rdbuf());
    const CtlRun imported = Sim("macro import -");
    std::cin.rdbuf(keep);
    ASSERT_EQ(imported.code, 0) << imported.err;
    const int copy = FirstNumber(imported.out);
    // The import makes a new macro beside Burst and keeps its play count.
    EXPECT_NE(copy, burst);
    run = Sim("macro show " + std::to_string(copy));
    EXPECT_NE(run.out.find("play times 2"), std::string::npos) << run.out;
    SetModuleFolder("");
}

struct ProcessRun {
    int code = -1;
    std::string output;
};

ProcessRun RunProgram(const std::string& arguments) {
    // Runs the built program through the shell with standard error merged into the output; the
    // arguments go in unquoted, so the shell splits them.
    const std::string command = std::string(MOLVANE_BINARY_DIR "/bin/molvanectl ") + arguments + " 2>&1";
    ProcessRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // Reads to end of file before pclose waits for the child.
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    // A run ended by a signal leaves code -1, as a failed popen does.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Catches wrong exit codes of the real program, help that is missing for a command, and a
// trace variable that shows nothing.
TEST(MolvaneCtl, ProgramExitCodesHelpAndTrace) {
    TestFolder folder;
    struct Case {
        std::string arguments;
        int code;
        std::string output; // a part of the output
    } cases[] = {
        {"", 1, "usage: molvanectl"},
        {"--help", 0, "exit codes"},
        {"bogus", 1, "unknown command bogus"},
        {"--simulate=7 profiles", 1, "unknown option"},
        {"key --help", 0, "combo:ctrl+shift+NAME"},
        {"macro --help", 0, "delay=1|2|3[:MS]"},
        {"upload", 2, "no keyboard connected"},
        {"reset", 1, "--yes"},
        {"profile delete", 1, "usage: molvanectl profile"},
    };
    // The real program's exit codes: 1 for usage errors, 0 for help, and 2 when upload finds no
    // keyboard.
    for (const Case& c : cases) {
        const ProcessRun run = RunProgram(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.arguments << "\n" << run.output;
    }
    const std::string trace = folder.Path("trace.txt");
    // The child inherits the variable through popen and writes its trace to that file; the
    // variable is removed again right after this one run.
    setenv("MOLVANE_HID_TRACE", trace.c_str(), 1);
    // A simulated upload in mode 1, the receiver, must write at least one line containing ">
    // feature" to the trace.
    const ProcessRun traced = RunProgram("--simulate=1 upload");
    unsetenv("MOLVANE_HID_TRACE");
    EXPECT_EQ(traced.code, 0) << traced.output;
    const std::string lines = TestFolder::Read(trace);
    EXPECT_NE(lines.find("> feature"), std::string::npos) << lines.substr(0, 200);
}

// Catches a reset deleting the database file while another process (the window) has it open, whose
// later writes would be lost, and a refusal that does not say why.
TEST(MolvaneCtl, ResetIsRefusedWhileTheDatabaseIsOpenElsewhere) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);
    ASSERT_EQ(Sim("profile add Kept").code, 0);
    {
        // A second, separate open of the same database file, as a running window would hold it.
        ProfileDatabase window; // its own open file, as another process would hold
        ASSERT_TRUE(window.Open(GetUserDataFolder(), ModelName()));
        // Reset is refused with 3 and names the reason, and nothing was deleted: the three default
        // profiles plus Kept make 4.
        const CtlRun refused = Sim("reset --yes");
        EXPECT_EQ(refused.code, 3) << refused.err;
        EXPECT_NE(refused.err.find("open in another"), std::string::npos) << refused.err;
        std::vector<ProfileRecord> profiles;
        EXPECT_EQ(window.LoadProfiles(profiles), 4);
    }
    // With that handle closed at the end of the block, the same reset succeeds and leaves the
    // three default profiles.
    const CtlRun reset = Sim("reset --yes");
    EXPECT_EQ(reset.code, 0) << reset.err;
    EXPECT_EQ(Sim("profiles").out, "* 1\tProfile 1\n  2\tProfile 2\n  3\tProfile 3\n");
    SetModuleFolder("");
}

// Catches a damaged database listed as an empty success, a message without the way out, and a reset
// that needs a keyboard before it sets the damaged file aside.
TEST(MolvaneCtl, DamagedDatabaseIsAnErrorAndResetWorksWithoutAKeyboard) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    setenv("LANG", "en_US.UTF-8", 1);
    // Without --simulate no keyboard is found, yet the profile is stored, which creates the
    // database file.
    ASSERT_EQ(Ctl({"profile", "add", "Kept"}).code, 0); // no --simulate anywhere: no keyboard
    const std::string file = ProfileDatabase::DatabasePath(GetUserDataFolder(), ModelName());
    // The in-process runs share one open database, and closing it after every run makes each run
    // open the file anew, as a separate process would.
    ASSERT_TRUE(GetProfileDatabase().Close()); // each command is a process of its own
    // Removes SQLite's write-ahead log, so the main file, damaged next, is all there is to read.
    std::filesystem::remove(file + "-wal");
    {
        // Truncates the file and fills it with 8192 bytes that are no database.
        std::ofstream damage(file, std::ios::binary | std::ios::trunc);
        damage << std::string(8192, 'x');
    }
    // Listing, selecting and restoring defaults each fail with 1, print nothing on standard
    // output, call the database damaged and name reset --yes as the way out.
    for (const char* command : {"profiles", "macros", "keys", "profile select 1", "profile defaults"}) {
        std::vector<std::string> args;
        std::istringstream words(command);
        for (std::string word; words >> word;)
            args.push_back(word);
        const CtlRun listed = Ctl(args);
        ASSERT_TRUE(GetProfileDatabase().Close());
        EXPECT_EQ(listed.code, 1) << command;
        EXPECT_EQ(listed.out, "") << command;
        EXPECT_NE(listed.err.find("damaged"), std::string::npos) << command << ": " << listed.err;
        EXPECT_NE(listed.err.find("molvanectl reset --yes"), std::string::npos)
            << command << ": " << listed.err;
    }
    // Reset runs with no keyboard and says something was skipped. It keeps the damaged file under
    // a name holding ".unreadable-" and leaves no unfilled %s in its message.
    const CtlRun reset = Ctl({"reset", "--yes"});
    ASSERT_TRUE(GetProfileDatabase().Close());
    EXPECT_EQ(reset.code, 0) << reset.err;
    EXPECT_NE((reset.out + reset.err).find("skipped"), std::string::npos) << reset.out << reset.err;
    EXPECT_NE(reset.err.find(".unreadable-"), std::string::npos) << reset.err; // the kept copy is named
    EXPECT_EQ(reset.err.find("%s"), std::string::npos) << reset.err;
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(GetDatabaseFolder()))
        keptAside = keptAside || entry.path().string().find(".unreadable-") != std::string::npos;
    EXPECT_TRUE(keptAside);
    // The new database starts with the three default profiles.
    EXPECT_EQ(Ctl({"profiles"}).out, "* 1\tProfile 1\n  2\tProfile 2\n  3\tProfile 3\n");
    SetModuleFolder("");
}

} // namespace

// Catches molvanectl leaving a running window with stale pages, telling it to reload after a read-only
// command or a failure, or a second process arming the software key filter beside the window.
TEST(MolvaneCtl, RunningWindowIsToldToReloadAndKeepsTheFilter) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    // Claims the single-instance role the window holds, so the commands below find a running
    // window to notify.
    SingleInstance window;
    ASSERT_EQ(window.Claim(), SingleInstance::Role::Primary);
    const struct {
        const char* line;
        std::optional<std::string> command;
    } cases[] = {
        {"profile add Work", "reload 1"},
        {"profiles", std::nullopt},
        {"macro new Combo", "reload 3"},
        {"light select static", "reload 4"},
        {"profile delete NoSuchProfile", std::nullopt},
    };
    // A command that changed the database sends the window one reload command, whose number
    // differs between the profile, macro and lighting cases; a read-only or failed command sends
    // none.
    for (const auto& c : cases) {
        const CtlRun run = Sim(c.line);
        EXPECT_EQ(window.AcceptCommand(), c.command) << c.line << ": " << run.err;
    }
    // remap is refused with 3 while a window runs, so no second process arms the software key
    // filter beside it.
    const CtlRun remap = Sim("remap");
    EXPECT_EQ(remap.code, 3) << remap.err;
    EXPECT_NE(remap.err.find("window is running"), std::string::npos) << remap.err;
    SetModuleFolder("");
}

// Catches the permission message printed twice or on standard output, naming an install script
// that is not there, or a missing permission reported as a missing keyboard.
TEST(MolvaneCtl, RemapWithoutUinputNamesTheRealInstallScriptOnce) {
    // Skipped where this user may write /dev/uinput, since remap would then get past the
    // permission check.
    if (::access("/dev/uinput", W_OK) == 0) GTEST_SKIP() << "/dev/uinput is writable here";
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    const CtlRun remap = Sim("remap");
    // Unset straight after the run, so an expectation failing below cannot leave it set.
    SetModuleFolder("");
    EXPECT_EQ(remap.code, 3) << remap.err;
    EXPECT_EQ(remap.out, "");
    const std::string script = MOLVANE_SOURCE_DIR "/data/driver/install.sh";
    EXPECT_NE(remap.err.find("sudo sh " + script), std::string::npos) << remap.err;
    // find and rfind agreeing means install.sh is named once; the named script is the one in the
    // source tree, and it must exist.
    EXPECT_EQ(remap.err.find("install.sh"), remap.err.rfind("install.sh")) << remap.err;
    EXPECT_TRUE(std::filesystem::exists(script));
}
