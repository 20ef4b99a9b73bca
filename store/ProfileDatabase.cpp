// The process-wide profile database: one SQLite file per keyboard model and every operation on its rows.
#include "store/ProfileDatabase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "store/ProfileSql.h"
#include "store/SQLiteAutoTransaction.h"
#include "store/SQLiteStatement.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// A modifying statement succeeded when its step returned OK, ROW or DONE.
bool Changed(int rc) {
    return rc == kSqliteOk || rc == kSqliteRow || rc == kSqliteDone;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A file that SQLite never wrote starts with something other than its 16-byte magic.
bool HasSqliteHeader(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char header[16] = {};
    size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    return got == 0 || (got == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0);
}

ProfileRecord ReadProfile(SQLiteStatement& s) {
    ProfileRecord r;
    r.m_profileId = s.ColumnInt(0);
    r.m_name = s.ColumnString(1);
    r.m_status = s.ColumnInt(2);
    r.m_app = s.ColumnString(3);
    r.m_type = s.ColumnInt(4);
    return r;
}

KeyAssignmentRecord ReadKeyAssignment(SQLiteStatement& s) {
    KeyAssignmentRecord r;
    r.m_keyId = s.ColumnInt(0);
    r.m_profile = s.ColumnInt(1);
    r.m_fnLayer = s.ColumnInt(2);
    r.m_keyCode = s.ColumnInt(3);
    r.m_layoutValue = s.ColumnInt(4);
    r.m_layoutDesc = s.ColumnString(5);
    r.m_macroType = static_cast<KeyFunction>(s.ColumnInt(6));
    r.m_macroValue = s.ColumnInt(7);
    r.m_macroValue2 = s.ColumnInt(8);
    r.m_macroValue3 = s.ColumnInt(9);
    r.m_macroDesc = s.ColumnString(10);
    return r;
}

MacroRecord ReadMacro(SQLiteStatement& s) {
    MacroRecord r;
    r.m_macroId = s.ColumnInt(0);
    r.m_playTimes = s.ColumnInt(1);
    r.m_delayType = s.ColumnInt(2);
    r.m_delayTime = s.ColumnInt(3);
    r.m_linkCount = s.ColumnInt(4);
    r.m_name = s.ColumnString(5);
    return r;
}

MacroEventRecord ReadMacroEvent(SQLiteStatement& s) {
    MacroEventRecord r;
    r.m_recordId = s.ColumnInt(0);
    r.m_macroId = s.ColumnInt(1);
    r.m_type = s.ColumnInt(2);
    r.m_recordIndex = s.ColumnInt(3);
    r.m_description = s.ColumnString(4);
    r.m_value = s.ColumnInt(5);
    r.m_delayTime = s.ColumnInt(6);
    return r;
}

LightModeRecord ReadLightMode(SQLiteStatement& s) {
    LightModeRecord r;
    r.m_lightId = s.ColumnInt(0);
    r.m_profile = s.ColumnInt(1);
    r.m_name = s.ColumnString(2);
    r.m_mode = s.ColumnInt(3);
    r.m_brightness = s.ColumnInt(4);
    r.m_speed = s.ColumnInt(5);
    r.m_direction = s.ColumnInt(6);
    r.m_colorful = s.ColumnInt(7);
    r.m_colorIndex = s.ColumnInt(8);
    r.m_colorValue = s.ColumnInt(9);
    r.m_configFunc = s.ColumnInt(10);
    r.m_reserved = s.ColumnInt(11);
    r.m_status = s.ColumnInt(12);
    return r;
}

KeyLightRecord ReadKeyLight(SQLiteStatement& s) {
    KeyLightRecord r;
    r.m_keyLightId = s.ColumnInt(0);
    r.m_profile = s.ColumnInt(1);
    r.m_lightId = s.ColumnInt(2);
    r.m_keyCode = s.ColumnInt(3);
    r.m_keyRgb = s.ColumnInt(4);
    return r;
}

MusicLayerRecord ReadMusicLayer(SQLiteStatement& s) {
    MusicLayerRecord r;
    r.m_layerId = s.ColumnInt(0);
    r.m_profile = s.ColumnInt(1);
    r.m_name = s.ColumnString(2);
    r.m_deviceIndex = s.ColumnInt(3);
    r.m_foreMode = s.ColumnInt(4);
    r.m_foreAmplitude = s.ColumnInt(5);
    r.m_backMode = s.ColumnInt(6);
    r.m_backBrightness = s.ColumnInt(7);
    return r;
}

void BindMacroEvent(SQLiteStatement& s, const MacroEventRecord& e) {
    s.BindInt(1, e.m_macroId);
    s.BindInt(2, e.m_type);
    s.BindInt(3, e.m_recordIndex);
    s.BindText(4, e.m_description);
    s.BindInt(5, e.m_value);
    s.BindInt(6, e.m_delayTime);
}

void BindKeyLight(SQLiteStatement& s, const KeyLightRecord& k) {
    s.BindInt(1, k.m_profile);
    s.BindInt(2, k.m_lightId);
    s.BindInt(3, k.m_keyCode);
    s.BindInt(4, k.m_keyRgb);
}

bool PointsAtExtra(int type) {
    return type >= static_cast<int>(KeyFunction::Program) &&
           type <= static_cast<int>(KeyFunction::ProfileSwitch);
}

// Removes extra record `extraId` when no key row points at it any more; true when nothing failed.
bool DropExtraIfUnused(SQLiteDB& db, int extraId) {
    if (extraId <= 0) return true;
    SQLiteStatement s;
    if (db.Prepare(s, ProfileSql::kDeleteUnusedKeyExtra, -1) != kSqliteOk) return false;
    s.BindInt(1, extraId);
    s.BindInt(2, extraId);
    return Changed(s.Step());
}

} // namespace

ProfileDatabase::ProfileDatabase() = default;

ProfileDatabase::~ProfileDatabase() {
    if (m_open) Close();
    ReleaseFileLock();
    m_path.clear();
    m_key.clear();
}

ProfileDatabase& GetProfileDatabase() {
    static ProfileDatabase database;
    return database;
}

std::string ProfileDatabase::DatabasePath(const std::string& dataFolder, const std::string& keyboardName) {
    std::string path = dataFolder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + "db/" + keyboardName + "_data_v14.db";
}

bool ProfileDatabase::Prepare(SQLiteStatement& statement, const char* sql) {
    const int rc = m_db.Prepare(statement, sql, -1);
    if (rc != kSqliteOk) m_lastError = rc;
    return rc == kSqliteOk;
}

int ProfileDatabase::Step(SQLiteStatement& statement) {
    const int rc = statement.Step();
    if (!Changed(rc)) m_lastError = rc;
    return rc;
}

bool ProfileDatabase::RunWithInts(SQLiteStatement& statement, const char* sql,
                                  std::initializer_list<int> values) {
    if (!Prepare(statement, sql)) return false;
    int index = 1;
    for (int value : values)
        statement.BindInt(index++, value);
    return Changed(Step(statement));
}

bool ProfileDatabase::MoveSelection(const char* clearSql, std::initializer_list<int> clearValues,
                                    const char* setSql, std::initializer_list<int> setValues) {
    // Both updates in one transaction, so a crash or a failed step never leaves no row or two rows
    // marked as the selected one.
    SQLiteAutoTransaction transaction(this);
    SQLiteStatement s;
    const bool ok = RunWithInts(s, clearSql, clearValues) && RunWithInts(s, setSql, setValues);
    s.Finalize();
    if (!ok) {
        transaction.Rollback();
        return false;
    }
    return transaction.End();
}

int ProfileDatabase::InsertedId(int stepResult) {
    return Changed(stepResult) ? static_cast<int>(m_db.LastInsertRowId()) : 0;
}

// ---- Opening and closing -------------------------------------------------------------------

bool ProfileDatabase::Open(const std::string& dataFolder, const std::string& keyboardName) {
    // Opening normally happens while no other thread uses the database; the lock makes sure of it.
    Lock lock(m_mutex);
    std::string path = DatabasePath(dataFolder, keyboardName);
    if (m_db.IsOpen() && path == m_path) return m_open = true;
    // A connection left open on another model's file (after a failed schema) must not serve this model.
    if (m_db.IsOpen() && !m_db.Close()) {
        m_openResult = DatabaseOpenResult::Failed;
        return m_open = false;
    }
    ReleaseFileLock();
    m_path = path;
    m_lastError = kSqliteOk;
    // Held while the connection is open, so a reset in another process cannot unlink the file under it.
    m_lockFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd >= 0) (void)::flock(m_lockFd, LOCK_SH);
    bool ok = false;
    if (!FileExists(m_path)) {
        ok = CreateSchema();
        m_openResult = ok ? DatabaseOpenResult::Created : DatabaseOpenResult::Failed;
    } else {
        ok = OpenExisting();
    }
    if (!ok && !m_db.IsOpen()) ReleaseFileLock();
    return m_open = ok;
}

void ProfileDatabase::ReleaseFileLock() {
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_lockFd = -1;
}

std::string ProfileDatabase::Problem() const {
    if (!m_open) {
        switch (m_openResult.load()) {
        case DatabaseOpenResult::Unreadable:
            return "the file is damaged or is not a database";
        case DatabaseOpenResult::NotOpened:
            return "no keyboard model chosen yet";
        default:
            return m_db.LastOpenError() != 0 ? DatabaseErrorReason(m_db.LastOpenError())
                                             : "it could not be opened or created";
        }
    }
    return m_lastError != kSqliteOk ? DatabaseErrorReason(m_lastError) : std::string();
}

std::string DatabaseErrorReason(int code) {
    switch (code & 0xFF) {
    case kSqliteOk:
        return {};
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return "the database is locked by another program";
    case 8: // SQLITE_READONLY
        return "the database is read-only";
    case 10: // SQLITE_IOERR
        return "the database file could not be read or written";
    case kSqliteCorrupt:
    case kSqliteNotADatabase:
        return "the database file is damaged";
    case 13: // SQLITE_FULL
        return "the disk is full";
    case 14: // SQLITE_CANTOPEN
        return "the database file cannot be opened";
    case kSqliteMisuse:
        return "the database is not open";
    default:
        return "the database failed (SQLite code " + std::to_string(code) + ")";
    }
}

bool ProfileDatabase::OpenExisting() {
    if (!m_db.Open(m_path.c_str(), m_key, kOpenReadWriteFullMutex)) {
        int rc = m_db.LastOpenError();
        m_openResult = (rc == kSqliteNotADatabase || rc == kSqliteCorrupt) ? DatabaseOpenResult::Unreadable
                                                                           : DatabaseOpenResult::Failed;
        return false;
    }
    // A file whose creation was cut short gets its missing tables; complete files are not changed.
    {
        SQLiteAutoTransaction transaction(this);
        for (const char* sql : ProfileSql::kSchema)
            m_db.Execute(sql);
    }
    m_openResult = DatabaseOpenResult::Opened;
    return true;
}

bool ProfileDatabase::CreateSchema() {
    if (m_db.IsOpen()) return true;
    if (!m_db.Open(m_path.c_str(), m_key, kOpenCreateReadWriteFullMutex)) return false;
    bool ok = true;
    {
        // One transaction: a crash leaves either the whole schema or an empty file.
        SQLiteAutoTransaction transaction(this);
        for (const char* sql : ProfileSql::kSchema)
            ok = m_db.Execute(sql) == kSqliteOk && ok;
        if (ok)
            ok = transaction.End();
        else
            transaction.Rollback();
    }
    if (!ok) m_db.Close();
    return ok;
}

bool ProfileDatabase::Close() {
    Lock lock(m_mutex);
    // Closing after a failed open keeps what the open found: the reset's delete relies on it.
    if (!m_db.IsOpen()) {
        m_open = false;
        return true;
    }
    bool ok = m_db.Close();
    if (ok) {
        ReleaseFileLock();
        m_open = false;
        m_openResult = DatabaseOpenResult::NotOpened;
    }
    return ok;
}

bool ProfileDatabase::SwitchModel(const std::string& dataFolder, const std::string& keyboardName) {
    Lock lock(m_mutex);
    if (m_open) {
        Close();
        m_open = false;
    }
    return Open(dataFolder, keyboardName);
}

bool ProfileDatabase::DeleteDatabaseFile(const std::string& dataFolder, const std::string& keyboardName) {
    Lock lock(m_mutex);
    // Unlinking a file that is still open would leave the program writing into a file nobody can reach.
    if (m_db.IsOpen()) return false;
    m_deleteRefusedInUse = false;
    m_keptUnreadable.clear();
    std::string path = DatabasePath(dataFolder, keyboardName);
    if (!FileExists(path)) return false;
    // Another process (the window, or the command line) with the file open keeps it: refuse.
    const int lockFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd);
        m_deleteRefusedInUse = true;
        return false;
    }
    bool ok = false;
    bool unreadable =
        !HasSqliteHeader(path) || (path == m_path && m_openResult == DatabaseOpenResult::Unreadable);
    if (unreadable) {
        // Someone's data may still be recoverable from it: keep it, and every earlier copy, beside
        // the new file under a name of its own.
        char stamp[32] = {};
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        std::string aside = path + ".unreadable-" + stamp;
        for (int n = 2; FileExists(aside) || FileExists(aside + "-wal"); ++n)
            aside = path + ".unreadable-" + stamp + "-" + std::to_string(n);
        std::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
        ::unlink((path + "-shm").c_str());
        ok = std::rename(path.c_str(), aside.c_str()) == 0;
        if (ok) m_keptUnreadable = aside;
    } else {
        // A stale WAL beside a new file would be replayed into it.
        ::unlink((path + "-wal").c_str());
        ::unlink((path + "-shm").c_str());
        ok = ::unlink(path.c_str()) == 0;
    }
    if (lockFd >= 0) ::close(lockFd);
    return ok;
}

// ---- Profiles ------------------------------------------------------------------------------

int ProfileDatabase::InsertProfile(const ProfileRecord& record) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kInsertProfile)) return 0;
    s.BindText(1, record.m_name);
    s.BindInt(2, 0);
    s.BindText(3, record.m_app);
    s.BindInt(4, 0);
    return InsertedId(Step(s));
}

bool ProfileDatabase::DeleteProfile(int profileId) {
    // The profile's key rows and the extra records only they used go with it, all or nothing.
    SQLiteAutoTransaction transaction(this);
    SQLiteStatement s;
    bool ok = RunWithInts(s, ProfileSql::kDeleteProfile, {profileId});
    s.Finalize();
    ok = ok && DeleteKeyAssignments(profileId);
    if (!ok) {
        transaction.Rollback();
        return false;
    }
    return transaction.End();
}

bool ProfileDatabase::RenameProfile(int profileId, const std::string& name) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kRenameProfile)) return false;
    s.BindText(1, name);
    s.BindInt(2, profileId);
    return Changed(Step(s));
}

bool ProfileDatabase::SetProfileApp(int profileId, const std::string& app) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSetProfileApp)) return false;
    s.BindText(1, app);
    s.BindInt(2, profileId);
    return Changed(Step(s));
}

bool ProfileDatabase::GetProfileName(int profileId, std::string& name) {
    Lock lock(m_mutex);
    name.clear();
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectProfileName)) return false;
    s.BindInt(1, profileId);
    if (Step(s) != kSqliteRow) return false;
    name = s.ColumnString(0);
    return true;
}

int ProfileDatabase::LoadProfiles(std::vector<ProfileRecord>& list) {
    Lock lock(m_mutex);
    list.clear();
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectProfiles)) return 0;
    while (Step(s) == kSqliteRow)
        list.push_back(ReadProfile(s));
    return static_cast<int>(list.size());
}

bool ProfileDatabase::SelectProfile(int profileId) {
    return MoveSelection(ProfileSql::kClearProfileStatus, {0}, ProfileSql::kSetProfileStatus, {1, profileId});
}

int ProfileDatabase::GetSelectedProfile() {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectCurrentProfile)) return 0;
    s.BindInt(1, 1);
    return Step(s) == kSqliteRow ? s.ColumnInt(0) : 0;
}

bool ProfileDatabase::InsertDefaultConfig() {
    static const char* const kRows[][2] = {
        {"version", "1.0.1"},    {"keyboard_layout", "1"}, {"fn_layer", "0"},        {"lightmode", "1"},
        {"sleep_light", "1"},    {"userlight", "0"},       {"customlight_run", "0"}, {"gamemode", "0"},
        {"disable_alttab", "0"}, {"disable_altf4", "0"},   {"disable_win", "0"},
    };
    Lock lock(m_mutex);
    SQLiteStatement s;
    for (const auto& row : kRows) {
        if (!Prepare(s, ProfileSql::kInsertConfig)) return false;
        s.BindInt(1, 1);
        s.BindText(2, row[0], static_cast<int>(std::strlen(row[0])));
        s.BindText(3, row[1], static_cast<int>(std::strlen(row[1])));
        if (!Changed(Step(s))) return false;
    }
    return true;
}

bool ProfileDatabase::CreateFirstProfiles(const std::string& baseName) {
    SQLiteAutoTransaction transaction(this);
    std::vector<ProfileRecord> existing;
    if (!m_db.IsOpen() || LoadProfiles(existing) != 0) return false;
    int firstId = 0;
    for (int n = 1; n <= 3; ++n) {
        ProfileRecord record;
        record.m_name = baseName + " " + std::to_string(n);
        int id = InsertProfile(record);
        if (id <= 0) {
            transaction.Rollback();
            return false;
        }
        if (n == 1) {
            firstId = id;
            if (!InsertDefaultConfig()) {
                transaction.Rollback();
                return false;
            }
        }
    }
    if (!SelectProfile(firstId)) {
        transaction.Rollback();
        return false;
    }
    return transaction.End();
}

// ---- Key assignments and extra data --------------------------------------------------------

int ProfileDatabase::SaveKeyAssignment(const KeyAssignmentRecord& r) {
    if (r.m_keyCode == 0) return 0;
    // Delete and insert commit together: a failed insert must not cost the key its old function.
    SQLiteAutoTransaction transaction(this);
    SQLiteStatement s;
    // The extra record the key used before goes when no other key points at it.
    int oldExtra = 0;
    if (Prepare(s, ProfileSql::kSelectKeyFunction)) {
        s.BindInt(1, r.m_profile);
        s.BindInt(2, r.m_fnLayer);
        s.BindInt(3, r.m_keyCode);
        if (Step(s) == kSqliteRow && PointsAtExtra(s.ColumnInt(0))) oldExtra = s.ColumnInt(1);
    }
    if (!RunWithInts(s, ProfileSql::kDeleteKeyAssignment, {r.m_profile, r.m_fnLayer, r.m_keyCode})) {
        s.Finalize();
        transaction.Rollback();
        return 0;
    }
    s.Finalize();
    if (r.m_macroValue == 0 && r.m_macroValue2 == 0) {
        if (!DropExtraIfUnused(m_db, oldExtra)) {
            transaction.Rollback();
            return 0;
        }
        transaction.End();
        return 0;
    }
    const int id = InsertKeyAssignment(r);
    if (id == 0 || !DropExtraIfUnused(m_db, oldExtra)) {
        transaction.Rollback();
        return 0;
    }
    return transaction.End() ? id : 0;
}

int ProfileDatabase::InsertKeyAssignment(const KeyAssignmentRecord& r) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kInsertKeyAssignment)) return 0;
    s.BindInt(1, r.m_profile);
    s.BindInt(2, r.m_fnLayer);
    s.BindInt(3, r.m_keyCode);
    s.BindInt(4, r.m_layoutValue);
    s.BindText(5, r.m_layoutDesc);
    s.BindInt(6, static_cast<int>(r.m_macroType));
    s.BindInt(7, r.m_macroValue);
    s.BindInt(8, r.m_macroValue2);
    s.BindInt(9, r.m_macroValue3);
    s.BindText(10, r.m_macroDesc);
    return InsertedId(Step(s));
}

bool ProfileDatabase::LoadKeyAssignment(int profile, int fnLayer, int keyCode, KeyAssignmentRecord& record) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectKeyAssignment)) return false;
    s.BindInt(1, profile);
    s.BindInt(2, fnLayer);
    s.BindInt(3, keyCode);
    if (Step(s) != kSqliteRow) return false;
    record = ReadKeyAssignment(s);
    return true;
}

int ProfileDatabase::LoadKeyAssignments(int profile, int fnLayer, std::vector<KeyAssignmentRecord>& list) {
    Lock lock(m_mutex);
    list.clear();
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectKeyAssignments)) return 0;
    s.BindInt(1, profile);
    s.BindInt(2, fnLayer);
    while (Step(s) == kSqliteRow)
        list.push_back(ReadKeyAssignment(s));
    return static_cast<int>(list.size());
}

bool ProfileDatabase::DeleteKeyAssignments(int profile) {
    SQLiteAutoTransaction transaction(this);
    std::vector<int> extras;
    bool ok = false;
    {
        SQLiteStatement s;
        if (Prepare(s, ProfileSql::kSelectProfileExtraIds)) {
            s.BindInt(1, profile);
            int rc = 0;
            while ((rc = Step(s)) == kSqliteRow)
                extras.push_back(s.ColumnInt(0));
            ok = rc == kSqliteDone && RunWithInts(s, ProfileSql::kDeleteKeyAssignments, {profile});
        }
    }
    for (size_t i = 0; ok && i < extras.size(); ++i)
        ok = DropExtraIfUnused(m_db, extras[i]);
    if (!ok) {
        transaction.Rollback();
        return false;
    }
    return transaction.End();
}

int ProfileDatabase::InsertKeyExtra(const std::string& description, const std::string& parameter, int type) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kInsertKeyExtra)) return 0;
    s.BindText(1, description);
    s.BindText(2, parameter);
    s.BindInt(3, type);
    return InsertedId(Step(s));
}

bool ProfileDatabase::LoadKeyExtra(int macroValue, std::string& description, std::string& parameter,
                                   int& type) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    // True whatever it finds: a missing row leaves the outputs as they were.
    if (!Prepare(s, ProfileSql::kSelectKeyExtra)) return true;
    s.BindInt(1, macroValue);
    if (Step(s) == kSqliteRow) {
        description = s.ColumnString(0);
        parameter = s.ColumnString(1);
        type = s.ColumnInt(2);
    }
    return true;
}

// ---- Macros --------------------------------------------------------------------------------

int ProfileDatabase::CreateMacro(const std::string& name) {
    MacroRecord record;
    record.m_name = name;
    record.m_playTimes = 1;
    record.m_delayType = 1;
    return InsertMacro(record);
}

int ProfileDatabase::InsertMacro(const MacroRecord& r) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kInsertMacro)) return 0;
    s.BindInt(1, r.m_playTimes);
    s.BindInt(2, r.m_delayType);
    s.BindInt(3, r.m_delayTime);
    s.BindInt(4, r.m_linkCount);
    s.BindText(5, r.m_name);
    return InsertedId(Step(s));
}

bool ProfileDatabase::RenameMacro(int macroId, const std::string& name) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kRenameMacro)) return false;
    s.BindText(1, name);
    s.BindInt(2, macroId);
    return Changed(Step(s));
}

bool ProfileDatabase::UpdateMacroSettings(const MacroRecord& r) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kUpdateMacroSettings)) return false;
    s.BindInt(1, r.m_playTimes);
    s.BindInt(2, r.m_delayType);
    s.BindInt(3, r.m_delayTime);
    s.BindInt(4, r.m_macroId);
    return Changed(Step(s));
}

bool ProfileDatabase::DeleteMacro(int macroId) {
    // The macro, its events and the keys that play it go together or not at all.
    SQLiteAutoTransaction transaction(this);
    SQLiteStatement s;
    if (!RunWithInts(s, ProfileSql::kDeleteMacro, {macroId})) {
        s.Finalize();
        transaction.Rollback();
        return false;
    }
    // Events left behind belong to no macro and are never read again: the delete goes on without them.
    (void)RunWithInts(s, ProfileSql::kDeleteMacroEvents, {macroId});
    bool ok = RunWithInts(s, ProfileSql::kDeleteMacroKeys, {static_cast<int>(KeyFunction::Macro), macroId});
    s.Finalize();
    if (!ok) {
        transaction.Rollback();
        return false;
    }
    return transaction.End();
}

bool ProfileDatabase::GetMacroPlayTimes(int macroId, int& times) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectMacroPlayTimes)) return false;
    s.BindInt(1, macroId);
    if (Step(s) != kSqliteRow) return false;
    times = s.ColumnInt(0);
    return true;
}

bool ProfileDatabase::LoadMacro(int macroId, MacroRecord& record) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectMacro)) return false;
    s.BindInt(1, macroId);
    if (Step(s) != kSqliteRow) return false;
    record = ReadMacro(s);
    return true;
}

int ProfileDatabase::LoadMacros(std::vector<MacroRecord>& list) {
    Lock lock(m_mutex);
    list.clear();
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectMacros)) return 0;
    while (Step(s) == kSqliteRow)
        list.push_back(ReadMacro(s));
    return static_cast<int>(list.size());
}

int ProfileDatabase::InsertMacroEvent(const MacroEventRecord& record) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kInsertMacroEvent)) return 0;
    BindMacroEvent(s, record);
    return InsertedId(Step(s));
}

bool ProfileDatabase::InsertMacroEvents(int macroId, const std::vector<MacroEventRecord>& list) {
    // One prepare for the batch; each row re-binds the same statement, and every step is checked.
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kInsertMacroEvent)) return false;
    for (const MacroEventRecord& event : list) {
        s.Reset();
        BindMacroEvent(s, event);
        if (macroId > 0) s.BindInt(1, macroId);
        if (!Changed(Step(s))) return false;
    }
    return s.Finalize();
}

bool ProfileDatabase::SaveMacroEvents(const std::vector<MacroEventRecord>& list) {
    SQLiteAutoTransaction transaction(this);
    if (!transaction.IsActive()) return false;
    if (!InsertMacroEvents(0, list)) {
        transaction.Rollback();
        return false;
    }
    return transaction.End();
}

bool ProfileDatabase::ReplaceMacroEvents(int macroId, const std::vector<MacroEventRecord>& list) {
    // The old list goes only when the whole new one is written: a full disk keeps the old events.
    SQLiteAutoTransaction transaction(this);
    if (!transaction.IsActive() || macroId <= 0) return false;
    bool ok = false;
    {
        SQLiteStatement s;
        if (Prepare(s, ProfileSql::kDeleteMacroEvents)) {
            s.BindInt(1, macroId);
            ok = Changed(Step(s)) && s.Finalize();
        }
    }
    if (!ok || !InsertMacroEvents(macroId, list)) {
        transaction.Rollback();
        return false;
    }
    return transaction.End();
}

int ProfileDatabase::CopyMacro(int sourceId, const std::string& name) {
    // The copy and all its events appear together or not at all.
    SQLiteAutoTransaction transaction(this);
    if (!transaction.IsActive()) return 0;
    MacroRecord record;
    int id = 0;
    if (LoadMacro(sourceId, record)) {
        record.m_name = name;
        id = InsertMacro(record);
    }
    bool ok = id > 0;
    if (ok) {
        SQLiteStatement s;
        ok = Prepare(s, ProfileSql::kCopyMacroEvents);
        if (ok) {
            s.BindInt(1, id);
            s.BindInt(2, sourceId);
            ok = Changed(Step(s)) && s.Finalize();
        }
    }
    if (!ok) {
        transaction.Rollback();
        return 0;
    }
    return transaction.End() ? id : 0;
}

int ProfileDatabase::LoadMacroEvents(int macroId, std::vector<MacroEventRecord>& list) {
    Lock lock(m_mutex);
    list.clear();
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectMacroEvents)) return 0;
    s.BindInt(1, macroId);
    while (Step(s) == kSqliteRow)
        list.push_back(ReadMacroEvent(s));
    return static_cast<int>(list.size());
}

bool ProfileDatabase::DeleteMacroEvents(int macroId) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kDeleteMacroEvents)) return false;
    s.BindInt(1, macroId);
    return Changed(Step(s));
}

int ProfileDatabase::CountMacroActions(int macroId) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectMacroEvents)) return 0;
    s.BindInt(1, macroId);
    int count = 0;
    while (Step(s) == kSqliteRow) {
        if (s.ColumnInt(2) != 1) ++count;
    }
    return count;
}

// ---- Light modes ---------------------------------------------------------------------------

int ProfileDatabase::CountLightModes(int profile) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kCountLightModes)) return 0;
    s.BindInt(1, profile);
    return Step(s) == kSqliteRow ? s.ColumnInt(0) : 0;
}

int ProfileDatabase::InsertLightMode(const LightModeRecord& r) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kInsertLightMode)) return 0;
    s.BindInt(1, r.m_profile);
    s.BindText(2, r.m_name);
    s.BindInt(3, r.m_mode);
    s.BindInt(4, r.m_brightness);
    s.BindInt(5, r.m_speed);
    s.BindInt(6, r.m_direction);
    s.BindInt(7, r.m_colorful);
    s.BindInt(8, r.m_colorIndex);
    s.BindInt(9, r.m_colorValue);
    s.BindInt(10, r.m_configFunc);
    s.BindInt(11, r.m_reserved);
    s.BindInt(12, r.m_status);
    return InsertedId(Step(s));
}

bool ProfileDatabase::UpdateLightMode(int profile, int mode, const LightModeRecord& r) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kUpdateLightMode)) return false;
    s.BindInt(1, r.m_brightness);
    s.BindInt(2, r.m_speed);
    s.BindInt(3, r.m_direction);
    s.BindInt(4, r.m_colorful);
    s.BindInt(5, r.m_colorIndex);
    s.BindInt(6, r.m_colorValue);
    s.BindInt(7, r.m_configFunc);
    s.BindInt(8, r.m_reserved);
    s.BindInt(9, profile);
    s.BindInt(10, mode);
    return Changed(Step(s));
}

bool ProfileDatabase::SelectLightMode(int profile, int mode) {
    // The status marks the current effect of one profile; the others keep theirs.
    return MoveSelection(ProfileSql::kClearLightStatus, {0, profile}, ProfileSql::kSetLightStatus,
                         {1, profile, mode});
}

int ProfileDatabase::GetSelectedLightMode(int profile) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectCurrentLightMode)) return 0;
    s.BindInt(1, profile);
    s.BindInt(2, 1);
    return Step(s) == kSqliteRow ? s.ColumnInt(0) : 0;
}

bool ProfileDatabase::LoadLightMode(int profile, int mode, LightModeRecord& record) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectLightMode)) return false;
    s.BindInt(1, profile);
    s.BindInt(2, mode);
    if (Step(s) != kSqliteRow) return false;
    record = ReadLightMode(s);
    return true;
}

int ProfileDatabase::LoadLightModes(int profile, std::vector<LightModeRecord>& list) {
    Lock lock(m_mutex);
    list.clear();
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectLightModes)) return 0;
    s.BindInt(1, profile);
    while (Step(s) == kSqliteRow)
        list.push_back(ReadLightMode(s));
    return static_cast<int>(list.size());
}

// ---- Per-key colours -----------------------------------------------------------------------

int ProfileDatabase::SaveKeyLights(const std::vector<KeyLightRecord>& list) {
    // A colour set is written whole or not at all: a full disk must not leave half the keys coloured.
    SQLiteAutoTransaction transaction(this);
    if (!transaction.IsActive()) return 0;
    bool ok = false;
    {
        SQLiteStatement s;
        if (Prepare(s, ProfileSql::kInsertKeyLight)) {
            ok = true;
            for (size_t i = 0; ok && i < list.size(); ++i) {
                s.Reset();
                BindKeyLight(s, list[i]);
                ok = Changed(Step(s));
            }
            ok = s.Finalize() && ok;
        }
    }
    if (!ok) {
        transaction.Rollback();
        return 0;
    }
    return transaction.End() ? static_cast<int>(list.size()) : 0;
}

bool ProfileDatabase::DeleteKeyLights(int lightId) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kDeleteKeyLights)) return false;
    s.BindInt(1, lightId);
    return Changed(Step(s));
}

int ProfileDatabase::LoadKeyLights(int lightId, std::vector<KeyLightRecord>& list) {
    Lock lock(m_mutex);
    list.clear();
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectKeyLights)) return 0;
    s.BindInt(1, lightId);
    while (Step(s) == kSqliteRow)
        list.push_back(ReadKeyLight(s));
    return static_cast<int>(list.size());
}

// ---- Music-rhythm layers -------------------------------------------------------------------

int ProfileDatabase::CountMusicLayers(int profile) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kCountMusicLayers)) return 0;
    s.BindInt(1, profile);
    return Step(s) == kSqliteRow ? s.ColumnInt(0) : 0;
}

int ProfileDatabase::InsertMusicLayer(const std::string& name, int foreMode) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kInsertMusicLayer)) return 0;
    s.BindInt(1, 1);
    s.BindText(2, name);
    s.BindInt(3, 0);
    s.BindInt(4, foreMode);
    s.BindInt(5, 300);
    s.BindInt(6, 0);
    s.BindInt(7, 100);
    s.BindInt(8, 0);
    return InsertedId(Step(s));
}

bool ProfileDatabase::LoadMusicLayer(int layerId, MusicLayerRecord& record) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectMusicLayer)) return false;
    s.BindInt(1, layerId);
    if (Step(s) != kSqliteRow) return false;
    record = ReadMusicLayer(s);
    return true;
}

bool ProfileDatabase::UpdateMusicLayer(const MusicLayerRecord& r) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kUpdateMusicLayer)) return false;
    s.BindInt(1, r.m_deviceIndex);
    s.BindInt(2, r.m_foreMode);
    s.BindInt(3, r.m_foreAmplitude);
    s.BindInt(4, r.m_backMode);
    s.BindInt(5, r.m_backBrightness);
    s.BindInt(6, 1); // the single layer, whatever id the record carries
    return Changed(Step(s));
}

bool ProfileDatabase::SelectMusicLayer(int profile, int layerId) {
    return MoveSelection(ProfileSql::kClearMusicLayerSel, {0, profile}, ProfileSql::kSetMusicLayerSel,
                         {1, profile, layerId});
}

int ProfileDatabase::GetSelectedMusicLayer(int profile) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectCurrentMusicLayer)) return 0;
    s.BindInt(1, profile);
    s.BindInt(2, 1);
    return Step(s) == kSqliteRow ? s.ColumnInt(0) : 0;
}
