// A small INI reader and editor: "[section]" lines, "key=value" lines, ';' and '#' comments.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Section and key names compare case-insensitively (ASCII); values are trimmed and one pair of
// surrounding quotes is removed. The first occurrence of a key wins. Editing keeps every other
// line as it was.
class IniFile {
public:
    // Parses UTF-8 text (a UTF-8 BOM is skipped) or UTF-16 text with a BOM, which is converted.
    void Parse(const std::string& bytes);
    std::optional<std::string> GetValue(const std::string& section, const std::string& key) const;
    // Calls `visit` with every value in file order: lower-cased section and key, then the value as
    // GetValue returns it.
    void ForEachValue(
        const std::function<void(const std::string&, const std::string&, const std::string&)>& visit) const;
    // Replaces the first occurrence of the key, or appends it to the section (created at the end).
    void SetValue(const std::string& section, const std::string& key, const std::string& value);
    // The file's text, UTF-8 with '\n' line ends, with the UTF-8 mark when the text parsed had one.
    std::string ToText() const;

    // UTF-16 (little or big endian, no BOM) to UTF-8; invalid surrogates become U+FFFD.
    static std::string Utf16ToUtf8(const std::string& bytes, bool bigEndian);

private:
    struct Line {
        std::string m_text;   // the line as read, without its line end
        size_t m_section = 0; // the section the line belongs to, an index into m_sections
        std::string m_key;    // lower-cased key for "key=value" lines, else empty
    };
    static std::string ValueOf(const Line& line);
    // The index of a lower-cased section name; npos when no line belongs to it.
    size_t FindSection(const std::string& name) const;

    // Each distinct lower-cased section name once, "" (the lines before any header) first: lines only
    // point at them, so a long name over many lines costs no copy per line.
    std::vector<std::string> m_sections{""};
    bool m_utf8Mark = false;
    std::vector<Line> m_lines;
};
