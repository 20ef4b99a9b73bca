// Escaping and reading the programs a profile follows.
#include "store/ProgramList.h"

#include <algorithm>

namespace {

// Stands between two entries in the stored text, never after the last one.
constexpr char kSeparator = ';';
constexpr char kEscape = '\\';

// Adds `entry` unless it is empty or already there; false with `why` when it is invalid.
bool AddEntry(std::string& entry, std::vector<std::string>& programs, std::string& why) {
    // Empty entries come from leading, trailing or doubled separators and are dropped, so ";a;;b;"
    // reads as a, b.
    if (entry.empty()) return true;
    if (!CheckProgramEntry(entry, why)) return false;
    // A repeat is dropped and the first position kept, so "a;b;a" reads as a, b.
    if (std::find(programs.begin(), programs.end(), entry) == programs.end()) {
        // The limit is checked only for a new entry, so repeats never count against it; the 65th
        // distinct entry fails.
        if (programs.size() == kMaxProgramEntries) {
            why = "more than " + std::to_string(kMaxProgramEntries) + " programs";
            return false;
        }
        programs.push_back(entry);
    }
    // Clearing happens only on success, so the caller's next character starts a fresh entry.
    entry.clear();
    return true;
}

} // namespace

// Empty entries are skipped. {"my;app", "a\b"} becomes "my\;app;a\\b", with the escape put before
// each ';' and '\'.
std::string FormatProgramList(const std::vector<std::string>& programs) {
    std::string text;
    for (const std::string& entry : programs) {
        if (entry.empty()) continue;
        if (!text.empty()) text += kSeparator;
        for (char c : entry) {
            if (c == kSeparator || c == kEscape) text += kEscape;
            text += c;
        }
    }
    return text;
}

// The output is cleared first and again on every failure, so a false result leaves it empty.
bool ParseProgramList(std::string_view text, std::vector<std::string>& programs, std::string& why) {
    programs.clear();
    std::string entry;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kSeparator) {
            if (!AddEntry(entry, programs, why)) {
                programs.clear();
                return false;
            }
        } else if (c != kEscape) {
            entry += c;
        } else if (i + 1 < text.size() && (text[i + 1] == kSeparator || text[i + 1] == kEscape)) {
            entry += text[++i];
        } else {
            // The position is 1-based: in "a\b" the backslash at index 1 is reported as byte 2.
            why = "a backslash at byte " + std::to_string(i + 1) + " escapes neither ';' nor '\\'";
            programs.clear();
            return false;
        }
    }
    // The last entry has no separator after it, so it is added here; after a trailing ';' the
    // entry is empty and adding it does nothing.
    if (!AddEntry(entry, programs, why)) {
        programs.clear();
        return false;
    }
    return true;
}

bool CheckProgramEntry(std::string_view entry, std::string& why) {
    switch (ProgramEntryFaultOf(entry)) {
    case ProgramEntryFault::None:
        return true;
    case ProgramEntryFault::Empty:
        why = "an empty program name";
        return false;
    case ProgramEntryFault::TooLong:
        why = "a program name longer than " + std::to_string(kMaxProgramEntryBytes) + " bytes";
        return false;
    case ProgramEntryFault::ControlCharacter:
        why = "a program name with a control character";
        return false;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

ProgramEntryFault ProgramEntryFaultOf(std::string_view entry) {
    if (entry.empty()) return ProgramEntryFault::Empty;
    // The limit counts bytes, so each byte of a multibyte UTF-8 character counts.
    if (entry.size() > kMaxProgramEntryBytes) return ProgramEntryFault::TooLong;
    // Read as unsigned so UTF-8 bytes of 0x80 and above pass; only bytes below 0x20 and 0x7F are
    // refused.
    for (unsigned char c : entry)
        if (c < 0x20 || c == 0x7F) return ProgramEntryFault::ControlCharacter;
    return ProgramEntryFault::None;
}
