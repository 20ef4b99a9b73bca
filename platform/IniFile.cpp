// INI reading and editing that keeps comments, order and unknown lines of the file intact.
#include "platform/IniFile.h"

#include <map>

namespace {

constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";

// Only ASCII 'A' to 'Z' change, so section and key names compare case-insensitively for ASCII
// alone; other bytes, including UTF-8 sequences, pass through unchanged.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // A line of nothing but blanks trims to empty, which Parse and SetValue treat as a blank line.
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Encodes one code point as one to four UTF-8 bytes by range; for example 0xE9 falls under 0x800
// and gives 0xC3 0xA9.
void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string IniFile::Utf16ToUtf8(const std::string& bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](size_t i) {
        const unsigned a = static_cast<unsigned char>(bytes[i]);
        const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    // The condition i + 1 < size reads only whole 16-bit units, so an odd trailing byte is
    // dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned code = unit(i);
        // A high surrogate is joined with the next unit only when one more whole unit exists; a
        // high surrogate in the last unit goes to the branch below and becomes U+FFFD.
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
            const unsigned low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // For example 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600; i advances by 2 extra so the low unit is not read again.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                code = 0xFFFD;
            }
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

void IniFile::Parse(const std::string& bytes) {
    std::string text;
    m_utf8Mark = false;
    // The UTF-16 marks are checked before the UTF-8 one, and each is removed before converting.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        text = Utf16ToUtf8(bytes.substr(2), false);
    } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        text = Utf16ToUtf8(bytes.substr(2), true);
    } else if (bytes.compare(0, 3, kUtf8Mark) == 0) {
        text = bytes.substr(3);
        m_utf8Mark = true;
    } else {
        text = bytes;
    }
    // A mark repeated after the first is no part of the first line either; left there, the text
    // written back would begin with a mark and read differently.
    size_t marks = 0;
    while (text.compare(marks, 3, kUtf8Mark) == 0)
        marks += 3;
    text.erase(0, marks);

    m_lines.clear();
    // Index 0 is the unnamed section of lines before any header, so each line's m_section is valid
    // from the start.
    m_sections.assign(1, "");
    std::map<std::string, size_t> sectionIndex{{"", 0}};
    size_t section = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        Line line;
        line.m_text = text.substr(start, end - start);
        // CRLF files are read as LF lines; ToText writes them back with '\n' only.
        if (!line.m_text.empty() && line.m_text.back() == '\r') line.m_text.pop_back();
        const std::string trimmed = Trim(line.m_text);
        if (!trimmed.empty() && trimmed.front() == '[') {
            const size_t close = trimmed.find(']');
            // A header without ']' takes the rest of the line as its name; "[ Main ]" becomes
            // "main".
            const std::string name =
                Lower(Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            // A repeated header, in any case, reuses the first index, so "[A]" and later "[a]"
            // form one section.
            const auto [found, added] = sectionIndex.emplace(name, m_sections.size());
            if (added) m_sections.push_back(name);
            section = found->second;
        } else if (!trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '#') {
            const size_t equals = trimmed.find('=');
            // Lines without '=' keep an empty key: they are kept for ToText but never seen by
            // GetValue, ForEachValue or SetValue.
            if (equals != std::string::npos) line.m_key = Lower(Trim(trimmed.substr(0, equals)));
        }
        // Every line, including comments, blanks and the header itself, records its section;
        // SetValue relies on this to find where a section ends.
        line.m_section = section;
        m_lines.push_back(std::move(line));
        start = end + 1;
    }
}

std::string IniFile::ValueOf(const Line& line) {
    // Only called for lines with a key, whose text always holds an '=', so find never returns npos
    // here.
    std::string value = Trim(line.m_text.substr(line.m_text.find('=') + 1));
    // Quotes are removed only when the same quote character opens and closes the value, so "'a\""
    // stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

size_t IniFile::FindSection(const std::string& name) const {
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i] == name) return i;
    return std::string::npos;
}

std::optional<std::string> IniFile::GetValue(const std::string& section, const std::string& key) const {
    const size_t wantedSection = FindSection(Lower(section));
    if (wantedSection == std::string::npos) return std::nullopt;
    const std::string wantedKey = Lower(key);
    for (const Line& line : m_lines) {
        // Returning on the first match makes the earliest duplicate key win.
        if (!line.m_key.empty() && line.m_key == wantedKey && line.m_section == wantedSection)
            return ValueOf(line);
    }
    return std::nullopt;
}

void IniFile::ForEachValue(
    const std::function<void(const std::string&, const std::string&, const std::string&)>& visit) const {
    for (const Line& line : m_lines) {
        if (!line.m_key.empty()) visit(m_sections[line.m_section], line.m_key, ValueOf(line));
    }
}

void IniFile::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    size_t wantedSection = FindSection(Lower(section));
    if (wantedSection == std::string::npos) {
        wantedSection = m_sections.size();
        m_sections.push_back(Lower(section));
    }
    const std::string wantedKey = Lower(key);
    // The new line keeps the caller's spelling of the key and the value exactly as given, without
    // quoting.
    Line entry{key + "=" + value, wantedSection, wantedKey};
    size_t lastOfSection = std::string::npos;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].m_section != wantedSection) continue;
        if (m_lines[i].m_key == wantedKey) {
            // Replacing in place keeps the line's position; later duplicates of the key stay
            // untouched.
            m_lines[i] = entry;
            return;
        }
        // Blank lines are skipped here, so a new key goes before the blank lines that trail a
        // section: with "[a]", "x=1", "" it is inserted at index 2.
        if (!Trim(m_lines[i].m_text).empty()) lastOfSection = i;
    }
    // Reached for a newly added section, or one that has only blank lines, so a header line is
    // written first.
    if (lastOfSection == std::string::npos) {
        // A blank separator keeps the new header apart from the previous text.
        if (!m_lines.empty() && !Trim(m_lines.back().m_text).empty()) m_lines.push_back(Line{"", 0, ""});
        m_lines.push_back(Line{"[" + section + "]", wantedSection, ""});
        m_lines.push_back(entry);
        return;
    }
    m_lines.insert(m_lines.begin() + static_cast<long>(lastOfSection) + 1, entry);
}

std::string IniFile::ToText() const {
    // The mark goes back with the text: without it, text that follows it and looks like another
    // mark (the bytes of a UTF-16 one) would be read as that encoding.
    std::string text = m_utf8Mark ? kUtf8Mark : "";
    for (const Line& line : m_lines) {
        // Each line gets '\n', so a file without a final line end gains one.
        text += line.m_text;
        text += '\n';
    }
    return text;
}
