// The profile database's macros and their events.
#include "store/ProfileDatabase.h"

#include "store/ProfileSql.h"
#include "store/SQLiteAutoTransaction.h"
#include "store/SQLiteStatement.h"

namespace {

// Column order must match kSelectMacro and kSelectMacros: id, play times, delay type, delay time,
// link count, name.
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

// The macro id goes to parameter 1, so InsertMacroEvents can overwrite it with one more BindInt
// after binding the record.
void BindMacroEvent(SQLiteStatement& s, const MacroEventRecord& e) {
    s.BindInt(1, e.m_macroId);
    s.BindInt(2, e.m_type);
    s.BindInt(3, e.m_recordIndex);
    s.BindText(4, e.m_description);
    s.BindInt(5, e.m_value);
    s.BindInt(6, e.m_delayTime);
}

} // namespace

// The new macro plays once with delay type 1; its other settings keep MacroRecord's defaults.
// Returns the new id or 0.
int ProfileDatabase::CreateMacro(const std::string& name) {
    MacroRecord record;
    record.m_name = name;
    record.m_playTimes = 1;
    record.m_delayType = 1;
    return InsertMacro(record);
}

// r.m_macroId is not bound; the id comes from the database, which CopyMacro relies on to get a new
// id for a loaded record.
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

// True also when no macro has that id, since such an update steps to DONE.
bool ProfileDatabase::RenameMacro(int macroId, const std::string& name) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kRenameMacro)) return false;
    s.BindText(1, name);
    s.BindInt(2, macroId);
    return Changed(Step(s));
}

// The row is chosen by m_macroId; name and link count are not written.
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
    // Removes the key rows whose function is Macro and whose value is this id, so no key is left
    // playing a deleted macro; a failure here undoes the macro delete too.
    bool ok = RunWithInts(s, ProfileSql::kDeleteMacroKeys, {static_cast<int>(KeyFunction::Macro), macroId});
    s.Finalize();
    if (!ok) {
        transaction.Rollback();
        return false;
    }
    return transaction.End();
}

// False when the macro is missing; times keeps its value then.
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

// Opens no transaction and takes no lock: SaveMacroEvents and ReplaceMacroEvents supply the
// transaction. It returns at the first failing row and leaves the rollback to them; an empty list
// just returns Finalize's result.
bool ProfileDatabase::InsertMacroEvents(int macroId, const std::vector<MacroEventRecord>& list) {
    // One prepare for the batch; each row re-binds the same statement, and every step is checked.
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kInsertMacroEvent)) return false;
    for (const MacroEventRecord& event : list) {
        s.Reset();
        BindMacroEvent(s, event);
        // Bound after BindMacroEvent, so it replaces the record's own macro id; with 0 the
        // records' ids stay.
        if (macroId > 0) s.BindInt(1, macroId);
        if (!Changed(Step(s))) return false;
    }
    return s.Finalize();
}

// Passes 0, so each event goes to the macro its own m_macroId names.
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
    // A macro id of 0 or less is refused because InsertMacroEvents would then keep the records'
    // own ids instead of this macro's.
    if (!transaction.IsActive() || macroId <= 0) return false;
    bool ok = false;
    {
        SQLiteStatement s;
        if (Prepare(s, ProfileSql::kDeleteMacroEvents)) {
            s.BindInt(1, macroId);
            // Deleting from a macro with no events still steps to DONE, so the replace goes on.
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
    // A missing source leaves id at 0, which rolls back and returns 0. LoadMacro and InsertMacro
    // each take the recursive mutex inside this transaction.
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
            // One statement copies the events, with the new id as parameter 1 and the source as
            // parameter 2; a source with no events still steps to DONE. Example: copying macro 4
            // as id 9 duplicates 4's events under 9.
            ok = Changed(Step(s)) && s.Finalize();
        }
    }
    if (!ok) {
        transaction.Rollback();
        return 0;
    }
    return transaction.End() ? id : 0;
}

// The list is cleared first and filled in the order kSelectMacroEvents gives.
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

// Walks the same rows as LoadMacroEvents and counts those whose column 2, the event type in
// ReadMacroEvent, is not 1. Example: types 1, 2, 1, 3 give 2; a failed prepare gives 0.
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
