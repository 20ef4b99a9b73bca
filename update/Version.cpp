// Version comparison and version-text checks for the update jobs.
#include "update/Version.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace {

// The result always has at least one part: "" gives {""} and "1..2" gives {"1", "", "2"}. An empty
// part parses as 0.
std::vector<std::string> SplitAtDots(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        if (dot == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// Digits collect in a long long capped at INT_MAX + 1, so long digit runs cannot overflow. The cap
// lets "-2147483648" reach INT_MIN exactly, while the positive side clamps to INT_MAX.
int ParseDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return static_cast<int>(-value < INT_MIN ? INT_MIN : -value);
    return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

int CompareVersions(const std::string& installed, const std::string& latest) {
    std::vector<std::string> mine = SplitAtDots(installed);
    std::vector<std::string> theirs = SplitAtDots(latest);
    // Missing parts count as 0: "1.0" is "1.0.0", and "0.9" is older than "1.0.0", not newer.
    const size_t parts = std::max(mine.size(), theirs.size());
    mine.resize(parts, "0");
    theirs.resize(parts, "0");
    for (size_t i = 0; i < parts; ++i) {
        int a = ParseDecimal(mine[i]);
        int b = ParseDecimal(theirs[i]);
        // Each part is compared by its leading number only, so "1.0b" equals "1.0" and "1.x"
        // equals "1.0".
        if (a > b) return -1;
        if (a < b) return 1;
    }
    return 0;
}

std::string VersionTextOfBody(const std::string& body) {
    std::string text = body;
    // A file saved by an editor ends in a line break; the version is the line, not the break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The value is printed in hex and those digits are read as decimal: 0x0105 prints "105", giving
// 105. A hex letter ends the number: 0x1A0 prints "1a0", giving 1.
int FirmwareVersionAsDecimal(int reported) {
    if (reported < 0) return -1;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(reported));
    return ParseDecimal(hex);
}

bool IsAcceptableVersionText(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    // Among texts of dots only, just "." and ".." are rejected. "..." passes.
    return text != "." && text != "..";
}
