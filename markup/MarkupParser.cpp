// Builds the element index of a markup text in one pass, noting the syntax problems it meets.
#include "markup/MarkupParser.h"

#include <array>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Only these four bytes end an end tag's name; any other control byte stays part of the name.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes from 0x80 up are accepted so that a UTF-8 lead byte can start a name. Digits, "-" and "."
// cannot start one, so "<1" or "< a" is reported as first_tag_syntax.
bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

// A tag name runs until white space or a character that ends or structures the tag; a table, as every
// start tag's name is read byte by byte.
constexpr std::array<bool, 256> kTagNameEnds = [] {
    // The table starts all false; only the listed bytes end a name, so "-", ".", digits and high
    // bytes continue it.
    std::array<bool, 256> table{};
    for (char c : std::string_view(" \t\r\n/><\"'="))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool EndsTagName(char c) {
    return kTagNameEnds[static_cast<unsigned char>(c)];
}

// Position of the first ">" or "<" at or after i that stands outside quotes; n when there is none or a
// quote never closes. Long attribute lists dominate the parse, so the tag is read sixteen bytes at a
// time and the quotes are followed through each block's bit masks, one load per block.
size_t FindTagEnd(const char* s, size_t i, size_t n) {
    // The quote state carries over from the last full block into the byte-by-byte tail below.
    char quote = 0; // the open quote, 0 outside a value
#if defined(__SSE2__)
    const __m128i gt = _mm_set1_epi8('>'), lt = _mm_set1_epi8('<');
    const __m128i dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
    // Only whole 16-byte blocks go through here; the fewer than 16 bytes left over go to the
    // scalar loop.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const auto doubles = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, dq)));
        const auto singles = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sq)));
        const auto ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, lt))));
        // Every quote, "<" and ">" position in the block, as bits 0 to 15; handled bits are
        // cleared as the scan moves right.
        unsigned pending = doubles | singles | ends;
        while (true) {
            // Inside a value only its closing quote counts.
            const unsigned wanted = quote == 0 ? ~0u : quote == '"' ? doubles : singles;
            const unsigned candidates = pending & wanted;
            if (candidates == 0) break;
            const auto bit = static_cast<unsigned>(__builtin_ctz(candidates));
            // Clears the handled bit and every bit below it. For bit 3, (2 << 3) - 1 is 0b1111,
            // which removes positions 0 to 3.
            pending &= ~((2u << bit) - 1);
            if (quote != 0) {
                quote = 0;
                continue;
            }
            const char c = s[i + bit];
            if (c == '>' || c == '<') return i + bit;
            // An opening quote; from the next round only that quote kind's mask is searched.
            quote = c;
        }
    }
#endif
    // The same state machine one byte at a time. It handles the tail, or the whole tag when SSE2
    // is not available.
    for (; i < n; ++i) {
        const char c = s[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '>' || c == '<') {
            return i;
        } else if (c == '"' || c == '\'') {
            quote = c;
        }
    }
    return n;
}

} // namespace

MarkupParser::MarkupParser(std::string_view text, std::vector<MarkupElement>& elements,
                           std::vector<MarkupProblem>& problems)
    : m_text(text), m_elements(elements), m_problems(problems) {}

// Element 0 stands for the whole text and real elements start at index 1. So 0 in firstChild or
// nextSibling means none, and a parent of 0 means top level.
bool MarkupParser::Parse() {
    m_elements.clear();
    m_problems.clear();
    MarkupElement document;
    document.length = m_text.size();
    m_elements.push_back(document);
    // Most documents have an element per 16 bytes or fewer; reserving avoids repeated copies of the index.
    m_elements.reserve(m_text.size() / 16 + 1);
    m_open.reserve(32);
    const char* s = m_text.data();
    const size_t n = m_text.size();
    size_t pos = 0;
    while (pos < n) {
        // Text between tags is never examined; memchr jumps straight to the next "<".
        const void* hit = std::memchr(s + pos, '<', n - pos);
        if (!hit) break;
        const size_t lt = static_cast<size_t>(static_cast<const char*>(hit) - s);
        // A "<" as the last byte yields '\0', which matches no branch until the lt + 1 >= n test.
        const char c = lt + 1 < n ? s[lt + 1] : '\0';
        if (c == '/') {
            pos = EndTag(lt);
        } else if (c == '?') {
            // Processing instructions, the XML declaration included, are skipped whole up to "?>".
            pos = SkipPast(lt + 2, "?>", "unterminated_tag_syntax", lt);
        } else if (c == '!') {
            pos = Exclamation(lt);
        } else if (IsNameStart(c)) {
            pos = StartTag(lt);
        } else if (lt + 1 >= n) {
            Problem("unterminated_tag_syntax", lt);
            break;
        } else {
            Problem("first_tag_syntax", lt);
            pos = lt + 1;
        }
    }
    CloseUnended(n);
    // Both root problems below are logged without marking the text ill-formed, but Parse still
    // returns false. For example, "<a/><b/>" logs root_has_sibling at offset 4 with the name "b".
    const uint32_t root = m_elements[0].firstChild;
    if (root == 0) {
        Problem("no_root_element", 0);
    } else if (m_elements[root].nextSibling != 0) {
        const uint32_t second = m_elements[root].nextSibling;
        Problem("root_has_sibling", m_elements[second].start, NameOf(second));
    }
    // The ill-formed verdict is also stored on element 0, where it stays with the index.
    if (m_illFormed) m_elements[0].flags |= MarkupElement::IllFormed;
    return !m_illFormed && root != 0 && m_elements[root].nextSibling == 0;
}

// The name ends at the first terminator. FindTagEnd then skips quoted values, so a ">" inside an
// attribute value does not end the tag.
size_t MarkupParser::StartTag(size_t lt) {
    const char* s = m_text.data();
    const size_t n = m_text.size();
    size_t i = lt + 1;
    while (i < n && !EndsTagName(s[i]))
        ++i;
    const size_t nameLength = i - lt - 1;
    i = FindTagEnd(s, i, n);
    // No element is recorded for the broken tag, and returning i resumes the scan at the new "<".
    if (i < n && s[i] == '<') {
        // A new tag starts before this one ended: report it and parse on from the new tag.
        Problem("unterminated_tag_syntax", lt, m_text.substr(lt + 1, nameLength));
        return i;
    }
    if (i >= n) {
        Problem("unterminated_tag_syntax", lt, m_text.substr(lt + 1, nameLength));
        return n;
    }
    const auto index = static_cast<uint32_t>(m_elements.size());
    MarkupElement element;
    element.start = lt;
    element.startTagLength = i - lt + 1;
    element.nameLength = static_cast<uint32_t>(nameLength);
    // For "<br/>" at offset 0: nameLength is 2 and i is 4, so s[3] is "/". The element is empty
    // with startTagLength and length both 5.
    const bool empty = s[i - 1] == '/' && i - 1 > lt + nameLength;
    if (empty) {
        element.flags = MarkupElement::Empty;
        element.length = element.startTagLength;
    }
    m_elements.push_back(element);
    // The element becomes the last child of the innermost open element, or of element 0 when none
    // is open. An empty element is never pushed, since no end tag will close it.
    LinkLastChild(m_elements, m_open.empty() ? 0 : m_open.back(), index);
    if (!empty) Push(index);
    return i + 1;
}

// The name runs to white space or a tag delimiter; anything after it up to ">" is ignored.
size_t MarkupParser::EndTag(size_t lt) {
    const char* s = m_text.data();
    const size_t n = m_text.size();
    size_t i = lt + 2;
    while (i < n && !IsSpace(s[i]) && s[i] != '>' && s[i] != '<')
        ++i;
    const std::string_view name = m_text.substr(lt + 2, i - lt - 2);
    while (i < n && s[i] != '>' && s[i] != '<')
        ++i;
    if (i >= n || s[i] == '<') {
        Problem("unterminated_tag_syntax", lt, name);
        return i;
    }
    const size_t end = i + 1;
    // The usual case: the end tag matches the innermost open element.
    if (!m_open.empty() && NameOf(m_open.back()) == name) {
        Close(m_open.back(), end, end - lt);
        Pop();
        return end;
    }
    // Once the name is known to be open, the unwinding loop below must reach it before the stack
    // empties.
    if (!IsOpen(name)) {
        Problem("lone_end_tag", lt, name);
        return end;
    }
    // Elements opened inside the matching one and never closed end where this end tag starts.
    while (NameOf(m_open.back()) != name) {
        const uint32_t unended = m_open.back();
        Problem("unended_start_tag", m_elements[unended].start, NameOf(unended));
        Close(unended, lt, 0);
        Pop();
    }
    Close(m_open.back(), end, end - lt);
    Pop();
    return end;
}

size_t MarkupParser::Exclamation(size_t lt) {
    const std::string_view rest = m_text.substr(lt);
    // The full "<!--" and "<![CDATA[" are tested before the shorter "<!-" and "<![" prefixes,
    // which only catch malformed openings.
    if (rest.substr(0, 4) == "<!--") return SkipPast(lt + 4, "-->", "comment_tag_syntax", lt);
    if (rest.substr(0, 9) == "<![CDATA[") return SkipPast(lt + 9, "]]>", "cdata_section_syntax", lt);
    // Returning lt + 2 resumes scanning right after "<!", so the following text is parsed as
    // usual.
    if (rest.substr(0, 3) == "<!-") {
        Problem("comment_tag_syntax", lt);
        return lt + 2;
    }
    if (rest.substr(0, 3) == "<![") {
        Problem("cdata_section_syntax", lt);
        return lt + 2;
    }
    if (rest.substr(0, 9) == "<!DOCTYPE") {
        const size_t end = DoctypeEnd(lt + 9);
        if (end == std::string_view::npos) {
            Problem("doctype_tag_syntax", lt);
            return m_text.size();
        }
        return end;
    }
    // Any other "<!" construct ends at the next ">", with no quote handling.
    return SkipPast(lt + 2, ">", "exclamation_tag_syntax", lt);
}

size_t MarkupParser::SkipPast(size_t from, std::string_view terminator, const char* problem, size_t lt) {
    // A start offset past the end counts as "terminator not found".
    const size_t at = from <= m_text.size() ? m_text.find(terminator, from) : std::string_view::npos;
    if (at == std::string_view::npos) {
        Problem(problem, lt);
        return m_text.size();
    }
    return at + terminator.size();
}

// The document type may hold an internal subset in brackets, with quoted literals that contain ">".
size_t MarkupParser::DoctypeEnd(size_t from) const {
    // Example: in <!DOCTYPE a [<!ENTITY x "p>q">]> the quoted ">" is skipped and the entity's ">"
    // comes at depth 1, so the end is just past the final ">".
    int depth = 0;
    for (size_t i = from; i < m_text.size(); ++i) {
        const char c = m_text[i];
        if (c == '"' || c == '\'') {
            const size_t close = m_text.find(c, i + 1);
            if (close == std::string_view::npos) return std::string_view::npos;
            i = close;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (c == '>' && depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// The length runs from the "<" of the start tag to end. An endTagLength of 0 marks an element that
// was closed without its own end tag.
void MarkupParser::Close(uint32_t index, size_t end, size_t endTagLength) {
    MarkupElement& element = m_elements[index];
    element.length = end - element.start;
    element.endTagLength = endTagLength;
}

// At the end of the text, every element still open is logged and ends at the text's end.
void MarkupParser::CloseUnended(size_t end) {
    while (!m_open.empty()) {
        const uint32_t unended = m_open.back();
        Problem("unended_start_tag", m_elements[unended].start, NameOf(unended));
        Close(unended, end, 0);
        Pop();
    }
}

// The per-name count of open elements is built only on the first mismatched end tag. From then on
// Push and Pop keep it current, so a well-formed text never fills the map.
bool MarkupParser::IsOpen(std::string_view name) {
    if (!m_counting) {
        m_counting = true;
        for (uint32_t index : m_open)
            ++m_openCount[NameOf(index)];
    }
    auto it = m_openCount.find(name);
    return it != m_openCount.end() && it->second > 0;
}

void MarkupParser::Push(uint32_t index) {
    m_open.push_back(index);
    if (m_counting) ++m_openCount[NameOf(index)];
}

void MarkupParser::Pop() {
    if (m_counting) --m_openCount[NameOf(m_open.back())];
    m_open.pop_back();
}

// The name starts right after "<" and was measured by StartTag.
std::string_view MarkupParser::NameOf(uint32_t index) const {
    const MarkupElement& element = m_elements[index];
    return m_text.substr(element.start + 1, element.nameLength);
}

// Only the two root problems leave the text well-formed. Past kMaxProblems, problems are no longer
// logged but still mark the text ill-formed.
void MarkupParser::Problem(const char* name, size_t offset, std::string_view tagName) {
    m_illFormed = m_illFormed ||
                  (std::strcmp(name, "no_root_element") != 0 && std::strcmp(name, "root_has_sibling") != 0);
    if (m_problems.size() < kMaxProblems) m_problems.push_back({name, offset, tagName});
}

// Siblings form a list whose first child's prevSibling points to the last child, so appending
// takes constant time. With children 2 and 5, element 2's prevSibling is 5 and element 5's
// prevSibling is 2; an only child points to itself.
void MarkupParser::LinkLastChild(std::vector<MarkupElement>& elements, uint32_t parent, uint32_t child) {
    MarkupElement& p = elements[parent];
    elements[child].parent = parent;
    elements[child].nextSibling = 0;
    if (p.firstChild == 0) {
        p.firstChild = child;
        elements[child].prevSibling = child;
        return;
    }
    const uint32_t first = p.firstChild;
    const uint32_t last = elements[first].prevSibling;
    elements[last].nextSibling = child;
    elements[child].prevSibling = last;
    elements[first].prevSibling = child;
}

// When inserting after the last child, the first child's prevSibling is moved to the new child so
// the wrap-around link still reaches the end.
void MarkupParser::LinkAfter(std::vector<MarkupElement>& elements, uint32_t after, uint32_t child) {
    const uint32_t parent = elements[after].parent;
    const uint32_t next = elements[after].nextSibling;
    elements[child].parent = parent;
    elements[child].prevSibling = after;
    elements[child].nextSibling = next;
    if (next != 0)
        elements[next].prevSibling = child;
    else
        elements[elements[parent].firstChild].prevSibling = child;
    elements[after].nextSibling = child;
}
