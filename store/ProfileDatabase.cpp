// The process-wide profile database: one SQLite file per keyboard model, its opening, closing and
// deletion, and the profile rows. The other tables' rows are in ProfileDatabaseKeys.cpp,
// ProfileDatabaseMacros.cpp and ProfileDatabaseLighting.cpp.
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

} // namespace

bool ProfileDatabase::Changed(int rc) {
    return rc == kSqliteOk || rc == kSqliteRow || rc == kSqliteDone;
}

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
