// The programs a profile follows, as its `app` column stores them.
//
// Stored format: the entries in order, each followed by nothing but the separator ';' between
// two of them. Inside an entry a backslash escapes the next character, which must be ';' or '\'
// ("my;app" is stored "my\;app", "a\b" is "a\\b"); every other character stands as it is, spaces
// included. Empty entries are skipped when read, so "" and ";" are both the empty list. An entry is
// a program's file name ("firefox"), its full path ("/usr/lib/firefox/firefox", told apart by its
// '/'), or a window class ("org.gnome.Nautilus"); the case is the desktop's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kMaxProgramEntries = 64;
inline constexpr std::size_t kMaxProgramEntryBytes = 4096;

// The stored text of `programs`, which must be valid entries (see CheckProgramEntry).
std::string FormatProgramList(const std::vector<std::string>& programs);
// Reads a stored text into its entries, empty ones and repeats left out. False with `why` set for a
// text no writer produces: a stray or trailing backslash, an invalid entry, too many entries.
[[nodiscard]] bool ParseProgramList(std::string_view text, std::vector<std::string>& programs,
                                    std::string& why);
// True when `entry` can name a program: not empty, no longer than a path may be, and without
// control characters (no program name or window class has them).
[[nodiscard]] bool CheckProgramEntry(std::string_view entry, std::string& why);

// Why an entry cannot name a program, for a caller that words it itself (the window's languages).
enum class ProgramEntryFault { None, Empty, TooLong, ControlCharacter };
ProgramEntryFault ProgramEntryFaultOf(std::string_view entry);
