// Matching a focused program against the profiles' program lists.
#include "keys/ProfilePrograms.h"

#include "store/ProfileDatabase.h"
#include "store/ProgramList.h"

#include <algorithm>

namespace {

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> ProgramsOf(const ProfileRecord& profile) {
    std::vector<std::string> programs;
    std::string why;
    (void)ParseProgramList(profile.m_app, programs, why);
    return programs;
}

} // namespace

bool ProgramEntryMatches(const std::string& entry, const FocusedProgram& program) {
    if (entry.empty()) return false;
    if (entry.find('/') != std::string::npos) return entry == program.m_exePath;
    return (!program.m_exePath.empty() && entry == FileNameOf(program.m_exePath)) ||
           entry == program.m_windowClass || entry == program.m_instance;
}

int ProfileForProgram(const std::vector<ProfileRecord>& profiles, const FocusedProgram& program) {
    int found = 0;
    for (const ProfileRecord& profile : profiles) {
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
    std::stable_sort(claims.begin(), claims.end(), [](const ProgramClaim& a, const ProgramClaim& b) {
        return a.m_otherProfile < b.m_otherProfile;
    });
    return claims;
}

bool AnyProfileNamesPrograms(ProfileDatabase& db) {
    std::vector<ProfileRecord> profiles;
    db.LoadProfiles(profiles);
    return std::any_of(profiles.begin(), profiles.end(),
                       [](const ProfileRecord& profile) { return !ProgramsOf(profile).empty(); });
}
