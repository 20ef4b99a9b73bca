// Naming rules of the profile and macro lists.
#include "keys/NameRules.h"

#include "platform/LanguageText.h"
#include "platform/TextIds.h"

#include <algorithm>

namespace {

constexpr int kEnglish = 1033;
constexpr int kChinese = 2052;

// Only ASCII letters change: the list mixes Latin words with Chinese ones, which have no case.
std::string LowerAscii(std::string text) {
    // UTF-8 lead and continuation bytes are all 0x80 or above, so multi-byte characters, Chinese
    // ones included, pass through unchanged.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Per-list prefixes: the English and Chinese default base words as they may be stored, and the
// text id whose loaded text replaces them for display.
struct Prefixes {
    const char* english;
    const char* chinese;
    int text;
};

Prefixes PrefixesOf(NamedList list) {
    if (list == NamedList::Profiles) return {"Profile", "配置方案", TXT_PROFILE};
    return {"Macro", "宏", TXT_MACRO};
}

} // namespace

// Walks the bytes, stepping over one ASCII blank (space, or tab through carriage return) or one
// whole UTF-8 no-break or ideographic space at a time; any other byte returns false. Empty input
// never enters the loop and counts as blank. Example: "\xC2\xA0 " matches the two-byte space, then
// the space, reaches the end and gives true.
bool IsBlankName(const std::string& name) {
    static const std::string kWideSpaces[] = {"\xC2\xA0", "\xE3\x80\x80"}; // U+00A0, U+3000
    for (size_t i = 0; i < name.size();) {
        if (name[i] == ' ' || (name[i] >= '\t' && name[i] <= '\r')) {
            ++i;
            continue;
        }
        bool wide = false;
        // compare takes at most the bytes left after i, so a wide space cut off at the end of the
        // name does not match, and the name is not blank.
        for (const std::string& space : kWideSpaces)
            if (name.compare(i, space.size(), space) == 0) {
                i += space.size();
                wide = true;
                break;
            }
        if (!wide) return false;
    }
    return true;
}

std::string MakeUniqueName(const std::string& base, const std::vector<std::string>& shownNames) {
    constexpr int kLast = 1000;
    // Example: shown names {"Profile 1", "Profile 3"} give "Profile 2". Matching is exact, so
    // "Profile 01" does not hold number 1. At n = 1000 the candidate is returned even if shown, so
    // the loop always ends.
    for (int n = 1;; ++n) {
        std::string candidate = base + " " + std::to_string(n);
        if (n >= kLast || std::find(shownNames.begin(), shownNames.end(), candidate) == shownNames.end())
            return candidate;
    }
}

const std::vector<std::string>& ForbiddenWords() {
    // Names and insults a shared profile or macro name must not carry.
    static const std::vector<std::string> words = {
        "fuck",   "shit",    "bitch", "bastard", "asshole", "cunt", "nazi",
        "hitler", "caonima", "shabi", "wocao",   "傻逼",    "操你", "妈的",
    };
    return words;
}

bool ContainsForbiddenWord(const std::string& name) {
    // Lowering makes matching case-blind for Latin words only; the list entries are themselves
    // lowercase.
    const std::string lower = LowerAscii(name);
    for (const std::string& word : ForbiddenWords())
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

std::string DisplayName(NamedList list, const std::string& storedName) {
    const int language = GetCurrentLanguage();
    const Prefixes p = PrefixesOf(list);
    // Only a stored name that starts with the other language's prefix is rewritten: in Chinese the
    // English word, in English the Chinese one. Any other language shows names as stored.
    const char* prefix = language == kChinese ? p.english : language == kEnglish ? p.chinese : nullptr;
    if (prefix == nullptr || !storedName.starts_with(prefix)) return storedName;
    // The prefix bytes are replaced by the loaded text and the rest is kept, so "Profile 3" shown
    // in Chinese becomes the loaded profile text followed by " 3".
    return LoadText(p.text) + storedName.substr(std::string(prefix).size());
}
