// The process-wide profile database: one SQLite file per keyboard model and every operation on its rows.
#pragma once

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "store/ProfileRecords.h"
#include "store/SQLiteDB.h"

// What the last Open found, so the window can tell an unreadable file from a missing folder.
enum class DatabaseOpenResult {
    NotOpened,  // no Open yet, or closed since
    Opened,     // an existing file
    Created,    // a new file with the schema
    Unreadable, // the file exists but is not a database (or is damaged); it was left untouched
    Failed,     // the file could not be opened or created (folder missing, no permission, schema failed)
};

class ProfileDatabase {
public:
    // The custom per-key colour set shared by all profiles.
    static constexpr int kCustomLightId = 128;

    ProfileDatabase();
    ~ProfileDatabase();
    ProfileDatabase(const ProfileDatabase&) = delete;
    ProfileDatabase& operator=(const ProfileDatabase&) = delete;

    // "<dataFolder>db/<keyboardName>_data_v14.db"; a missing trailing "/" on the folder is added.
    static std::string DatabasePath(const std::string& dataFolder, const std::string& keyboardName);

    // Opens the model's file, creating it with the schema when it does not exist. Never overwrites
    // an existing file: one that is not a database makes Open fail (see GetOpenResult).
    [[nodiscard]] bool Open(const std::string& dataFolder, const std::string& keyboardName);
    // Runs the schema on a newly created file; succeeds only when every statement does.
    [[nodiscard]] bool CreateSchema();
    bool Close();
    // Removes the model's file with its WAL companions. Refused (false) while a connection is open.
    // A file that is not a readable database is renamed to "<file>.unreadable-<date>-<time>" (with
    // "-2", "-3", ... when that name is taken) instead of deleted. Refused while another process has
    // the file open (see DeleteRefusedInUse).
    [[nodiscard]] bool DeleteDatabaseFile(const std::string& dataFolder, const std::string& keyboardName);
    // The order a layout load uses: close when open, then open the model's file.
    [[nodiscard]] bool SwitchModel(const std::string& dataFolder, const std::string& keyboardName);

    [[nodiscard]] bool IsOpen() const { return m_open; }
    // True when the last DeleteDatabaseFile was refused because another process has the file open.
    bool DeleteRefusedInUse() const { return m_deleteRefusedInUse; }
    // Where the last DeleteDatabaseFile kept an unreadable file; empty when it kept none.
    const std::string& KeptUnreadableFile() const { return m_keptUnreadable; }
    DatabaseOpenResult GetOpenResult() const { return m_openResult; }
    const std::string& GetPath() const { return m_path; }
    // The SQLite code of the last failed statement since the file was opened (0 when none), so a
    // failure can say why: locked, read-only, disk full, damaged.
    int LastError() const { return m_lastError; }
    void ClearLastError() { m_lastError = 0; }
    void NoteFailure(int code) { m_lastError = code; }
    // Why the database cannot be used, in words: the open failed, or a statement failed since;
    // empty when all is well.
    std::string Problem() const;

    // Profiles
    int InsertProfile(const ProfileRecord& record);
    [[nodiscard]] bool DeleteProfile(int profileId);
    [[nodiscard]] bool RenameProfile(int profileId, const std::string& name);
    // Stores the programs the profile follows, as FormatProgramList writes them.
    [[nodiscard]] bool SetProfileApp(int profileId, const std::string& app);
    [[nodiscard]] bool GetProfileName(int profileId, std::string& name);
    int LoadProfiles(std::vector<ProfileRecord>& list);
    [[nodiscard]] bool SelectProfile(int profileId);
    int GetSelectedProfile();
    // On an empty profile table: "<baseName> 1" to "<baseName> 3", the configuration rows, the first
    // made current, all in one transaction. True when the profiles were created.
    [[nodiscard]] bool CreateFirstProfiles(const std::string& baseName);
    [[nodiscard]] bool InsertDefaultConfig();

    // Key assignments
    int SaveKeyAssignment(const KeyAssignmentRecord& record);
    // Inserts without first deleting the key's row: for a profile known to have no row for the key.
    int InsertKeyAssignment(const KeyAssignmentRecord& record);
    [[nodiscard]] bool LoadKeyAssignment(int profile, int fnLayer, int keyCode, KeyAssignmentRecord& record);
    int LoadKeyAssignments(int profile, int fnLayer, std::vector<KeyAssignmentRecord>& list);
    [[nodiscard]] bool DeleteKeyAssignments(int profile);

    // Key extra data
    int InsertKeyExtra(const std::string& description, const std::string& parameter, int type);
    [[nodiscard]] bool LoadKeyExtra(int macroValue, std::string& description, std::string& parameter,
                                    int& type);

    // Macros and their events
    int CreateMacro(const std::string& name);
    int InsertMacro(const MacroRecord& record);
    [[nodiscard]] bool RenameMacro(int macroId, const std::string& name);
    [[nodiscard]] bool UpdateMacroSettings(const MacroRecord& record);
    [[nodiscard]] bool DeleteMacro(int macroId);
    [[nodiscard]] bool GetMacroPlayTimes(int macroId, int& times);
    [[nodiscard]] bool LoadMacro(int macroId, MacroRecord& record);
    int LoadMacros(std::vector<MacroRecord>& list);
    int InsertMacroEvent(const MacroEventRecord& record);
    // Adds the events in one transaction; false (nothing added) when any row failed.
    [[nodiscard]] bool SaveMacroEvents(const std::vector<MacroEventRecord>& list);
    // Replaces the macro's whole event list in one transaction (the records' macro ids are ignored);
    // on any failure the old list stays and the result is false.
    [[nodiscard]] bool ReplaceMacroEvents(int macroId, const std::vector<MacroEventRecord>& list);
    // A new macro with the source's settings and events under `name`, all in one transaction; 0 on failure.
    int CopyMacro(int sourceId, const std::string& name);
    int LoadMacroEvents(int macroId, std::vector<MacroEventRecord>& list);
    [[nodiscard]] bool DeleteMacroEvents(int macroId);
    int CountMacroActions(int macroId);

    // Light modes
    int CountLightModes(int profile);
    int InsertLightMode(const LightModeRecord& record);
    [[nodiscard]] bool UpdateLightMode(int profile, int mode, const LightModeRecord& record);
    [[nodiscard]] bool SelectLightMode(int profile, int mode);
    int GetSelectedLightMode(int profile);
    [[nodiscard]] bool LoadLightMode(int profile, int mode, LightModeRecord& record);
    int LoadLightModes(int profile, std::vector<LightModeRecord>& list);

    // Per-key colours
    int SaveKeyLights(const std::vector<KeyLightRecord>& list);
    [[nodiscard]] bool DeleteKeyLights(int lightId);
    int LoadKeyLights(int lightId, std::vector<KeyLightRecord>& list);

    // Music-rhythm layers (the system has one layer, id 1, of profile 1)
    int CountMusicLayers(int profile);
    int InsertMusicLayer(const std::string& name, int foreMode);
    [[nodiscard]] bool LoadMusicLayer(int layerId, MusicLayerRecord& record);
    [[nodiscard]] bool UpdateMusicLayer(const MusicLayerRecord& record);
    [[nodiscard]] bool SelectMusicLayer(int profile, int layerId);
    int GetSelectedMusicLayer(int profile);

    // For SQLiteAutoTransaction and tests.
    SQLiteDB& Connection() { return m_db; }
    std::recursive_mutex& Mutex() { return m_mutex; }

private:
    using Lock = std::lock_guard<std::recursive_mutex>;
    // A modifying statement succeeded when its step returned OK, ROW or DONE.
    static bool Changed(int rc);
    [[nodiscard]] bool Prepare(SQLiteStatement& statement, const char* sql);
    // Steps and remembers a failure in m_lastError.
    [[nodiscard]] int Step(SQLiteStatement& statement);
    // Prepares `sql`, binds `values` to its parameters 1, 2, ... and runs it; true when the step succeeded.
    [[nodiscard]] bool RunWithInts(SQLiteStatement& statement, const char* sql,
                                   std::initializer_list<int> values);
    // Clears the selected mark of a table's rows, then sets it on one, in one transaction.
    [[nodiscard]] bool MoveSelection(const char* clearSql, std::initializer_list<int> clearValues,
                                     const char* setSql, std::initializer_list<int> setValues);
    [[nodiscard]] int InsertedId(int stepResult);
    // Inserts inside the caller's transaction; a positive `macroId` overrides the records' own.
    [[nodiscard]] bool InsertMacroEvents(int macroId, const std::vector<MacroEventRecord>& list);
    // Removes extra record `extraId` when no key row points at it any more; true when nothing failed.
    [[nodiscard]] bool DropExtraIfUnused(int extraId);
    [[nodiscard]] bool OpenExisting();
    void ReleaseFileLock();

    SQLiteDB m_db;
    std::recursive_mutex m_mutex;
    std::string m_path;
    std::string m_key;
    int m_lockFd = -1; // "<file>.lock", shared while open, exclusive for a delete
    bool m_deleteRefusedInUse = false;
    std::string m_keptUnreadable;
    std::atomic<bool> m_open = false; // read by the worker while the window switches models
    std::atomic<DatabaseOpenResult> m_openResult = DatabaseOpenResult::NotOpened;
    std::atomic<int> m_lastError = 0;
};

// A SQLite result code in words ("the disk is full"); empty for 0.
std::string DatabaseErrorReason(int code);

// The single process-wide database object, created on first use.
ProfileDatabase& GetProfileDatabase();
