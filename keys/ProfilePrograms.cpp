// Matching a focused program against the profiles' program lists.
#include "keys/ProfilePrograms.h"

#include "store/ProfileDatabase.h"
#include "store/ProgramList.h"

#include <algorithm>

namespace {

std::string FileNameOf(const std::string& path) {
    // Only '/' separates: a path without one is its own file name, and one ending in '/' gives an
    // empty name.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> ProgramsOf(const ProfileRecord& profile) {
    std::vector<std::string> programs;
    // The reason for a parse failure is dropped; callers only want the entries.
    std::string why;
    (void)ParseProgramList(profile.m_app, programs, why);
    return programs;
}

} // namespace

bool ProgramEntryMatches(const std::string& entry, const FocusedProgram& program) {
    // An empty entry names no program, not even one whose class or instance is empty.
    if (entry.empty()) return false;
    // An entry holding '/' is taken as a full path and compared with it alone, never with the
    // class or instance.
    if (entry.find('/') != std::string::npos) return entry == program.m_exePath;
    return (!program.m_exePath.empty() && entry == FileNameOf(program.m_exePath)) ||
           entry == program.m_windowClass || entry == program.m_instance;
}

int ProfileForProgram(const std::vector<ProfileRecord>& profiles, const FocusedProgram& program) {
    int found = 0;
    for (const ProfileRecord& profile : profiles) {
        // Skipping ids that are not below the best found keeps the result the lowest matching id
        // in any order, and spares parsing lists that cannot win. Example: matching ids 5, 2, 7 in
        // that order give 5, then 2; 7 is skipped.
        if (profile.m_profileId <= 0 || (found && profile.m_profileId >= found)) continue;
        const std::vector<std::string> programs = ProgramsOf(profile);
        if (std::any_of(programs.begin(), programs.end(),
                        [&](const std::string& entry) { return ProgramEntryMatches(entry, program); }))
            found = profile.m_profileId;
    }
    return found;
}

std::vector<ProgramClaim> OtherClaims(const std::vector<ProfileRecord>& profiles, int profileId,
                                      const std::vector<std::string>& programs) {
    std::vector<ProgramClaim> claims;
    for (const ProfileRecord& profile : profiles) {
        if (profile.m_profileId == profileId) continue;
        for (const std::string& other : ProgramsOf(profile))
            if (std::find(programs.begin(), programs.end(), other) != programs.end())
                claims.push_back({other, profile.m_profileId, profile.m_name});
    }
    // Each profile's claims come in its own list order; the stable sort groups them by ascending
    // other id without reordering within one profile.
    std::stable_sort(claims.begin(), claims.end(), [](const ProgramClaim& a, const ProgramClaim& b) {
        return a.m_otherProfile < b.m_otherProfile;
    });
    return claims;
}

TypedPrograms ReadTypedPrograms(std::string_view text) {
    TypedPrograms typed;
    int line = 0;
    // The line == 0 test runs the body once even for empty text, which yields no programs and no
    // fault; a final '\n' adds no further line.
    while (!text.empty() || line == 0) {
        ++line;
        const std::size_t end = text.find('\n');
        std::string_view entry = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Pasted text may end its lines with "\r\n"; a tab or space at either end is no part of a name.
        const std::size_t first = entry.find_first_not_of(" \t\r");
        entry = first == std::string_view::npos
                    ? std::string_view()
                    : entry.substr(first, entry.find_last_not_of(" \t\r") + 1 - first);
        if (entry.empty()) continue;
        TypedProgramsFault fault = TypedProgramsFault::None;
        switch (ProgramEntryFaultOf(entry)) {
        case ProgramEntryFault::TooLong:
            fault = TypedProgramsFault::TooLong;
            break;
        case ProgramEntryFault::ControlCharacter:
            fault = TypedProgramsFault::ControlCharacter;
            break;
        // Any other result of ProgramEntryFaultOf leaves the line accepted.
        default:
            break;
        }
        const bool repeat =
            std::find(typed.m_programs.begin(), typed.m_programs.end(), entry) != typed.m_programs.end();
        // The repeat test comes before the count, so repeating an entry while the list is full is
        // no fault; only a new entry beyond kMaxProgramEntries is.
        if (fault == TypedProgramsFault::None && !repeat && typed.m_programs.size() == kMaxProgramEntries)
            fault = TypedProgramsFault::TooMany;
        // The first fault ends reading; the programs read so far are dropped, so a refused field
        // yields no list.
        if (fault != TypedProgramsFault::None) {
            typed.m_programs.clear();
            typed.m_fault = fault;
            typed.m_line = line;
            return typed;
        }
        if (!repeat) typed.m_programs.emplace_back(entry);
    }
    return typed;
}

std::string TypedProgramsText(const std::vector<std::string>& programs) {
    std::string text;
    // Joined with '\n' and no final one, so ReadTypedPrograms gives the same entries back when
    // none starts or ends with a blank.
    for (const std::string& program : programs)
        text += (text.empty() ? "" : "\n") + program;
    return text;
}

bool AnyProfileNamesPrograms(ProfileDatabase& db) {
    std::vector<ProfileRecord> profiles;
    // Loads every profile and parses each list until one yields an entry.
    db.LoadProfiles(profiles);
    return std::any_of(profiles.begin(), profiles.end(),
                       [](const ProfileRecord& profile) { return !ProgramsOf(profile).empty(); });
}
