// Saving a macro's events and copying a macro on a full disk and under SIGKILL: all or nothing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>

#include "FullDiskVfs.h"
#include "StoreTestSupport.h"
#include "store/ProfileDatabase.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEvents = 100;

// `count` events whose values all equal `generation`, so a mixed list shows a half-written save.
std::vector<MacroEventRecord> Events(int generation, int count = kEvents) {
    std::vector<MacroEventRecord> list(count);
    for (int i = 0; i < count; ++i) {
        list[i].m_type = 2;
        list[i].m_recordIndex = i;
        list[i].m_value = generation;
        list[i].m_delayTime = 10 + i;
        list[i].m_description = "event " + std::to_string(i) + std::string(30, 'd');
    }
    return list;
}

class MacroSaveTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_folder.Path() + "db"); }
    std::string File() const { return ProfileDatabase::DatabasePath(m_folder.Path(), "MK71"); }
    // Per macro: "<event count>:<distinct values>", one line each, in macro order.
    std::string Shape() const {
        return QueryText(File(), "SELECT group_concat(n || ':' || v, ' ') FROM (SELECT m.macro_id, "
                                 "count(r.macro_id) AS n, count(DISTINCT r.value) AS v FROM t_macro_data m "
                                 "LEFT JOIN t_macrorecord r ON r.macro_id = m.macro_id GROUP BY m.macro_id)");
    }
    TempFolder m_folder;
};

// Catches an event save that deletes the old list and then fails to write the new one (a full disk
// left the macro empty), a copy that keeps the macro but not its events, and failures reported as success.
TEST_F(MacroSaveTest, FullDiskKeepsTheOldStateOrWritesTheWholeNewOne) {
    FullDiskVfs disk;
    struct Case {
        const char* name;
        std::function<bool(ProfileDatabase&, int)> run;
        std::string before, after; // Shape() without and with the change
    };
    const std::vector<Case> cases = {
        {"replace", [](ProfileDatabase& db, int id) { return db.ReplaceMacroEvents(id, Events(2, 120)); },
         "100:1", "120:1"},
        {"replace with nothing", [](ProfileDatabase& db, int id) { return db.ReplaceMacroEvents(id, {}); },
         "100:1", "0:0"},
        {"copy", [](ProfileDatabase& db, int id) { return db.CopyMacro(id, "copy") > 0; }, "100:1",
         "100:1 100:1"},
        {"append",
         [](ProfileDatabase& db, int id) {
             std::vector<MacroEventRecord> more = Events(1, 50);
             for (MacroEventRecord& e : more)
                 e.m_macroId = id;
             return db.SaveMacroEvents(more);
         },
         "100:1", "150:1"},
    };
    for (const Case& c : cases) {
        int failures = 0;
        bool succeeded = false;
        for (long long budget = 0; !succeeded && budget < 400000; budget += 2048) {
            fs::remove_all(m_folder.Path() + "db");
            fs::create_directories(m_folder.Path() + "db");
            ProfileDatabase db;
            disk.Allow(-1);
            ASSERT_TRUE(db.Open(m_folder.Path(), "MK71"));
            const int id = db.CreateMacro("m");
            ASSERT_TRUE(db.ReplaceMacroEvents(id, Events(1)));
            disk.Allow(budget);
            succeeded = c.run(db, id);
            disk.Allow(-1);
            failures += succeeded ? 0 : 1;
            EXPECT_EQ(Shape(), succeeded ? c.after : c.before) << c.name << " with " << budget << " bytes";
            EXPECT_EQ(QueryText(File(), "PRAGMA integrity_check"), "ok") << c.name;
            // The connection is still usable once space is free again.
            EXPECT_TRUE(db.RenameMacro(id, "still writable")) << c.name;
        }
        EXPECT_TRUE(succeeded) << c.name;
        EXPECT_GT(failures, 0) << c.name;
    }
}

// Catches event saves and copies that a kill can cut in half: a macro left empty or with part of
// its events, or a copy without its events, and a file damaged by the kill.
TEST_F(MacroSaveTest, KilledEditsAndCopiesAreAllOrNothing) {
    int source = 0;
    {
        ProfileDatabase db;
        ASSERT_TRUE(db.Open(m_folder.Path(), "MK71"));
        source = db.CreateMacro("source");
        ASSERT_TRUE(db.ReplaceMacroEvents(source, Events(1)));
    }
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(started[0]);
            ProfileDatabase db;
            if (!db.Open(m_folder.Path(), "MK71")) ::_exit(2);
            if (::write(started[1], "x", 1) != 1) ::_exit(3);
            for (int generation = 2;; ++generation) {
                if (!db.ReplaceMacroEvents(source, Events(generation))) ::_exit(4);
                if (db.CopyMacro(source, "copy") <= 0) ::_exit(5);
            }
        }
        ::close(started[1]);
        char byte = 0;
        ASSERT_EQ(::read(started[0], &byte, 1), 1);
        ::close(started[0]);
        ::usleep(std::uniform_int_distribution<int>(0, 30000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);

        ProfileDatabase db;
        ASSERT_TRUE(db.Open(m_folder.Path(), "MK71"));
        ASSERT_EQ(QueryText(File(), "PRAGMA integrity_check"), "ok") << round;
        // Every macro, the source and each copy, holds one whole generation of events.
        EXPECT_EQ(QueryInt(File(), "SELECT count(*) FROM (SELECT m.macro_id FROM t_macro_data m LEFT JOIN "
                                   "t_macrorecord r ON r.macro_id = m.macro_id GROUP BY m.macro_id HAVING "
                                   "count(r.macro_id) <> " +
                                       std::to_string(kEvents) + " OR count(DISTINCT r.value) <> 1)"),
                  0)
            << round << ": " << Shape();
    }
}

} // namespace
