// Feeds arbitrary bytes to the program-list readers, as a stored `app` column and as typed text, and
// matches what they read against a focused program made of the same bytes.
//   programs_fuzz -max_total_time=60 fuzz/keys/corpus
#include "focus/DesktopBus.h"
#include "keys/ProfilePrograms.h"
#include "store/ProgramList.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// A list read from anything holds only valid entries, no repeats, and no more than the limit.
void CheckEntries(const std::vector<std::string>& programs) {
    Check(programs.size() <= kMaxProgramEntries);
    for (size_t i = 0; i < programs.size(); ++i) {
        std::string why;
        Check(CheckProgramEntry(programs[i], why));
        for (size_t j = 0; j < i; ++j)
            Check(programs[i] != programs[j]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> programs;
    std::string why;
    if (ParseProgramList(text, programs, why)) {
        CheckEntries(programs);
        // What is written back reads as the same list.
        std::vector<std::string> again;
        Check(ParseProgramList(FormatProgramList(programs), again, why));
        Check(again == programs);
    } else {
        Check(programs.empty() && !why.empty());
    }

    const TypedPrograms typed = ReadTypedPrograms(text);
    if (typed.m_fault == TypedProgramsFault::None) {
        CheckEntries(typed.m_programs);
        const TypedPrograms again = ReadTypedPrograms(TypedProgramsText(typed.m_programs));
        Check(again.m_fault == TypedProgramsFault::None && again.m_programs == typed.m_programs);
    } else {
        Check(typed.m_programs.empty() && typed.m_line >= 1);
    }

    // A focus source's report: the bytes split at the first two NULs into path, class and a pid text.
    FocusedProgram focused;
    const size_t first = text.find('\0');
    focused.m_exePath = text.substr(0, first);
    if (first != std::string::npos) {
        const size_t second = text.find('\0', first + 1);
        focused.m_windowClass = text.substr(first + 1, second - first - 1);
        if (second != std::string::npos) focused.m_pid = ParsePid(text.substr(second + 1));
    }
    Check(focused.m_pid >= 0);
    ProfileRecord profile;
    profile.m_profileId = 1;
    profile.m_app = text;
    const int found = ProfileForProgram({profile}, focused);
    Check(found == 0 || found == 1);
    for (const std::string& entry : programs)
        (void)ProgramEntryMatches(entry, focused);
    return 0;
}
