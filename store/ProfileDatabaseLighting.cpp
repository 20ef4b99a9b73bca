// The profile database's lighting: the effects of each profile, the per-key colours and the music layer.
#include "store/ProfileDatabase.h"

#include "store/ProfileSql.h"
#include "store/SQLiteAutoTransaction.h"
#include "store/SQLiteStatement.h"

namespace {

// Column order must match kSelectLightMode and kSelectLightModes: light id, profile, name, mode,
// eight settings, status.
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

// Reads a row of five columns, row id first and the colour as one integer last.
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

// Binds parameters 1 to 4; the row id is left to the database. SaveKeyLights calls it after each
// Reset to reuse one prepared insert.
void BindKeyLight(SQLiteStatement& s, const KeyLightRecord& k) {
    s.BindInt(1, k.m_profile);
    s.BindInt(2, k.m_lightId);
    s.BindInt(3, k.m_keyCode);
    s.BindInt(4, k.m_keyRgb);
}

} // namespace

// ---- Light modes ---------------------------------------------------------------------------

int ProfileDatabase::CountLightModes(int profile) {
    // Returns 0 both when the profile has no effects and when the query fails.
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kCountLightModes)) return 0;
    s.BindInt(1, profile);
    return Step(s) == kSqliteRow ? s.ColumnInt(0) : 0;
}

// Every field but m_lightId is written, status included; the returned id is the database's, 0 on
// failure.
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

// The row is found by profile and mode (parameters 9 and 10), not by r.m_lightId; name, profile,
// mode and status of r are not written, so the selection moves only through SelectLightMode. An
// update matching no row still steps to DONE and returns true.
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

// Example: SelectLightMode(2, 5) clears with {0, 2} and then sets with {1, 2, 5}; MoveSelection
// does both in one transaction.
bool ProfileDatabase::SelectLightMode(int profile, int mode) {
    // The status marks the current effect of one profile; the others keep theirs.
    return MoveSelection(ProfileSql::kClearLightStatus, {0, profile}, ProfileSql::kSetLightStatus,
                         {1, profile, mode});
}

// Looks for status 1, the value SelectLightMode sets, and returns the mode column of that row; 0
// when no effect of the profile is marked or the query fails.
int ProfileDatabase::GetSelectedLightMode(int profile) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectCurrentLightMode)) return 0;
    s.BindInt(1, profile);
    s.BindInt(2, 1);
    return Step(s) == kSqliteRow ? s.ColumnInt(0) : 0;
}

// False when no effect of the profile has that mode; record is left as it was.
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

// The list is cleared first; a step error ends the loop and returns only the rows read before it.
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
    // When the transaction could not begin, nothing is written.
    if (!transaction.IsActive()) return 0;
    bool ok = false;
    {
        SQLiteStatement s;
        // One prepared insert serves every row: Reset comes before each rebinding, and the loop
        // stops at the first failing step.
        if (Prepare(s, ProfileSql::kInsertKeyLight)) {
            ok = true;
            for (size_t i = 0; ok && i < list.size(); ++i) {
                s.Reset();
                BindKeyLight(s, list[i]);
                ok = Changed(Step(s));
            }
            // Finalize's result also counts, so an error reported only there fails the whole set.
            // Example: three rows with the second failing give ok false, a rollback and 0, with
            // none of the three stored. An empty list returns 0 even on success.
            ok = s.Finalize() && ok;
        }
    }
    if (!ok) {
        transaction.Rollback();
        return 0;
    }
    return transaction.End() ? static_cast<int>(list.size()) : 0;
}

// Removes every colour row of one light id; true also when there was none.
bool ProfileDatabase::DeleteKeyLights(int lightId) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kDeleteKeyLights)) return false;
    s.BindInt(1, lightId);
    return Changed(Step(s));
}

// Selects by light id alone, so the shared set kCustomLightId reads the same whatever profile is
// current.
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

// Only the name and the foreground mode come from the caller; every other bound value is a
// constant, so each new layer starts from the same settings. Returns the new id or 0.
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

// The name and profile of the layer are not written.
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

// Same pattern as SelectLightMode: clear with {0, profile}, then set with {1, profile, layerId},
// together in one transaction.
bool ProfileDatabase::SelectMusicLayer(int profile, int layerId) {
    return MoveSelection(ProfileSql::kClearMusicLayerSel, {0, profile}, ProfileSql::kSetMusicLayerSel,
                         {1, profile, layerId});
}

// Looks for the mark 1 that SelectMusicLayer sets; 0 when none is marked or the query fails.
int ProfileDatabase::GetSelectedMusicLayer(int profile) {
    Lock lock(m_mutex);
    SQLiteStatement s;
    if (!Prepare(s, ProfileSql::kSelectCurrentMusicLayer)) return 0;
    s.BindInt(1, profile);
    s.BindInt(2, 1);
    return Step(s) == kSqliteRow ? s.ColumnInt(0) : 0;
}
