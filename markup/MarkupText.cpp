// Escaping and entity decoding of markup text, and the small UTF-8 helpers the engine shares.
#include "markup/MarkupText.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// One table row: an entity name as it stands between "&" and ";", and the code point it decodes
// to.
struct NamedEntity {
    std::string_view name;
    uint32_t codePoint;
};

// The Latin-1 entities name U+00A0..U+00FF in order.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Symbols, Greek letters and the special characters of HTML 4, plus the XML "apos".
constexpr NamedEntity kOtherEntities[] = {
    {"quot", 34},     {"amp", 38},       {"apos", 39},      {"lt", 60},       {"gt", 62},
    {"OElig", 338},   {"oelig", 339},    {"Scaron", 352},   {"scaron", 353},  {"Yuml", 376},
    {"fnof", 402},    {"circ", 710},     {"tilde", 732},    {"Alpha", 913},   {"Beta", 914},
    {"Gamma", 915},   {"Delta", 916},    {"Epsilon", 917},  {"Zeta", 918},    {"Eta", 919},
    {"Theta", 920},   {"Iota", 921},     {"Kappa", 922},    {"Lambda", 923},  {"Mu", 924},
    {"Nu", 925},      {"Xi", 926},       {"Omicron", 927},  {"Pi", 928},      {"Rho", 929},
    {"Sigma", 931},   {"Tau", 932},      {"Upsilon", 933},  {"Phi", 934},     {"Chi", 935},
    {"Psi", 936},     {"Omega", 937},    {"alpha", 945},    {"beta", 946},    {"gamma", 947},
    {"delta", 948},   {"epsilon", 949},  {"zeta", 950},     {"eta", 951},     {"theta", 952},
    {"iota", 953},    {"kappa", 954},    {"lambda", 955},   {"mu", 956},      {"nu", 957},
    {"xi", 958},      {"omicron", 959},  {"pi", 960},       {"rho", 961},     {"sigmaf", 962},
    {"sigma", 963},   {"tau", 964},      {"upsilon", 965},  {"phi", 966},     {"chi", 967},
    {"psi", 968},     {"omega", 969},    {"thetasym", 977}, {"upsih", 978},   {"piv", 982},
    {"ensp", 8194},   {"emsp", 8195},    {"thinsp", 8201},  {"zwnj", 8204},   {"zwj", 8205},
    {"lrm", 8206},    {"rlm", 8207},     {"ndash", 8211},   {"mdash", 8212},  {"lsquo", 8216},
    {"rsquo", 8217},  {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221},  {"bdquo", 8222},
    {"dagger", 8224}, {"Dagger", 8225},  {"bull", 8226},    {"hellip", 8230}, {"permil", 8240},
    {"prime", 8242},  {"Prime", 8243},   {"lsaquo", 8249},  {"rsaquo", 8250}, {"oline", 8254},
    {"frasl", 8260},  {"euro", 8364},    {"image", 8465},   {"weierp", 8472}, {"real", 8476},
    {"trade", 8482},  {"alefsym", 8501}, {"larr", 8592},    {"uarr", 8593},   {"rarr", 8594},
    {"darr", 8595},   {"harr", 8596},    {"crarr", 8629},   {"lArr", 8656},   {"uArr", 8657},
    {"rArr", 8658},   {"dArr", 8659},    {"hArr", 8660},    {"forall", 8704}, {"part", 8706},
    {"exist", 8707},  {"empty", 8709},   {"nabla", 8711},   {"isin", 8712},   {"notin", 8713},
    {"ni", 8715},     {"prod", 8719},    {"sum", 8721},     {"minus", 8722},  {"lowast", 8727},
    {"radic", 8730},  {"prop", 8733},    {"infin", 8734},   {"ang", 8736},    {"and", 8743},
    {"or", 8744},     {"cap", 8745},     {"cup", 8746},     {"int", 8747},    {"there4", 8756},
    {"sim", 8764},    {"cong", 8773},    {"asymp", 8776},   {"ne", 8800},     {"equiv", 8801},
    {"le", 8804},     {"ge", 8805},      {"sub", 8834},     {"sup", 8835},    {"nsub", 8836},
    {"sube", 8838},   {"supe", 8839},    {"oplus", 8853},   {"otimes", 8855}, {"perp", 8869},
    {"sdot", 8901},   {"lceil", 8968},   {"rceil", 8969},   {"lfloor", 8970}, {"rfloor", 8971},
    {"lang", 9001},   {"rang", 9002},    {"loz", 9674},     {"spades", 9824}, {"clubs", 9827},
    {"hearts", 9829}, {"diams", 9830},
};

// Merges both tables into one vector sorted by name, built on the first call and kept for the rest
// of the run; LookupNamedEntity binary-searches it and NamedEntityCount reports its size.
const std::vector<NamedEntity>& SortedEntities() {
    static const std::vector<NamedEntity> table = [] {
        std::vector<NamedEntity> all;
        // A Latin-1 name's index is its offset from U+00A0: index 0 "nbsp" gets 0xA0, index 9
        // "copy" gets 0xA9 and the last, index 95 "yuml", gets 0xFF.
        for (size_t i = 0; i < kLatin1Names.size(); ++i)
            all.push_back({kLatin1Names[i], static_cast<uint32_t>(0xA0 + i)});
        for (const NamedEntity& e : kOtherEntities)
            all.push_back(e);
        // Names compare byte by byte, so case counts and upper-case names sort before lower-case
        // ones; "Alpha" and "alpha" stay separate rows. The comparison lower_bound uses in
        // LookupNamedEntity must match this order.
        std::sort(all.begin(), all.end(),
                  [](const NamedEntity& a, const NamedEntity& b) { return a.name < b.name; });
        return all;
    }();
    return table;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Value of one hexadecimal digit in either case, or -1 for any other character, which makes
// NumericReference give up.
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Zero is refused along with surrogates and values past U+10FFFF because NumericReference uses 0
// to mean "not a character", so "&#0;" stays as text.
bool IsReferenceCodePoint(uint32_t cp) {
    return cp != 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Decodes "#N" or "#xH" (the text between "&" and ";"); 0 when it is not a usable character.
uint32_t NumericReference(std::string_view body) {
    // A lone "#" or any body not starting with '#' is not a numeric reference.
    if (body.size() < 2 || body[0] != '#') return 0;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    std::string_view digits = body.substr(hex ? 2 : 1);
    // Eight digits bound the accumulator: "FFFFFFFF" and "99999999" both fit in 32 bits, so the
    // loop cannot overflow; longer digit runs, even padded with zeros, are refused.
    if (digits.empty() || digits.size() > 8) return 0;
    uint32_t value = 0;
    for (char c : digits) {
        const int d = hex ? HexValue(c) : (IsDigit(c) ? c - '0' : -1);
        if (d < 0) return 0;
        // "#x41" gives 4 * 16 + 1 = 65, the letter A; "#65" gives the same value in decimal.
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    return IsReferenceCodePoint(value) ? value : 0;
}

// The longest entity name ("thetasym") is 8 letters; a numeric reference needs at most "#x" + 8 digits.
constexpr size_t kMaxReferenceLength = 10;

std::string Escape(std::string_view value, bool quotes) {
    std::string out;
    // Leaves room for about one escape per eight input bytes before the string reallocates; each
    // escape adds 3 to 5 bytes ("<" becomes 4 bytes, a quote 6).
    out.reserve(value.size() + value.size() / 8);
    for (char c : value) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            // Only attribute values escape quotes, since a bare quote would end the quoted value;
            // element text keeps them as they are.
            quotes ? out += "&apos;" : out += c;
            break;
        case '"':
            quotes ? out += "&quot;" : out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

// Binary search in the sorted table; an empty name, an unknown one or one in the wrong case finds
// no row with exactly that name and gives 0.
uint32_t LookupNamedEntity(std::string_view name) {
    const auto& table = SortedEntities();
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const NamedEntity& e, std::string_view n) { return e.name < n; });
    return (it != table.end() && it->name == name) ? it->codePoint : 0;
}

size_t NamedEntityCount() {
    return SortedEntities().size();
}

std::string DecodeMarkupEntities(std::string_view text) {
    // Most values hold no reference at all; they are copied in one step.
    size_t pos = text.find('&');
    if (pos == std::string_view::npos) return std::string(text);
    std::string out;
    // A decoded reference is never longer than its text ("&ne;" is 4 bytes and its result 3), so
    // reserving the input size covers the whole result.
    out.reserve(text.size());
    out.append(text.substr(0, pos));
    while (pos < text.size()) {
        const size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        // The ';' is searched only in a window ending kMaxReferenceLength + 2 bytes after the '&',
        // so a body is at most 10 characters; with the '&' at 0 the window is bytes 0..11. A
        // farther ';' leaves this '&' undecoded.
        const size_t semi =
            text.substr(0, std::min(text.size(), amp + 2 + kMaxReferenceLength)).find(';', amp + 1);
        uint32_t cp = 0;
        if (semi != std::string_view::npos) {
            std::string_view body = text.substr(amp + 1, semi - amp - 1);
            // A body starting with '#' goes to the numeric decoder; anything else, including the
            // empty body of "&;", goes to the name table.
            cp = (!body.empty() && body[0] == '#') ? NumericReference(body) : LookupNamedEntity(body);
        }
        // An unrecognised reference emits only the '&' and resumes right after it, so the rest of
        // the candidate is copied as text and any '&' inside it is tried again: "&x&amp;" gives
        // "&x&".
        if (cp == 0) {
            out += '&';
            pos = amp + 1;
            continue;
        }
        AppendUtf8(out, cp);
        // Scanning resumes after the ';', so decoded output is never decoded a second time:
        // "&amp;lt;" gives "&lt;", not "<".
        pos = semi + 1;
    }
    return out;
}

std::string EscapeMarkupAttribute(std::string_view value) {
    return Escape(value, true);
}

std::string EscapeMarkupText(std::string_view value) {
    return Escape(value, false);
}

void AppendUtf8(std::string& out, uint32_t cp) {
    // Out-of-range and surrogate values become U+FFFD instead of a byte sequence that
    // ValidUtf8Length would refuse.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For U+00E9, 0xE9 >> 6 = 3 gives the lead 0xC3 and 0xE9 & 0x3F = 0x29 gives 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC gives 0xE2, 0x82, 0xAC: the top 4 bits behind 1110, then two 6-bit groups behind
        // 10.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The caller must pass pos < text.size(); the first byte is read without a bounds check.
size_t ValidUtf8Length(std::string_view text, size_t pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(pos);
    if (c < 0x80) return 1;
    size_t len;
    uint32_t cp;
    // 0xC0 and 0xC1 are refused, as they could only start an overlong two-byte form of an ASCII
    // character; continuation bytes 0x80..0xBF and leads 0xF5..0xFF also fall to the last branch.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, not shortened.
    if (text.size() - pos < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds 6 bits: E2 82 AC builds 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

size_t CountCodePoints(std::string_view text) {
    size_t count = 0;
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The first character must be an ASCII letter, '_', ':' or any byte from 0x80; later ones may also
// be a digit, '-' or '.'. "a1" and "x-y" pass, "1a", "-x" and "" fail. Bytes from 0x80 are not
// checked as UTF-8.
bool IsMarkupName(std::string_view name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool letter =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        const bool later = IsDigit(static_cast<char>(c)) || c == '-' || c == '.';
        if (!letter && !(i > 0 && later)) return false;
    }
    return true;
}

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The characters that end an attribute name or unquoted value, as a table: attribute lookups scan
// every tag they are asked about, and a table lookup per byte keeps that scan cheap.
constexpr std::array<bool, 256> kAttributeDelimiters = [] {
    // Starts all false; NUL is not in the list, so it does not end a name.
    std::array<bool, 256> table{};
    for (char c : std::string_view(" \t\r\n=\"'/?!\\<>;"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool IsAttributeDelimiter(char c) {
    return kAttributeDelimiters[static_cast<unsigned char>(c)];
}

// Position of the quote c at or after i, or the size; values are short, so a plain loop beats memchr.
size_t FindQuote(std::string_view s, size_t i, char c) {
    while (i < s.size() && s[i] != c)
        ++i;
    return i;
}

size_t SkipSpace(std::string_view s, size_t i) {
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    return i;
}

size_t SkipName(std::string_view s, size_t i) {
    while (i < s.size() && !IsAttributeDelimiter(s[i]))
        ++i;
    return i;
}

} // namespace

size_t FirstAttributePosition(std::string_view tag) {
    // Steps over the first character and the run of name characters after it: for "<a x='1'>" the
    // result is 2, the space before x.
    return SkipName(tag, tag.empty() ? 0 : 1);
}

AttributeSpan NextAttribute(std::string_view tag, size_t from) {
    size_t i = from;
    while (i < tag.size()) {
        const char c = tag[i];
        if (c == '"' || c == '\'') {
            // A stray quoted token (no name before it) is skipped whole.
            i = std::min(tag.size(), FindQuote(tag, i + 1, c) + 1);
            continue;
        }
        // Spaces, '=', '/', '>' and the other delimiters between attributes are skipped one byte
        // at a time.
        if (IsAttributeDelimiter(c)) {
            ++i;
            continue;
        }
        const size_t nameBegin = i;
        i = SkipName(tag, i);
        const size_t nameLength = i - nameBegin;
        size_t j = SkipSpace(tag, i);
        // No '=' after the name, even past spaces, means a value-less attribute ending right after
        // its name, so the next call reads those spaces again as delimiters.
        if (j >= tag.size() || tag[j] != '=') return {true, nameBegin, i, {}, nameLength};
        j = SkipSpace(tag, j + 1);
        std::string_view value;
        if (j < tag.size() && (tag[j] == '"' || tag[j] == '\'')) {
            const size_t close = FindQuote(tag, j + 1, tag[j]);
            value = tag.substr(j + 1, close - j - 1);
            // An unclosed quoted value takes the rest of the tag.
            j = std::min(tag.size(), close + 1);
        } else {
            const size_t valueBegin = j;
            // An unquoted value ends at the first delimiter, so "y=2/>" gives "2".
            j = SkipName(tag, j);
            value = tag.substr(valueBegin, j - valueBegin);
        }
        // For "<a x='1' y=2/>" the call from 2 returns begin 3, end 8, value "1"; the call from 8
        // returns begin 9, end 12, value "2"; the call from 12 meets only '/' and '>' and returns
        // found false.
        return {true, nameBegin, j, value, nameLength};
    }
    return {};
}

AttributeSpan FindAttribute(std::string_view tag, std::string_view name) {
    // Each span ends at or after the end of its non-empty name, so every step moves forward and
    // the loop ends; with a repeated name the first one wins.
    for (AttributeSpan span = NextAttribute(tag, FirstAttributePosition(tag)); span.found;
         span = NextAttribute(tag, span.end))
        if (span.HasName(tag, name)) return span;
    return {};
}
