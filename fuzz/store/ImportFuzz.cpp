// Feeds arbitrary bytes to the profile and macro imports and checks that a refused import changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/MacroExchange.h"
#include "store/ProfileDatabase.h"
#include "store/ProfileExchange.h"

namespace {

// Each run shares one database in a new folder that mkdtemp makes under the system temp directory;
// it is opened with the name "fuzz" inside that folder, and a failed open aborts because no input
// could be checked without it.
struct FuzzDatabase {
    FuzzDatabase() {
        std::string pattern = (std::filesystem::temp_directory_path() / "molvane-fuzz-XXXXXX").string();
        m_folder = std::string(::mkdtemp(pattern.data())) + "/";
        std::filesystem::create_directories(m_folder + "db");
        if (!m_db.Open(m_folder, "fuzz")) std::abort();
    }
    std::string m_folder;
    ProfileDatabase m_db;
};

// Folds what the two loads return into one number, so one comparison covers both tables: loads
// returning 2 and 3 give 200003.
int Rows(ProfileDatabase& db) {
    std::vector<ProfileRecord> profiles;
    std::vector<MacroRecord> macros;
    return db.LoadProfiles(profiles) * 100000 + db.LoadMacros(macros);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the database is opened once per process; the deletes at the end empty its tables
    // so every input starts from the same empty state.
    static FuzzDatabase fuzz;
    ProfileDatabase& db = fuzz.m_db;
    const std::string path = fuzz.m_folder + "input.profile.xml";
    // Every input overwrites the same file, and both imports read that file.
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    int before = Rows(db);
    ProfileImportResult profile = ImportProfile(db, path);
    // A refused profile import must leave both counts as they were; one that is done must leave
    // its new profile selected.
    if (profile.m_status != ExchangeStatus::Done && Rows(db) != before) std::abort();
    if (profile.m_status == ExchangeStatus::Done && db.GetSelectedProfile() != profile.m_profileId)
        std::abort();
    // Counted again because a done profile import may have added rows.
    before = Rows(db);
    MacroImportResult macro = ImportMacro(db, path);
    if (macro.m_status != ExchangeStatus::Done && Rows(db) != before) std::abort();
    // Whatever the file says, a stored macro stays inside the editor's ranges.
    std::vector<MacroRecord> macros;
    db.LoadMacros(macros);
    for (const MacroRecord& stored : macros) {
        if (stored.m_playTimes < 1 || stored.m_playTimes > kMaxMacroPlayTimes) std::abort();
        if (stored.m_delayType < kMinDelayType || stored.m_delayType > kMaxDelayType) std::abort();
        if (stored.m_delayTime < 0 || stored.m_delayTime > kMaxMacroPauseMs) std::abort();
    }
    // Without these deletes, rows from earlier inputs would pile up and be checked again on every
    // later input.
    db.Connection().Execute(
        "DELETE FROM t_profile_data; DELETE FROM t_macro_data; DELETE FROM t_macrorecord; "
        "DELETE FROM t_key_macro_data; DELETE FROM t_key_otherdata;");
    return 0;
}
