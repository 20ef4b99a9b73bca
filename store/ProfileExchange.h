// Profile exchange files: a profile's fn-layer-0 key assignments with the macros they play.
#pragma once

#include <string>
#include <vector>

#include "store/ExchangeFile.h"
#include "store/ProfileRecords.h"

class ProfileDatabase;

struct ProfileImportResult {
    ExchangeStatus m_status = ExchangeStatus::FileMissing;
    int m_profileId = 0; // the new profile, made current
    std::string m_profileName;
    std::vector<MacroRecord> m_createdMacros; // in creation order: the macro list appends and selects each
    // Keys whose function could not be carried over (a program, a profile or a macro this database lacks,
    // an unknown function); they keep their own function.
    int m_keysLeftUnassigned = 0;
};

// Writes profile `profileId` to `path`; `shownName` is the name the profile list shows for it.
// NothingSelected when `profileId` is not positive.
ExchangeStatus ExportProfile(ProfileDatabase& db, int profileId, const std::string& shownName,
                             const std::string& path);

// Creates a profile named after the file with the file's key assignments and the macros they play
// (reusing a macro of the same name and id), and makes it current. Addresses and texts get records of
// their own; profile switches point at the profile of the same name. All or nothing: a refused file
// (beyond the limits, or more counted assignments on a layer than the keyboard takes) or a failed
// write leaves the database as it was.
ProfileImportResult ImportProfile(ProfileDatabase& db, const std::string& path);
