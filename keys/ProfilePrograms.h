// Which profile a focused program calls for: the rules over the program lists of the profiles.
#pragma once

#include "focus/FocusSource.h"
#include "store/ProfileRecords.h"

#include <string>
#include <string_view>
#include <vector>

class ProfileDatabase;

// True when `entry` names `program`: an entry with a '/' is compared with the full executable path,
// any other with the executable's file name, the window class and the instance, case as given.
bool ProgramEntryMatches(const std::string& entry, const FocusedProgram& program);

// The lowest id among the profiles whose list names `program`; 0 when none does. A list that
// cannot be read names nothing.
int ProfileForProgram(const std::vector<ProfileRecord>& profiles, const FocusedProgram& program);

// Another profile naming one of the same programs.
struct ProgramClaim {
    std::string m_program;
    int m_otherProfile = 0;
    std::string m_otherName;
};
// Every entry of `programs` that another profile's list also holds; when two do, the lower id wins.
std::vector<ProgramClaim> OtherClaims(const std::vector<ProfileRecord>& profiles, int profileId,
                                      const std::vector<std::string>& programs);

// The programs as a person types them into a field: one a line, blanks at either end of a line left
// out (no program name starts or ends with one), empty lines and repeats skipped.
enum class TypedProgramsFault { None, ControlCharacter, TooLong, TooMany };
struct TypedPrograms {
    std::vector<std::string> m_programs; // empty when there is a fault
    TypedProgramsFault m_fault = TypedProgramsFault::None;
    int m_line = 0; // the line of the fault, counted from 1
};
TypedPrograms ReadTypedPrograms(std::string_view text);
// The field's text of a list: one program a line.
std::string TypedProgramsText(const std::vector<std::string>& programs);

// True when any profile names a program (else following the focus changes nothing).
bool AnyProfileNamesPrograms(ProfileDatabase& db);
