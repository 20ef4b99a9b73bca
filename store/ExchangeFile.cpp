// What profile and macro exchange files have in common: results, limits, names and the event items.
#include "store/ExchangeFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "markup/MarkupDocument.h"
#include "platform/AtomicFile.h"
#include "platform/NumberText.h"

// The folder part is cut off first, so a dot in a directory name never shortens the result. For
// "/tmp/my.set.xml" the file part is "my.set.xml", its first dot is at 2, and the name is "my".
// For ".hidden" the dot is at 0, so the whole ".hidden" is returned.
std::string NameFromFileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.find('.');
    if (dot == std::string::npos || dot == 0) return file;
    return file.substr(0, dot);
}

// The switch names every enumerator; the final return is reached only by a value outside the enum.
const char* ExchangeStatusReason(ExchangeStatus status) {
    switch (status) {
    case ExchangeStatus::Done:
        return "";
    case ExchangeStatus::NothingSelected:
        return "nothing selected";
    case ExchangeStatus::FileMissing:
        return "no such file";
    case ExchangeStatus::NotAnExchangeFile:
        return "not an exchange file of this program";
    case ExchangeStatus::TooLarge:
        return "the file is too large";
    case ExchangeStatus::WriteFailed:
        return "the file could not be written";
    case ExchangeStatus::DatabaseFailed:
        return "the database did not take it";
    case ExchangeStatus::TooManyAssignments:
        return "more than 64 assignments that take a place in the keyboard";
    case ExchangeStatus::InvalidPrograms:
        return "the list of programs the profile follows is damaged";
    }
    return "";
}

// The clamps hold whatever AttributeInt yields for a missing or odd attribute. For example,
// times="0" becomes 1 and times="500" becomes 99.
void ReadMacroSettings(const MarkupDocument& doc, MacroRecord& macro) {
    macro.m_playTimes = std::clamp(AttributeInt(doc, "times"), 1, kMaxMacroPlayTimes);
    macro.m_delayType = std::clamp(AttributeInt(doc, "type"), kMinDelayType, kMaxDelayType);
    macro.m_delayTime = std::clamp(AttributeInt(doc, "delaytime"), 0, kMaxMacroPauseMs);
}

// Only a regular file passes, so a directory or device path reports FileMissing. The size test
// uses stat, before LoadFile, so an 8388609-byte file is refused without being parsed. On Done the
// cursor is inside the root, ready for FindElement on its children.
ExchangeStatus OpenImportFile(MarkupDocument& doc, const std::string& path, const std::string& root) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return ExchangeStatus::FileMissing;
    if (info.st_size > kMaxExchangeFileBytes) return ExchangeStatus::TooLarge;
    if (!doc.LoadFile(path) || !doc.FindElement(root) || !doc.IntoElement())
        return ExchangeStatus::NotAnExchangeFile;
    return ExchangeStatus::Done;
}

void StartExchangeDocument(MarkupDocument& doc) {
    // Only a declaration: not yet well formed, which SetDocument reports; the first AddElement adds the root.
    (void)doc.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
}

namespace {

// The process's umask, read without changing it (umask() would race with other threads' file creation).
unsigned CurrentUmask() {
    // A line reads like "Umask:\t0022". stoul in base 8 skips the tab and gives 022.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:")) return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    return 077; // unknown: private is the safe guess, exports may hold typed texts
}

} // namespace

// A replaced regular file keeps its permission bits, including setuid, setgid and sticky (07777).
// Otherwise 0666 is masked: umask 022 gives 0644, and the 077 fallback gives 0600.
unsigned ExportFileMode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

ExchangeStatus SaveExchangeDocument(const MarkupDocument& doc, const std::string& path) {
    // The mode is read from the old file before the atomic write replaces it.
    return WriteFileAtomically(path, doc.GetDocument(), ExportFileMode(path)) ? ExchangeStatus::Done
                                                                              : ExchangeStatus::WriteFailed;
}

// This is a byte scan of UTF-8, and `dropped` counts characters: a rejected three-byte sequence
// adds 1 and skips its two trailing bytes with `i += 2`. "a\x01b" gives "ab" with 1 dropped.
// `dropped` is only added to, so callers start it at 0. The `i + 2 < size` test keeps a lead byte
// whose sequence is cut short at the end.
std::string XmlText(const std::string& text, int& dropped) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            ++dropped;
            continue;
        }
        // U+FFFE and U+FFFF (EF BF BE/BF) and UTF-16 surrogates (ED A0..BF xx) are not XML characters.
        if (i + 2 < text.size() && ((byte == 0xEF && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                                     static_cast<unsigned char>(text[i + 2]) >= 0xBE) ||
                                    (byte == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0))) {
            ++dropped;
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

void SetTextAttribute(MarkupDocument& doc, const char* name, const std::string& text) {
    int dropped = 0;
    doc.SetAttribute(name, XmlText(text, dropped));
    // Only the count and the attribute name are logged, never the text itself.
    if (dropped > 0)
        std::fprintf(stderr, "molvane: export: %d characters XML does not allow left out of \"%s\"\n",
                     dropped, name);
}

void AddEventItems(MarkupDocument& doc, const std::vector<MacroEventRecord>& events) {
    for (const MacroEventRecord& event : events) {
        // Each item is added after the previous one under the same parent, and the attribute calls
        // that follow apply to it.
        doc.AddElement("item");
        SetTextAttribute(doc, "desc", event.m_description);
        doc.SetAttribute("type", std::to_string(event.m_type));
        doc.SetAttribute("value", std::to_string(event.m_value));
        doc.SetAttribute("delay_time", std::to_string(event.m_delayTime));
    }
}

// The limit is tested when one more item is found, before it is read. With limit 2, three items
// give two events and overLimit true, while exactly two items leave overLimit untouched. The
// caller must clear overLimit. Type and value are taken unclamped.
std::vector<MacroEventRecord> ReadEventItems(MarkupDocument& doc, int macroId, int limit, bool& overLimit) {
    std::vector<MacroEventRecord> events;
    while (doc.FindElement("item")) {
        if (static_cast<int>(events.size()) >= limit) {
            overLimit = true;
            break;
        }
        MacroEventRecord event;
        event.m_macroId = macroId;
        event.m_recordIndex = static_cast<int>(events.size());
        event.m_description = doc.GetAttribute("desc");
        event.m_type = AttributeInt(doc, "type");
        event.m_value = AttributeInt(doc, "value");
        event.m_delayTime = std::clamp(AttributeInt(doc, "delay_time"), 0, kMaxMacroPauseMs);
        events.push_back(std::move(event));
    }
    return events;
}

int CountChildren(MarkupDocument& doc, const std::string& name) {
    // No children gives 0 without moving the cursor, so OutOfElement is called only after a
    // successful IntoElement.
    if (!doc.IntoElement()) return 0;
    int count = 0;
    while (doc.FindElement(name))
        ++count;
    doc.OutOfElement();
    return count;
}

// Every numeric attribute of an exchange file is parsed here, so ParseDecimalInt's handling of
// empty or bad text applies to all of them.
int AttributeInt(const MarkupDocument& doc, const char* name) {
    return ParseDecimalInt(doc.GetAttribute(name));
}
