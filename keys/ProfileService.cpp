// Profile list rules.
#include "keys/ProfileService.h"

#include "jobs/JobCodes.h"
#include "keys/ExchangeOutcome.h"
#include "keys/KeyAssignmentService.h"
#include "keys/MacroEditor.h"
#include "keys/NameRules.h"
#include "keys/NamedItems.h"
#include "keys/ProfilePrograms.h"
#include "platform/LanguageText.h"
#include "platform/TextIds.h"
#include "store/ProfileDatabase.h"
#include "store/ProfileExchange.h"
#include "store/ProgramList.h"
#include "store/SQLiteAutoTransaction.h"

#include <algorithm>

// Only references are kept; the database, key service, arm and job sink must outlive the service.
ProfileService::ProfileService(ProfileDatabase& database, KeyAssignmentService& keys, IPlaybackArm& arm,
                               IJobSink& jobs)
    : m_db(database), m_keys(keys), m_arm(arm), m_jobs(jobs) {}

// The shown name is derived from the stored one in the current language, so both fields come from
// one stored text.
ProfileListItem ProfileService::MakeItem(int id, const std::string& storedName) const {
    return {id, storedName, DisplayName(NamedList::Profiles, storedName)};
}

// 0 when nothing is selected, as while m_selected is -1.
int ProfileService::CurrentProfile() const {
    return SelectedItemId(m_items, m_selected);
}

int ProfileService::IndexOf(int profileId) const {
    return IndexOfItem(m_items, profileId);
}

void ProfileService::LoadProfileList() {
    m_items.clear();
    m_selected = -1;
    std::vector<ProfileRecord> profiles;
    // A first load that yields 0 is taken as an empty database: the first profiles are created
    // under the current language's profile text and the list is read again. If creation fails, the
    // list stays empty.
    if (m_db.LoadProfiles(profiles) == 0 && m_db.CreateFirstProfiles(LoadText(TXT_PROFILE)))
        m_db.LoadProfiles(profiles);
    for (const ProfileRecord& profile : profiles)
        m_items.push_back(MakeItem(profile.m_profileId, profile.m_name));
    // With no profiles, nothing is selected, m_selected stays -1 and no keys are shown.
    if (m_items.empty()) return;
    // A stored current id that no longer exists, or none at all, gives -1 here.
    int index = IndexOf(m_db.GetSelectedProfile());
    if (index < 0) {
        index = 0;
        // Shown as current either way; the mark is written again at the next selection.
        (void)m_db.SelectProfile(m_items[0].m_id);
    }
    m_selected = index;
    m_keys.ShowProfileKeys(m_items[index].m_id);
}

// There is no bounds check here; callers check `index`. The list and the keys follow the new
// profile even when the database refuses the mark, so the window stays consistent while the caller
// reports the failure.
bool ProfileService::MakeCurrent(int index) {
    m_selected = index;
    const bool stored = m_db.SelectProfile(m_items[index].m_id);
    m_keys.ShowProfileKeys(m_items[index].m_id);
    return stored;
}

ServiceOutcome ProfileService::AddProfile(const std::string& name) {
    // The limit is checked before any name work or write, so a full list changes nothing.
    if (static_cast<int>(m_items.size()) >= kMaxProfiles)
        return ServiceOutcome::Refused(TXT_PROFILE, TXT_PROFILE_LIMIT);
    std::string newName = name;
    if (newName.empty()) {
        std::vector<std::string> shown;
        for (const ProfileListItem& item : m_items)
            shown.push_back(item.m_shownName);
        // Default names are made against the shown names and the loaded base text, so the new name
        // continues the numbering the person sees in either language. A generated name skips the
        // blank and word checks; only a given name is checked.
        newName = MakeUniqueName(LoadText(TXT_PROFILE), shown);
    } else if (IsBlankName(newName) || ContainsForbiddenWord(newName)) {
        return ServiceOutcome::Refused(TXT_RENAME, TXT_NAME_INVALID);
    }
    ProfileRecord record;
    record.m_name = newName;
    const int id = m_db.InsertProfile(record);
    // A failed insert leaves the list unchanged; a positive id is the new row.
    if (id <= 0) return ServiceOutcome::Failed(m_db.Problem());
    m_items.push_back(MakeItem(id, newName));
    // The new profile is last in the list and becomes current; playback is armed even when storing
    // the selection failed, since the profile itself exists.
    const bool current = MakeCurrent(static_cast<int>(m_items.size()) - 1);
    m_arm.ArmSoftwarePlayback();
    return current ? ServiceOutcome::Done() : ServiceOutcome::Failed(m_db.Problem());
}

ServiceOutcome ProfileService::DeleteProfile(int index) {
    // A list holding one profile keeps it: the last remaining profile cannot be deleted.
    if (m_items.size() <= 1 || index < 0 || index >= static_cast<int>(m_items.size()))
        return ServiceOutcome::Ignored();
    // The database goes first, so when it refuses, the list is left as it was.
    if (!m_db.DeleteProfile(m_items[index].m_id)) return ServiceOutcome::Failed(m_db.Problem());
    m_items.erase(m_items.begin() + index);
    // The profile that moved into the deleted place, or the new last one; list and current agree.
    const bool current = MakeCurrent(std::min(index, static_cast<int>(m_items.size()) - 1));
    m_arm.ArmSoftwarePlayback();
    // The keyboard rewrite is queued and the wait dialog shown even when storing the new selection
    // failed.
    m_jobs.QueueJob(JOB_WRITE_PROFILE);
    m_jobs.ShowWaitDialog();
    return current ? ServiceOutcome::Done() : ServiceOutcome::Failed(m_db.Problem());
}

ServiceOutcome ProfileService::SelectProfile(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return ServiceOutcome::Ignored();
    const bool current = MakeCurrent(index);
    m_arm.ArmSoftwarePlayback();
    return current ? ServiceOutcome::Done() : ServiceOutcome::Failed(m_db.Problem());
}

ServiceOutcome ProfileService::SwitchToProfile(int profileId) {
    const int index = IndexOf(profileId);
    // An id not in the list, such as one deleted since the key was assigned, is ignored.
    return index < 0 ? ServiceOutcome::Ignored() : SelectProfile(index);
}

ServiceOutcome ProfileService::RenameProfile(int index, const std::string& text) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return ServiceOutcome::Ignored();
    ProfileListItem& item = m_items[index];
    // The shown name is reset from the stored one, so the list drops the text the person typed.
    if (IsBlankName(text) || ContainsForbiddenWord(text)) {
        item.m_shownName = DisplayName(NamedList::Profiles, item.m_storedName);
        return ServiceOutcome::Refused(TXT_RENAME, TXT_NAME_INVALID);
    }
    if (!m_db.RenameProfile(item.m_id, text)) {
        item.m_shownName = DisplayName(NamedList::Profiles, item.m_storedName);
        return ServiceOutcome::Failed(m_db.Problem());
    }
    // Both names are rebuilt from the new text, so a text starting with a default prefix is shown
    // translated like a default name.
    item = MakeItem(item.m_id, text);
    return ServiceOutcome::Done();
}

ServiceOutcome ProfileService::StorePrograms(int profileId, const std::vector<std::string>& programs,
                                             std::vector<ProgramClaim>& claims) {
    claims.clear();
    // The load, the existence check and the write share one transaction.
    SQLiteAutoTransaction transaction(&m_db);
    std::vector<ProfileRecord> profiles;
    m_db.LoadProfiles(profiles);
    const bool known = std::any_of(profiles.begin(), profiles.end(), [&](const ProfileRecord& profile) {
        return profile.m_profileId == profileId;
    });
    if (!known) return ServiceOutcome::Refused(TXT_PROGRAMS_TITLE, TXT_PROGRAMS_PROFILE_GONE);
    if (!m_db.SetProfileApp(profileId, FormatProgramList(programs))) {
        // The problem is taken before Rollback runs, so the outcome reports the write's problem
        // rather than any left by the rollback.
        const std::string problem = m_db.Problem();
        (void)transaction.Rollback();
        return ServiceOutcome::Failed(problem);
    }
    if (!transaction.End()) return ServiceOutcome::Failed(m_db.Problem());
    // Claims come from the lists read inside the transaction; on any failure `claims` stays empty,
    // because it was cleared at the start.
    claims = OtherClaims(profiles, profileId, programs);
    return ServiceOutcome::Done();
}

ServiceOutcome ProfileService::SetProfilePrograms(int profileId, const std::vector<std::string>& programs) {
    std::string why;
    for (const std::string& program : programs)
        if (!CheckProgramEntry(program, why)) return ServiceOutcome::Refused("\"" + program + "\": " + why);
    std::vector<std::string> unique;
    // The list passes through the stored format and back, so what is stored is what a later read
    // gives; a list the format refuses is refused here.
    if (!ParseProgramList(FormatProgramList(programs), unique, why)) return ServiceOutcome::Refused(why);
    std::vector<ProgramClaim> claims;
    const ServiceOutcome stored = StorePrograms(profileId, unique, claims);
    // StorePrograms refuses only an unknown profile; its window text is replaced by a message
    // naming the id.
    if (stored.m_kind == OutcomeKind::Refused)
        return ServiceOutcome::Refused("no profile has id " + std::to_string(profileId));
    if (!stored.Ok()) return stored;
    std::string note;
    for (const ProgramClaim& claim : claims) {
        if (!note.empty()) note += "\n";
        const std::string other =
            "profile " + std::to_string(claim.m_otherProfile) + " (" + claim.m_otherName + ")";
        note += "\"" + claim.m_program + "\" is also named by " + other + "; " +
                (claim.m_otherProfile < profileId ? other + " comes first and wins"
                                                  : "this profile comes first and wins");
    }
    return note.empty() ? ServiceOutcome::Done() : ServiceOutcome::Noted(note);
}

ProfileService::ProgramFieldCheck ProfileService::CheckProgramField(int profileId,
                                                                    std::string_view text) const {
    ProgramFieldCheck check;
    check.m_typed = ReadTypedPrograms(text);
    // Claims are read only for a field without a fault, outside any transaction, so they can
    // differ from those StoreProgramField reads at the write.
    if (check.m_typed.m_fault != TypedProgramsFault::None) return check;
    std::vector<ProfileRecord> profiles;
    m_db.LoadProfiles(profiles);
    check.m_claims = OtherClaims(profiles, profileId, check.m_typed.m_programs);
    return check;
}

ServiceOutcome ProfileService::StoreProgramField(int profileId, std::string_view text,
                                                 ProgramFieldCheck& check) {
    // Reset first, so claims or a fault from an earlier call never survive into this one.
    check = {};
    check.m_typed = ReadTypedPrograms(text);
    switch (check.m_typed.m_fault) {
    case TypedProgramsFault::None:
        return StorePrograms(profileId, check.m_typed.m_programs, check.m_claims);
    case TypedProgramsFault::ControlCharacter:
        return ServiceOutcome::Refused(TXT_PROGRAMS_TITLE, TXT_PROGRAMS_CONTROL_CHARACTER);
    case TypedProgramsFault::TooLong:
        return ServiceOutcome::Refused(TXT_PROGRAMS_TITLE, TXT_PROGRAMS_TOO_LONG);
    case TypedProgramsFault::TooMany:
        return ServiceOutcome::Refused(TXT_PROGRAMS_TITLE, TXT_PROGRAMS_TOO_MANY);
    }
    // Reached only for a fault value outside the enumerators.
    return ServiceOutcome::Ignored();
}

std::vector<std::string> ProfileService::ProfilePrograms(int profileId) const {
    std::vector<ProfileRecord> profiles;
    m_db.LoadProfiles(profiles);
    std::vector<std::string> programs;
    std::string why;
    for (const ProfileRecord& profile : profiles)
        if (profile.m_profileId == profileId) (void)ParseProgramList(profile.m_app, programs, why);
    return programs;
}

ServiceOutcome ProfileService::RestoreDefaults() {
    const int profile = CurrentProfile();
    // With no current profile (an empty list), nothing is deleted.
    if (profile <= 0) return ServiceOutcome::Ignored();
    if (!m_db.DeleteKeyAssignments(profile)) return ServiceOutcome::Failed(m_db.Problem());
    // The keys are shown again so that the window shows the defaults now in force.
    m_keys.ShowProfileKeys(profile);
    m_arm.ArmSoftwarePlayback();
    return ServiceOutcome::Done();
}

void ProfileService::ApplyLanguage() {
    ShowNamesInLanguage(m_items, NamedList::Profiles);
}

ServiceOutcome ProfileService::ExportProfile(int index, const std::string& path) {
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return ServiceOutcome::Refused(TXT_EXPORT_PROFILE_TITLE, TXT_SELECT_PROFILE_FIRST);
    const ProfileListItem& item = m_items[index];
    // The profile is exported under its shown name, as the current language displays it.
    return ExchangeOutcome(::ExportProfile(m_db, item.m_id, item.m_shownName, path),
                           TXT_EXPORT_PROFILE_TITLE);
}

ServiceOutcome ProfileService::ImportProfile(const std::string& path, MacroEditor* macros) {
    // The same limit as AddProfile, checked before the file is read.
    if (static_cast<int>(m_items.size()) >= kMaxProfiles)
        return ServiceOutcome::Refused(TXT_PROFILE, TXT_PROFILE_LIMIT);
    const ProfileImportResult result = ::ImportProfile(m_db, path);
    if (result.m_status != ExchangeStatus::Done)
        return ExchangeOutcome(result.m_status, TXT_IMPORT_PROFILE_TITLE);
    // A Done import without a positive id is reported as a database failure.
    if (result.m_profileId <= 0)
        return ExchangeOutcome(ExchangeStatus::DatabaseFailed, TXT_IMPORT_PROFILE_TITLE);
    // The macro list is told of the created macros only when an editor is given.
    if (macros) macros->AppendCreated(result.m_createdMacros);
    m_items.push_back(MakeItem(result.m_profileId, result.m_profileName));
    const bool current = MakeCurrent(static_cast<int>(m_items.size()) - 1);
    m_arm.ArmSoftwarePlayback();
    if (!current) return ServiceOutcome::Failed(m_db.Problem());
    // The import counts keys whose targets this computer lacks; the profile stays imported and
    // current, and the note reports them.
    if (result.m_keysLeftUnassigned > 0)
        return ServiceOutcome::Noted(std::to_string(result.m_keysLeftUnassigned) +
                                     " keys keep their own function: they run a program, switch to a "
                                     "profile or play a macro that this computer does not have");
    return ServiceOutcome::Done();
}
