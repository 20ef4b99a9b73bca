// Profile exchange files: a profile's fn-layer-0 key assignments with the macros they play.
#include "store/ProfileExchange.h"

#include <map>

#include "markup/MarkupDocument.h"
#include "store/ProfileDatabase.h"
#include "store/ProgramList.h"
#include "store/SQLiteAutoTransaction.h"

namespace {

// Writes one item with the fields ReadProfileFile reads back; profile and row id are left out
// because an import makes a new profile with new ids.
void AddKeyItem(MarkupDocument& doc, const KeyAssignmentRecord& key) {
    doc.AddElement("item");
    doc.SetAttribute("fn_layer", std::to_string(key.m_fnLayer));
    doc.SetAttribute("key_code", std::to_string(key.m_keyCode));
    doc.SetAttribute("layout_value", std::to_string(key.m_layoutValue));
    SetTextAttribute(doc, "layout_desc", key.m_layoutDesc);
    doc.SetAttribute("macro_type", std::to_string(static_cast<int>(key.m_macroType)));
    doc.SetAttribute("macro_value", std::to_string(key.m_macroValue));
    doc.SetAttribute("macro_value2", std::to_string(key.m_macroValue2));
    doc.SetAttribute("macro_value3", std::to_string(key.m_macroValue3));
    SetTextAttribute(doc, "macro_desc", key.m_macroDesc);
}

// A macro that cannot be loaded still gets an element, with MacroRecord's default values and no
// events. Nesting is macroinfo, then macroitems, then the events, and the cursor is back at
// macroinfo's level at the end.
void AddMacroInfo(MarkupDocument& doc, ProfileDatabase& db, int macroId) {
    MacroRecord macro;
    std::vector<MacroEventRecord> events;
    if (db.LoadMacro(macroId, macro)) db.LoadMacroEvents(macroId, events);
    doc.AddElement("macroinfo");
    SetTextAttribute(doc, "name", macro.m_name);
    doc.SetAttribute("macro_id", std::to_string(macro.m_macroId));
    doc.SetAttribute("times", std::to_string(macro.m_playTimes));
    doc.SetAttribute("type", std::to_string(macro.m_delayType));
    doc.SetAttribute("delaytime", std::to_string(macro.m_delayTime));
    doc.IntoElement();
    doc.AddElement("macroitems");
    doc.IntoElement();
    AddEventItems(doc, events);
    doc.OutOfElement();
    doc.OutOfElement();
}

// Enters the root "profile"; false when the document has none.
bool EnterProfile(MarkupDocument& doc) {
    // Resetting puts the search back at the document's start, so the second pass in
    // ReadProfileFile begins again whatever the first one passed.
    doc.ResetPosition();
    return doc.FindElement("profile") && doc.IntoElement();
}

// m_fileId is the macro's id in the exporting database; ImportMacros keys playable by it, and key
// items refer to it in their macro value.
struct FileMacro {
    int m_fileId = 0;
    MacroRecord m_macro;
    std::vector<MacroEventRecord> m_events;
};

// What an import reads from a file, before anything is written.
struct ProfileFile {
    std::string m_programs; // as stored, checked
    std::vector<FileMacro> m_macros;
    std::vector<KeyAssignmentRecord> m_keys;
};

// Reads the whole file once, counting exactly what will be imported; TooLarge past the limits.
ExchangeStatus ReadProfileFile(MarkupDocument& doc, ProfileFile& file) {
    int events = 0;
    EnterProfile(doc);
    while (doc.FindElement("macroinfo")) {
        // Checked before adding, so the file may hold exactly kMaxImportMacros macros.
        if (static_cast<int>(file.m_macros.size()) >= kMaxImportMacros) return ExchangeStatus::TooLarge;
        FileMacro macro;
        macro.m_fileId = AttributeInt(doc, "macro_id");
        macro.m_macro.m_name = doc.GetAttribute("name");
        ReadMacroSettings(doc, macro.m_macro);
        doc.IntoElement();
        if (doc.FindElement("macroitems") && doc.IntoElement()) {
            bool overLimit = false;
            // The budget is what is left of kMaxImportEvents across all macros: if the limit were
            // 1000 and 990 events had been read, this macro may have 10.
            macro.m_events = ReadEventItems(doc, 0, kMaxImportEvents - events, overLimit);
            if (overLimit) return ExchangeStatus::TooLarge;
            events += static_cast<int>(macro.m_events.size());
            doc.OutOfElement();
        }
        // Leaves macroinfo even when it had no macroitems, so the next search runs among the
        // profile's children.
        doc.OutOfElement();
        file.m_macros.push_back(std::move(macro));
    }
    EnterProfile(doc);
    if (doc.FindElement("profileinfo")) {
        // Written only by exports of profiles that follow programs; older files have none.
        std::vector<std::string> programs;
        std::string why;
        // One bad program list rejects the whole import; a good one is stored in
        // FormatProgramList's form.
        if (!ParseProgramList(doc.GetAttribute("programs"), programs, why))
            return ExchangeStatus::InvalidPrograms;
        file.m_programs = FormatProgramList(programs);
    }
    // A file without keyitems is still Done, with only its macros to import.
    if (!doc.FindElement("keyitems") || !doc.IntoElement()) return ExchangeStatus::Done;
    while (doc.FindElement("item")) {
        // Counts raw items, before LastItemPerKey folds repeated keys.
        if (static_cast<int>(file.m_keys.size()) >= kMaxImportKeyItems) return ExchangeStatus::TooLarge;
        KeyAssignmentRecord key;
        key.m_fnLayer = AttributeInt(doc, "fn_layer");
        key.m_keyCode = AttributeInt(doc, "key_code");
        key.m_layoutValue = AttributeInt(doc, "layout_value");
        key.m_layoutDesc = doc.GetAttribute("layout_desc");
        // Any integer is taken here; KnownFunction and RebuildKey decide later whether the key
        // keeps it.
        key.m_macroType = static_cast<KeyFunction>(AttributeInt(doc, "macro_type"));
        key.m_macroValue = AttributeInt(doc, "macro_value");
        key.m_macroValue2 = AttributeInt(doc, "macro_value2");
        key.m_macroValue3 = AttributeInt(doc, "macro_value3");
        key.m_macroDesc = doc.GetAttribute("macro_desc");
        file.m_keys.push_back(std::move(key));
    }
    return ExchangeStatus::Done;
}

// The rows the keys leave: a later item for the same key replaces an earlier one, items that mean the
// default function leave none. In file order of each key's last item.
std::vector<KeyAssignmentRecord> LastItemPerKey(const std::vector<KeyAssignmentRecord>& keys) {
    // Example: items (0,30,Macro 5), (0,31,Text), (0,30, both values 0): the last item for (0,30)
    // is the third, which means the default, so only (0,31) is left. Key code 0 is dropped, as
    // SaveKeyAssignment also does.
    std::map<std::pair<int, int>, size_t> last;
    for (size_t i = 0; i < keys.size(); ++i)
        last[{keys[i].m_fnLayer, keys[i].m_keyCode}] = i;
    std::vector<KeyAssignmentRecord> rows;
    for (size_t i = 0; i < keys.size(); ++i) {
        const KeyAssignmentRecord& key = keys[i];
        if (key.m_keyCode == 0 || last[{key.m_fnLayer, key.m_keyCode}] != i) continue;
        if (key.m_macroValue == 0 && key.m_macroValue2 == 0) continue;
        rows.push_back(key);
    }
    return rows;
}

// Counts per fn layer on the folded rows, so a repeated key counts once; keys that RebuildKey
// later leaves unassigned are counted too.
bool WithinCountedLimit(const std::vector<KeyAssignmentRecord>& rows) {
    std::map<int, int> perLayer;
    for (const KeyAssignmentRecord& row : rows)
        if (IsCountedFunction(row.m_macroType) && ++perLayer[row.m_fnLayer] > kMaxCountedAssignments)
            return false;
    return true;
}

bool KnownFunction(KeyFunction type) {
    const int value = static_cast<int>(type);
    return value >= 0 && value <= static_cast<int>(KeyFunction::ExtendedKey) && value != 4;
}

// First pass: creates the file's macros that the database lacks; `playable` gets every file id a key
// may keep, mapped to the id it plays here.
bool ImportMacros(ProfileDatabase& db, const std::vector<FileMacro>& macros, std::map<int, int>& playable,
                  ProfileImportResult& result) {
    // A file macro is reused only when this database has the same id under the same name;
    // otherwise a new macro is made, even if one of that name exists under another id. Example:
    // file macro 3 "Copy" with a local 3 "Paste" gets a new id, say 12, and playable maps 3 to 12.
    // A failure returns at once, leaving the rollback to ImportProfile.
    std::vector<MacroRecord> existing;
    db.LoadMacros(existing);
    std::map<int, std::string> existingNames;
    for (const MacroRecord& have : existing)
        existingNames[have.m_macroId] = have.m_name;
    for (const FileMacro& file : macros) {
        auto same = existingNames.find(file.m_fileId);
        if (same != existingNames.end() && same->second == file.m_macro.m_name) {
            playable.emplace(file.m_fileId, file.m_fileId);
            continue;
        }
        MacroRecord macro = file.m_macro;
        macro.m_macroId = db.InsertMacro(macro);
        if (macro.m_macroId <= 0) return false;
        playable[file.m_fileId] = macro.m_macroId;
        result.m_createdMacros.push_back(macro);
        for (MacroEventRecord event : file.m_events) {
            event.m_macroId = macro.m_macroId;
            if (db.InsertMacroEvent(event) <= 0) return false;
        }
    }
    return true;
}

// The id of the only profile stored under `name`, or 0.
int ProfileNamed(ProfileDatabase& db, const std::string& name) {
    std::vector<ProfileRecord> profiles;
    db.LoadProfiles(profiles);
    int found = 0;
    for (const ProfileRecord& profile : profiles) {
        if (profile.m_name != name) continue;
        if (found != 0) return 0;
        found = profile.m_profileId;
    }
    return found;
}

// The file's key values that point into the exporting database are made to point into this one.
// False (the key stays unassigned) when that cannot be done faithfully; `failed` on a database error.
bool RebuildKey(ProfileDatabase& db, KeyAssignmentRecord& key, const std::map<int, int>& playable,
                bool& failed) {
    // failed is set only where an extra record is inserted; every other false means the file value
    // cannot be carried over.
    switch (key.m_macroType) {
    case KeyFunction::Macro: {
        auto it = playable.find(key.m_macroValue);
        if (it == playable.end()) return false;
        key.m_macroValue = it->second;
        return true;
    }
    case KeyFunction::WebAddress:
    case KeyFunction::Text: {
        // The description is the whole address or text.
        if (key.m_macroDesc.empty()) return false;
        key.m_macroValue = db.InsertKeyExtra(key.m_macroDesc, "", static_cast<int>(key.m_macroType));
        failed = key.m_macroValue <= 0;
        return !failed;
    }
    case KeyFunction::ProfileSwitch: {
        const int target = ProfileNamed(db, key.m_macroDesc);
        if (target <= 0) return false;
        // The new extra keeps the target profile's id as text in its parameter and the name as its
        // description.
        key.m_macroValue = db.InsertKeyExtra(key.m_macroDesc, std::to_string(target),
                                             static_cast<int>(KeyFunction::ProfileSwitch));
        failed = key.m_macroValue <= 0;
        return !failed;
    }
    case KeyFunction::Program:
        // The file names the program but not where it lies; another computer's path is not guessed.
        return false;
    default:
        // Other functions keep their values as read, provided KnownFunction accepts the type.
        return KnownFunction(key.m_macroType);
    }
}

// Second pass: the new profile's key assignments.
bool ImportKeys(ProfileDatabase& db, const std::vector<KeyAssignmentRecord>& rows,
                const std::map<int, int>& playable, int profileId, ProfileImportResult& result) {
    // Each row is copied, so rows is not changed. A key left unassigned is counted and skipped; a
    // database failure ends the import.
    for (KeyAssignmentRecord key : rows) {
        key.m_profile = profileId;
        bool failed = false;
        if (!RebuildKey(db, key, playable, failed)) {
            if (failed) return false;
            ++result.m_keysLeftUnassigned;
            continue;
        }
        if (db.InsertKeyAssignment(key) <= 0) return false;
    }
    return true;
}

// The stored program list of `profileId`, checked: a damaged one is not passed on.
std::string ProgramsOf(ProfileDatabase& db, int profileId) {
    // An empty result, for a missing profile or a list that does not parse, makes the export leave
    // out the programs attribute.
    std::vector<ProfileRecord> profiles;
    db.LoadProfiles(profiles);
    for (const ProfileRecord& profile : profiles) {
        std::vector<std::string> programs;
        std::string why;
        if (profile.m_profileId == profileId && ParseProgramList(profile.m_app, programs, why))
            return FormatProgramList(programs);
    }
    return {};
}

} // namespace

ExchangeStatus ExportProfile(ProfileDatabase& db, int profileId, const std::string& shownName,
                             const std::string& path) {
    if (profileId <= 0) return ExchangeStatus::NothingSelected;
    MarkupDocument doc;
    StartExchangeDocument(doc);
    doc.AddElement("profile");
    doc.IntoElement();
    doc.AddElement("profileinfo");
    SetTextAttribute(doc, "name", shownName);
    if (const std::string programs = ProgramsOf(db, profileId); !programs.empty())
        SetTextAttribute(doc, "programs", programs);
    doc.AddElement("keyitems");
    doc.IntoElement();
    std::vector<KeyAssignmentRecord> keys;
    db.LoadKeyAssignments(profileId, 0, keys);
    std::vector<int> macroIds;
    // Each Macro key's value is collected so the played macros are written after the key items, as
    // macroinfo siblings of keyitems.
    for (const KeyAssignmentRecord& key : keys) {
        AddKeyItem(doc, key);
        if (key.m_macroType == KeyFunction::Macro) macroIds.push_back(key.m_macroValue);
    }
    doc.OutOfElement();
    for (int macroId : macroIds)
        AddMacroInfo(doc, db, macroId);
    return SaveExchangeDocument(doc, path);
}

ProfileImportResult ImportProfile(ProfileDatabase& db, const std::string& path) {
    ProfileImportResult result;
    MarkupDocument doc;
    result.m_status = OpenImportFile(doc, path, "profile");
    if (result.m_status != ExchangeStatus::Done) return result;
    // Reading and the limit checks all happen before the transaction, so a rejected file writes
    // nothing.
    ProfileFile file;
    result.m_status = ReadProfileFile(doc, file);
    if (result.m_status != ExchangeStatus::Done) return result;
    const std::vector<KeyAssignmentRecord> rows = LastItemPerKey(file.m_keys);
    if (!WithinCountedLimit(rows)) {
        result.m_status = ExchangeStatus::TooManyAssignments;
        return result;
    }
    SQLiteAutoTransaction transaction(&db);
    std::map<int, int> playable;
    ProfileRecord profile;
    // The new profile is named after the file, not after the exported profileinfo name.
    profile.m_name = NameFromFileName(path);
    profile.m_app = file.m_programs;
    bool ok = ImportMacros(db, file.m_macros, playable, result);
    if (ok) profile.m_profileId = db.InsertProfile(profile);
    // The imported profile is also made current, inside the same transaction.
    ok = ok && profile.m_profileId > 0 && ImportKeys(db, rows, playable, profile.m_profileId, result) &&
         db.SelectProfile(profile.m_profileId);
    // A failure returns a fresh result, so created macros and unassigned counts from the
    // rolled-back attempt are not reported.
    if (!ok || !transaction.End()) {
        transaction.Rollback();
        ProfileImportResult failed;
        failed.m_status = ExchangeStatus::DatabaseFailed;
        return failed;
    }
    result.m_profileId = profile.m_profileId;
    result.m_profileName = profile.m_name;
    return result;
}
