// The profile database's key assignments and the extra records (programs, addresses, texts) they point at.
#include "store/ProfileDatabase.h"

#include "store/ProfileSql.h"
#include "store/SQLiteAutoTransaction.h"
#include "store/SQLiteStatement.h"

namespace {

// Column order must match kSelectKeyAssignment and kSelectKeyAssignments: row id, profile, fn
// layer, key code, layout value and text, function type, three values, function text. The type is
// cast from the stored integer with no range check.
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

// Takes every KeyFunction value from Program through ProfileSwitch, by number, as one whose key
// row refers to an extra record, so every enumerator between them is treated that way.
bool PointsAtExtra(int type) {
    return type >= static_cast<int>(KeyFunction::Program) &&
           type <= static_cast<int>(KeyFunction::ProfileSwitch);
}

} // namespace

// An id of 0 or less means the key had no extra record, which counts as success. It takes no lock
// of its own; both callers here run it inside their SQLiteAutoTransaction.
bool ProfileDatabase::DropExtraIfUnused(int extraId) {
    if (extraId <= 0) return true;
    SQLiteStatement s;
    if (m_db.Prepare(s, ProfileSql::kDeleteUnusedKeyExtra, -1) != kSqliteOk) return false;
    s.BindInt(1, extraId);
    s.BindInt(2, extraId);
    return Changed(s.Step());
}

// Returns the new row id, or 0 on failure, for key code 0, and also when the record clears the
// key, since then only the delete runs.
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
        // Column 0 is the old function type and column 1 its value, kept as an extra id only for
        // types PointsAtExtra accepts; a failed prepare just skips this cleanup.
        if (Step(s) == kSqliteRow && PointsAtExtra(s.ColumnInt(0))) oldExtra = s.ColumnInt(1);
    }
    if (!RunWithInts(s, ProfileSql::kDeleteKeyAssignment, {r.m_profile, r.m_fnLayer, r.m_keyCode})) {
        // The statement is finalized before the transaction closes, so nothing stays pending on
        // the connection.
        s.Finalize();
        transaction.Rollback();
        return 0;
    }
    s.Finalize();
    if (r.m_macroValue == 0 && r.m_macroValue2 == 0) {
        if (!DropExtraIfUnused(oldExtra)) {
            transaction.Rollback();
            return 0;
        }
        transaction.End();
        return 0;
    }
    // The extra is dropped only after the insert, so a new row that reuses the same extra id keeps
    // it alive. Example: an old Text key with extra 7 saved again pointing at 7 keeps 7; saved as
    // a macro, 7 goes unless another key uses it.
    const int id = InsertKeyAssignment(r);
    if (id == 0 || !DropExtraIfUnused(oldExtra)) {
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

// The profile's extra ids are collected before the delete, because afterwards no row of this
// profile names them; each is then dropped only if no other key still uses it.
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
            // The delete runs only when the read ran to Done, so a read error leaves everything in
            // place; a profile with no keys still succeeds.
            ok = rc == kSqliteDone && RunWithInts(s, ProfileSql::kDeleteKeyAssignments, {profile});
        }
    }
    for (size_t i = 0; ok && i < extras.size(); ++i)
        ok = DropExtraIfUnused(extras[i]);
    if (!ok) {
        transaction.Rollback();
        return false;
    }
    return transaction.End();
}

// Returns the new extra id, which key rows store in their macro value (see RebuildKey), or 0 on
// failure.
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
