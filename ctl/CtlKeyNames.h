// molvanectl's names for keys: one name per key usage that a shell can pass without quotes, the
// common spellings as aliases, and the closest names for a misspelt one.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct LayoutKey;

struct CtlKeyName {
    int m_code = 0;
    const char* m_name = "";            // what molvanectl prints
    std::vector<const char*> m_aliases; // what it also accepts, in any case
};

// Every named usage, in usage order.
const std::vector<CtlKeyName>& CtlKeyNames();

// The usage named `text` (any case): a name or alias, then a label of the keyboard picture, then a
// key table name. Labels on both the main block and the keypad ("1", "Enter", "-", ".", "/") are
// the main block's; the keypad keys have names of their own ("KP1", "KPEnter").
std::optional<int> KeyUsageByName(const std::string& text, const std::vector<LayoutKey>& layout);
// The name molvanectl prints for usage `code`: its own name, else the picture's label, else the key
// table's name, else the number. Left and right modifiers are told apart ("LCtrl", "RCtrl").
std::string KeyDisplayName(int code, const std::vector<LayoutKey>& layout);
// The accepted names of usage `code` other than its display name: aliases and the picture's label.
std::vector<std::string> KeyAliases(int code, const std::vector<LayoutKey>& layout);

// Case-insensitive edit distance between two words.
int EditDistance(const std::string& a, const std::string& b);
// Up to three of `candidates` nearest to `word`, all at the same distance; none when nothing is near.
std::vector<std::string> ClosestNames(const std::string& word, const std::vector<std::string>& candidates);
// " (did you mean A or B?)" for the closest names, or empty text.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);
// Every key name and alias, and the labels of `layout`, for suggestions.
std::vector<std::string> AllKeyNames(const std::vector<LayoutKey>& layout);

// A number written in decimal or as 0x-prefixed hexadecimal; nothing for anything else.
std::optional<int> ParseNumber(const std::string& text);
