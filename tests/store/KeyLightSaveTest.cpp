// Saving a colour set's key colours on a full disk: every row or none, and the count says which.
#include <filesystem>

#include "FullDiskVfs.h"
#include "StoreTestSupport.h"
#include "store/ProfileDatabase.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 300;

std::vector<KeyLightRecord> Colours() {
    std::vector<KeyLightRecord> list(kKeys);
    for (int i = 0; i < kKeys; ++i)
        list[i] = {0, 1, 128, i + 1, 0x102030 + i};
    return list;
}

} // namespace

// Catches a save that commits the rows written before the disk filled (a half-coloured keyboard)
// and a failed commit counted as saved rows.
TEST(KeyLightSave, FullDiskSavesEveryKeyOrNone) {
    FullDiskVfs disk;
    TempFolder folder;
    const std::string file = ProfileDatabase::DatabasePath(folder.Path(), "MK71");
    int failures = 0;
    bool succeeded = false;
    for (long long budget = 0; !succeeded && budget < 400000; budget += 1024) {
        fs::remove_all(folder.Path() + "db");
        fs::create_directories(folder.Path() + "db");
        ProfileDatabase db;
        disk.Allow(-1);
        ASSERT_TRUE(db.Open(folder.Path(), "MK71"));
        const int before = QueryInt(file, "SELECT count(*) FROM t_key_light_data");
        disk.Allow(budget);
        const int saved = db.SaveKeyLights(Colours());
        disk.Allow(-1);
        succeeded = saved == kKeys;
        failures += succeeded ? 0 : 1;
        EXPECT_TRUE(saved == 0 || saved == kKeys) << saved << " with " << budget << " bytes";
        EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM t_key_light_data"), before + (succeeded ? kKeys : 0))
            << budget << " bytes";
        EXPECT_EQ(QueryText(file, "PRAGMA integrity_check"), "ok");
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GT(failures, 0);
}
