// An XML document held as UTF-8 text with an element index and a cursor that walks it by name.
#include "markup/MarkupDocument.h"

#include "markup/MarkupEncoding.h"
#include "markup/MarkupParser.h"
#include "markup/MarkupText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using LogAttributes = std::initializer_list<std::pair<std::string_view, std::string>>;

// Appends one self-closing log element with escaped attribute values: AddResult(log, "read",
// {{"length", "42"}}) appends <read length="42"/>.
void AddResult(std::string& log, std::string_view name, LogAttributes attributes = {}) {
    log += '<';
    log += name;
    for (const auto& [key, value] : attributes) {
        log += ' ';
        log += key;
        log += "=\"";
        log += EscapeMarkupAttribute(value);
        log += '"';
    }
    log += "/>";
}

// Reads the whole file; false with errno set when it cannot be opened or read. A regular file is read
// straight into place, one byte more than its size so that the first read normally reaches the end.
bool ReadWholeFile(const std::string& path, std::string& bytes, bool& truncated) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // A regular file of 100 bytes gets a 101-byte buffer: the first read returns 100 and the next
    // returns 0, with no resize; other files such as pipes start at 64 KiB.
    bytes.resize(regular ? static_cast<size_t>(info.st_size) + 1 : 65536);
    size_t used = 0;
    int error = 0;
    while (true) {
        // A full buffer doubles before the next read, so a file that grew since fstat is still
        // read to its end.
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got > 0) {
            used += static_cast<size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            error = got == 0 ? 0 : errno;
            break;
        }
    }
    ::close(fd);
    bytes.resize(used);
    if (error != 0) {
        // errno is set again after close so that close cannot change what the caller reads.
        errno = error;
        return false;
    }
    // truncated means fewer bytes arrived than fstat reported, as when the file shrank during the
    // read; a file that grew is not flagged.
    truncated = regular && used < static_cast<size_t>(info.st_size);
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    // Mode "wb" empties an existing file before writing.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is saved right after fwrite so that fclose cannot replace the cause of a failed write;
    // when only fclose fails, its own errno stands.
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written) errno = error;
    return written && closed;
}

// The bytes as UTF-8 text: taken over whole when valid, repaired otherwise.
std::string TakeUtf8(std::string& bytes, size_t& losses) {
    // A valid buffer is moved out and left in a moved-from state; an invalid one goes through
    // RepairUtf8, which may add to losses.
    return IsValidUtf8(bytes) ? std::move(bytes) : RepairUtf8(bytes, losses);
}

std::string ErrorText() {
    // Reads errno at the moment of the call, so it must run directly after the failing call; in
    // LoadFile and SaveFile it is evaluated while the log attributes are built, before AddResult
    // runs.
    return std::strerror(errno);
}

} // namespace

// Index 0 of elements is the document itself, and 0 also means none in every parent, child and
// sibling link and in current. current 0 means the cursor stands before the first child of parent,
// or before the first top-level element when parent is 0 too.
struct MarkupDocument::Impl {
    std::string text;
    std::vector<MarkupElement> elements{MarkupElement{}};
    uint32_t parent = 0;
    uint32_t current = 0;
    // The log of the latest load, set or save, built by AddResult as a run of self-closing
    // elements.
    std::string result;
    // How the loaded file was stored, so that saving writes it back the same way.
    EncodingKind fileEncoding = EncodingKind::Utf8;
    bool fileUtf8Bom = false;
    // The attributes of one element, listed on its first read: loaders read several attributes of
    // each element, and one pass over its tag then serves them all. Any change to the text drops it.
    uint32_t listed = 0;
    std::vector<AttributeSpan> attributes;

    bool Parse();
    void Clear();
    void LogProblems(const std::vector<MarkupProblem>& problems);
    std::string Decode(std::string& bytes);
    std::string DecodeUnmarked(std::string& bytes);
    // The name starts one byte after the opening '<' and runs nameLength bytes.
    std::string_view NameOf(uint32_t index) const {
        return std::string_view(text).substr(elements[index].start + 1, elements[index].nameLength);
    }
    size_t EndOf(uint32_t index) const { return elements[index].start + elements[index].length; }
    void Replace(uint32_t container, size_t pos, size_t oldLength, std::string_view replacement);
    void ShiftSubtree(uint32_t top, ptrdiff_t delta);
    MarkupElement NewElement(size_t start, std::string_view name, std::string_view value, int flags,
                             std::string& markup) const;
    uint32_t Append(const MarkupElement& element);
    void Encode(std::string& bytes, std::string& encodingName);
    std::string_view StartTagOf(uint32_t index) const {
        return std::string_view(text).substr(elements[index].start, elements[index].startTagLength);
    }
    const std::vector<AttributeSpan>& AttributesOf(uint32_t index);
};

bool MarkupDocument::Impl::Parse() {
    // Problems are logged even when the text is not well-formed, and the cursor and attribute
    // cache are reset either way.
    std::vector<MarkupProblem> problems;
    MarkupParser parser(text, elements, problems);
    const bool wellFormed = parser.Parse();
    LogProblems(problems);
    parent = current = 0;
    listed = 0;
    return wellFormed;
}

void MarkupDocument::Impl::Clear() {
    text.clear();
    // The result log and the stored file encoding survive, so a failed LoadFile can still report
    // why.
    elements.assign(1, MarkupElement{});
    parent = current = 0;
    listed = 0;
}

// Offsets in the log count characters (code points); problems arrive roughly in text order, so one
// sorted sweep over the text converts them all.
void MarkupDocument::Impl::LogProblems(const std::vector<MarkupProblem>& problems) {
    // Problem indices are sorted by byte offset, stably so equal offsets keep their order; the log
    // below still follows the parser's order.
    std::vector<size_t> order(problems.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return problems[a].offset < problems[b].offset; });
    std::vector<size_t> characterOffset(problems.size());
    size_t byte = 0, characters = 0;
    for (size_t i : order) {
        // Each step counts only the code points since the previous offset: for problems at offsets
        // 10 and 4 it counts bytes 0-4, then 4-10, and problem 0 gets the sum of both.
        characters += CountCodePoints(std::string_view(text).substr(byte, problems[i].offset - byte));
        byte = problems[i].offset;
        characterOffset[i] = characters;
    }
    for (size_t i = 0; i < problems.size(); ++i) {
        const MarkupProblem& p = problems[i];
        if (p.tagName.empty())
            AddResult(result, p.name, {{"offset", std::to_string(characterOffset[i])}});
        else
            AddResult(result, p.name,
                      {{"tagname", std::string(p.tagName)}, {"offset", std::to_string(characterOffset[i])}});
    }
}

// Consumes `bytes`: valid UTF-8, the usual case, becomes the text without a copy.
std::string MarkupDocument::Impl::Decode(std::string& bytes) {
    size_t losses = 0;
    std::string decoded;
    fileEncoding = EncodingKind::Utf8;
    fileUtf8Bom = false;
    const std::string_view view = bytes;
    // The UTF-8 mark is stripped and remembered in fileUtf8Bom so that Encode writes it back.
    if (view.substr(0, 3) == "\xEF\xBB\xBF") {
        AddResult(result, "bom", {{"encoding", "UTF-8"}});
        fileUtf8Bom = true;
        bytes.erase(0, 3);
        decoded = TakeUtf8(bytes, losses);
    } else if (view.substr(0, 2) == "\xFF\xFE" || view.substr(0, 2) == "\xFE\xFF") {
        // FE FF marks big-endian and FF FE little-endian; the two mark bytes are skipped before
        // conversion.
        const bool bigEndian = bytes[0] == '\xFE';
        fileEncoding = bigEndian ? EncodingKind::Utf16BE : EncodingKind::Utf16LE;
        const char* name = bigEndian ? "UTF-16BE" : "UTF-16LE";
        AddResult(result, "bom", {{"encoding", name}});
        if (bigEndian) AddResult(result, "endian_swap");
        if (bytes.size() % 2 != 0)
            AddResult(result, "truncation_error", {{"msg", "odd number of bytes in UTF-16 text"}});
        decoded = Utf16ToUtf8(view.substr(2), bigEndian, losses);
        AddResult(
            result, "converted_to",
            {{"encoding", "UTF-8"}, {"type", name}, {"length", std::to_string(CountCodePoints(decoded))}});
    } else {
        // Unmarked input leaves fileEncoding at UTF-8, so Encode later picks its target from the
        // declaration in the text.
        return DecodeUnmarked(bytes);
    }
    if (losses > 0) AddResult(result, "conversion_loss", {{"count", std::to_string(losses)}});
    return decoded;
}

// Without a byte-order mark: the declaration, then an HTML meta charset, then UTF-8, then the code page.
std::string MarkupDocument::Impl::DecodeUnmarked(std::string& bytes) {
    size_t losses = 0;
    // The XML declaration wins over an HTML meta charset; a declaration naming UTF-16, or one
    // IconvConvert fails on, falls through to the UTF-8 test below.
    std::string declared = DeclaredXmlEncoding(bytes);
    if (declared.empty()) declared = HtmlMetaCharset(bytes);
    const EncodingKind kind = ClassifyEncoding(declared);
    std::string decoded;
    if (!declared.empty() && kind == EncodingKind::Utf8) {
        decoded = TakeUtf8(bytes, losses);
    } else if (!declared.empty() && kind == EncodingKind::Other &&
               IconvConvert(bytes, declared, "UTF-8", decoded, losses)) {
        AddResult(result, "converted_to",
                  {{"encoding", "UTF-8"},
                   {"type", declared},
                   {"length", std::to_string(CountCodePoints(decoded))}});
    } else if (IsValidUtf8(bytes)) {
        // A declared UTF-16 without a mark cannot be: its declaration was readable byte by byte.
        AddResult(result, "utf8_detection");
        decoded = std::move(bytes);
    } else {
        // Windows1252ToUtf8 takes no loss counter, so this branch itself adds nothing to losses.
        decoded = Windows1252ToUtf8(bytes);
        AddResult(result, "converted_to",
                  {{"encoding", "UTF-8"},
                   {"type", std::string(kFallbackCodePage)},
                   {"length", std::to_string(CountCodePoints(decoded))}});
    }
    if (losses > 0) AddResult(result, "conversion_loss", {{"count", std::to_string(losses)}});
    return decoded;
}

// Replaces text inside `container` (0 for the document) and keeps the index in step. Only the
// containing elements and those after the change are touched, so building a file element by element
// stays linear in its size.
void MarkupDocument::Impl::Replace(uint32_t container, size_t pos, size_t oldLength,
                                   std::string_view replacement) {
    text.replace(pos, oldLength, replacement);
    // The cached attribute list is dropped at once, since its spans refer to the text before the
    // change.
    listed = 0;
    const auto delta = static_cast<ptrdiff_t>(replacement.size()) - static_cast<ptrdiff_t>(oldLength);
    for (uint32_t node = container;; node = elements[node].parent) {
        // Children after the change, walked back from the last one (the first child's previous link).
        const uint32_t first = elements[node].firstChild;
        // The last child is the first child's prevSibling; walking back stops at the first child
        // that starts before the end of the replaced range, since every earlier one lies wholly
        // before it.
        for (uint32_t child = first ? elements[first].prevSibling : 0; child != 0;) {
            if (elements[child].start < pos + oldLength) break;
            ShiftSubtree(child, delta);
            child = child == first ? 0 : elements[child].prevSibling;
        }
        if (node == 0) break;
        // Each containing element grows or shrinks by delta. Example: inserting 10 bytes at offset
        // 50 inside X shifts X's children starting at 50 or later, adds 10 to X and each ancestor,
        // and shifts the later siblings of X and of each ancestor.
        elements[node].length = static_cast<size_t>(static_cast<ptrdiff_t>(elements[node].length) + delta);
    }
    // The root is left out of the loop above; its length is simply the new text size.
    elements[0].length = text.size();
}

// Moves an element and all its descendants, without recursion.
void MarkupDocument::Impl::ShiftSubtree(uint32_t top, ptrdiff_t delta) {
    // Pre-order walk: down to a first child when there is one, else up to the nearest ancestor
    // with a next sibling; stopping at top keeps top's own siblings, which Replace shifts itself,
    // from moving twice.
    uint32_t node = top;
    while (true) {
        elements[node].start = static_cast<size_t>(static_cast<ptrdiff_t>(elements[node].start) + delta);
        if (elements[node].firstChild != 0) {
            node = elements[node].firstChild;
            continue;
        }
        while (node != top && elements[node].nextSibling == 0)
            node = elements[node].parent;
        if (node == top) return;
        node = elements[node].nextSibling;
    }
}

// Appends the element's markup (with its line break) and returns its index entry for `start`.
MarkupElement MarkupDocument::Impl::NewElement(size_t start, std::string_view name, std::string_view value,
                                               int flags, std::string& markup) const {
    MarkupElement element;
    element.start = start;
    element.nameLength = static_cast<uint32_t>(name.size());
    const size_t from = markup.size();
    markup += '<';
    markup += name;
    // An empty value without CDATA gives a self-closing tag with no end tag, so endTagLength keeps
    // its default.
    if (value.empty() && !(flags & WithCData)) {
        markup += "/>";
        element.flags = MarkupElement::Empty;
        element.startTagLength = markup.size() - from;
    } else {
        markup += '>';
        element.startTagLength = markup.size() - from;
        if (flags & WithCData) {
            std::string inner(value);
            // The 15-byte replacement itself contains "]]>", so the search resumes 15 bytes on:
            // "a]]>b" becomes "a]]]]><![CDATA[>b", which a reader joins back into the original.
            for (size_t at = inner.find("]]>"); at != std::string::npos; at = inner.find("]]>", at + 15))
                inner.replace(at, 3, "]]]]><![CDATA[>");
            markup += "<![CDATA[" + inner + "]]>";
        } else {
            markup += EscapeMarkupText(value);
        }
        const size_t endTag = markup.size();
        markup += "</";
        markup += name;
        markup += '>';
        element.endTagLength = markup.size() - endTag;
    }
    // length covers the element up to its end tag; the line break after it belongs to the parent's
    // content.
    element.length = markup.size() - from;
    markup += "\r\n";
    return element;
}

const std::vector<AttributeSpan>& MarkupDocument::Impl::AttributesOf(uint32_t index) {
    // The list is cached for one element; the returned reference stays valid only until a call for
    // another element or any text change.
    if (listed == index) return attributes;
    const std::string_view tag = StartTagOf(index);
    attributes.clear();
    for (AttributeSpan span = NextAttribute(tag, FirstAttributePosition(tag)); span.found;
         span = NextAttribute(tag, span.end))
        attributes.push_back(span);
    listed = index;
    return attributes;
}

uint32_t MarkupDocument::Impl::Append(const MarkupElement& element) {
    // Only adds the index entry; links to parent and siblings are made by the caller through
    // MarkupParser.
    elements.push_back(element);
    return static_cast<uint32_t>(elements.size() - 1);
}

MarkupDocument::MarkupDocument() : m_impl(std::make_unique<Impl>()) {}

MarkupDocument::~MarkupDocument() = default;

bool MarkupDocument::LoadFile(const std::string& path) {
    Impl& d = *m_impl;
    // The log and the document are cleared first, so a failed load leaves an empty document and a
    // log saying why.
    d.result.clear();
    d.Clear();
    std::string bytes;
    bool truncated = false;
    if (!ReadWholeFile(path, bytes, truncated)) {
        AddResult(d.result, "file_error", {{"msg", ErrorText()}});
        return false;
    }
    // The logged length is the number of bytes read, before any mark is stripped or the text
    // converted.
    AddResult(d.result, "read", {{"length", std::to_string(bytes.size())}});
    if (truncated) AddResult(d.result, "truncation_error");
    std::string text = d.Decode(bytes);
    const size_t nulls = text.find('\0') == std::string::npos
                             ? 0
                             : static_cast<size_t>(std::count(text.begin(), text.end(), '\0'));
    if (nulls > 0) {
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        AddResult(d.result, "nulls_removed", {{"count", std::to_string(nulls)}});
    }
    d.text = std::move(text);
    if (d.Parse()) return true;
    // A text that does not parse is dropped, leaving an empty document; its problems remain in the
    // log.
    d.Clear();
    return false;
}

bool MarkupDocument::SetDocument(const std::string& text) {
    Impl& d = *m_impl;
    d.result.clear();
    d.text = text;
    // The encoding is reset, so a later SaveFile picks its target from the declaration in this
    // text; unlike LoadFile, a text that fails to parse is kept.
    d.fileEncoding = EncodingKind::Utf8;
    d.fileUtf8Bom = false;
    return d.Parse();
}

const std::string& MarkupDocument::GetDocument() const {
    return m_impl->text;
}

// Picks the target encoding (the loaded file's UTF-16, else the declaration, else UTF-8) and converts.
void MarkupDocument::Impl::Encode(std::string& bytes, std::string& encodingName) {
    size_t losses = 0;
    EncodingKind kind = fileEncoding;
    // Only a loaded UTF-16 file keeps its encoding on save; otherwise the declaration in the
    // current text decides, read at save time so an edited declaration takes effect.
    encodingName = kind == EncodingKind::Utf16LE   ? "UTF-16LE"
                   : kind == EncodingKind::Utf16BE ? "UTF-16BE"
                                                   : "";
    if (kind == EncodingKind::Utf8) {
        encodingName = text.empty() ? "" : DeclaredXmlEncoding(text);
        if (encodingName.empty()) encodingName = "UTF-8";
        kind = ClassifyEncoding(encodingName);
    }
    if (kind == EncodingKind::Utf8) {
        // UTF-8 output is the text itself, with the mark added back only when the loaded file had
        // one.
        bytes = fileUtf8Bom ? "\xEF\xBB\xBF" + text : text;
        return;
    }
    if (kind != EncodingKind::Other) {
        // UTF-16 is written with its mark: without one, no reader could tell it from bytes.
        const bool bigEndian = kind == EncodingKind::Utf16BE;
        bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        bytes += Utf8ToUtf16(text, bigEndian, losses);
    } else if (!IconvConvert(text, "UTF-8", encodingName, bytes, losses)) {
        AddResult(result, "converted_from",
                  {{"encoding", "UTF-8"}, {"msg", "unknown encoding " + encodingName}});
        encodingName = "UTF-8";
        bytes = text;
        return;
    }
    AddResult(result, "converted_from",
              {{"encoding", encodingName}, {"length", std::to_string(CountCodePoints(text))}});
    if (losses > 0) AddResult(result, "conversion_loss", {{"count", std::to_string(losses)}});
}

bool MarkupDocument::SaveFile(const std::string& path) {
    Impl& d = *m_impl;
    d.result.clear();
    std::string bytes, encoding;
    // Encoding cannot fail the save; only the file write can.
    d.Encode(bytes, encoding);
    if (!WriteWholeFile(path, bytes)) {
        AddResult(d.result, "file_error", {{"msg", ErrorText()}});
        return false;
    }
    AddResult(d.result, "write", {{"encoding", encoding}, {"length", std::to_string(bytes.size())}});
    return true;
}

void MarkupDocument::ResetPosition() {
    // The cursor returns to before the first top-level element.
    m_impl->parent = 0;
    m_impl->current = 0;
}

bool MarkupDocument::FindElement(std::string_view name) {
    Impl& d = *m_impl;
    // A document with only the root entry has no elements to find.
    if (d.elements.size() <= 1) return false;
    // The search starts after the current element, or at the parent's first child when there is
    // none, so calling FindElement with the same name again steps to the next matching sibling. An
    // empty name matches any element; on failure current is unchanged.
    uint32_t at = d.current ? d.elements[d.current].nextSibling : d.elements[d.parent].firstChild;
    for (; at != 0; at = d.elements[at].nextSibling) {
        if (name.empty() || d.NameOf(at) == name) {
            d.current = at;
            return true;
        }
    }
    return false;
}

bool MarkupDocument::IntoElement() {
    Impl& d = *m_impl;
    if (d.current == 0) return false;
    // The found element becomes the parent and current is cleared, so the next FindElement starts
    // at its first child.
    d.parent = d.current;
    d.current = 0;
    return true;
}

bool MarkupDocument::OutOfElement() {
    Impl& d = *m_impl;
    if (d.parent == 0) return false;
    // The former parent becomes current again, so a following FindElement continues with its
    // siblings.
    d.current = d.parent;
    d.parent = d.elements[d.parent].parent;
    return true;
}

std::string MarkupDocument::GetAttribute(std::string_view name) const {
    Impl& d = *m_impl;
    // With no current element, or no such attribute, the result is empty, the same as an attribute
    // whose value is empty.
    if (d.current == 0) return {};
    const std::string_view tag = d.StartTagOf(d.current);
    // The first of equal names counts, as in FindAttribute.
    for (const AttributeSpan& span : d.AttributesOf(d.current))
        if (span.HasName(tag, name)) return DecodeMarkupEntities(span.value);
    return {};
}

bool MarkupDocument::SetAttribute(const std::string& name, const std::string& value) {
    Impl& d = *m_impl;
    if (d.current == 0 || !IsMarkupName(name)) return false;
    const MarkupElement e = d.elements[d.current];
    // The value is escaped before insertion, and the check below compares against the same escaped
    // form.
    const std::string attribute = name + "=\"" + EscapeMarkupAttribute(value) + "\"";
    const std::string_view tag = std::string_view(d.text).substr(e.start, e.startTagLength);
    const AttributeSpan span = FindAttribute(tag, name);
    size_t pos, oldLength = 0;
    std::string replacement = attribute;
    if (span.found) {
        pos = span.begin;
        oldLength = span.end - span.begin;
    } else {
        // New attributes go after the last one, before any white space and "/>" or ">".
        pos = e.startTagLength - 1;
        // Example: in <a x="1" /> pos starts at the '>', steps back over '/' and the space, and
        // the text  y="2" goes in there, giving <a x="1" y="2" />.
        if ((e.flags & MarkupElement::Empty) && tag[pos - 1] == '/') --pos;
        while (pos > 1 + e.nameLength && std::strchr(" \t\r\n", tag[pos - 1]))
            --pos;
        replacement = " " + attribute;
    }
    // A malformed tag (a dangling "=", an open quote) could swallow the new attribute; leave it alone then.
    std::string changedTag(tag);
    changedTag.replace(pos, oldLength, replacement);
    const AttributeSpan check = FindAttribute(changedTag, name);
    if (!check.found || check.value != EscapeMarkupAttribute(value)) return false;
    // Replace works inside the current element, shifting its children and resizing it and its
    // ancestors; it does not know start tag lengths, so that one is set here.
    d.Replace(d.current, e.start + pos, oldLength, replacement);
    d.elements[d.current].startTagLength = changedTag.size();
    return true;
}

bool MarkupDocument::AddElement(const std::string& name, const std::string& value, int flags) {
    Impl& d = *m_impl;
    if (!IsMarkupName(name)) return false;
    std::string markup;
    MarkupElement element;
    if (d.current != 0) {
        // After the current element and its line break.
        size_t pos = d.EndOf(d.current);
        // The new sibling goes after a CRLF or LF that follows the current element, so it starts
        // on its own line.
        if (d.text.compare(pos, 2, "\r\n") == 0)
            pos += 2;
        else if (pos < d.text.size() && d.text[pos] == '\n')
            pos += 1;
        element = d.NewElement(pos, name, value, flags, markup);
        // Replace runs before the new entry is linked: linked first, it would count as a following
        // sibling and be shifted again by its own length.
        d.Replace(d.parent, pos, 0, markup);
        const uint32_t added = d.Append(element);
        MarkupParser::LinkAfter(d.elements, d.current, added);
        // The new element becomes current, so repeated AddElement calls build siblings in order.
        d.current = added;
        return true;
    }
    const MarkupElement p = d.elements[d.parent];
    if (d.parent != 0 && (p.flags & MarkupElement::Empty)) {
        // "<p/>" becomes "<p>\r\n<child/>\r\n</p>": the parent gets a start and an end tag.
        std::string rewritten = d.text.substr(p.start, p.length - 2) + ">\r\n";
        const size_t startTag = rewritten.size() - 2;
        element = d.NewElement(p.start + rewritten.size(), name, value, flags, rewritten);
        rewritten += "</" + std::string(d.NameOf(d.parent)) + ">";
        // Replace runs on p's parent, so p's later siblings and ancestors move; p itself starts
        // before the change and is left alone, so its lengths are set by hand below.
        d.Replace(p.parent, p.start, p.length, rewritten);
        MarkupElement& changed = d.elements[d.parent];
        changed.flags &= ~MarkupElement::Empty;
        changed.startTagLength = startTag;
        changed.endTagLength = 3 + changed.nameLength;
        changed.length = rewritten.size();
    } else {
        // At the end of the parent's content (the whole text at the top level).
        const size_t pos = d.parent ? p.start + p.length - p.endTagLength : d.text.size();
        // A parent with nothing between its tags, such as <p></p>, first gets a line break so the
        // child starts on its own line; the child's start is moved past it.
        if (d.parent && pos == p.start + p.startTagLength) markup = "\r\n";
        element = d.NewElement(pos + markup.size(), name, value, flags, markup);
        d.Replace(d.parent, pos, 0, markup);
    }
    // Either way the new element becomes the parent's last child and the new current; the cursor
    // does not move into it.
    d.current = d.Append(element);
    MarkupParser::LinkLastChild(d.elements, d.parent, d.current);
    return true;
}

std::string MarkupDocument::GetResult() const {
    // Returns a copy of the log, which is cleared at the start of each LoadFile, SetDocument and
    // SaveFile and so covers only the latest of them.
    return m_impl->result;
}
