// Address keys come from imports and other people's profiles: only a URL of an allowed scheme goes
// to the opener, which would otherwise start a local program or open a local file.
#include "platform/WebAddress.h"

#include "platform/Spawn.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The scheme before the first ':', lower-cased; "" when the text does not start with one. A colon
// followed by a digit is a port ("example.org:8080"), not a scheme.
std::string SchemeOf(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return {};
    if (colon + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[colon + 1]))) return {};
    std::string scheme = text.substr(0, colon);
    for (char& c : scheme) {
        if (!IsAlnum(c) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

// Labels of letters, digits and '-' joined by single dots, at least two of them, an optional port.
bool IsHostName(const std::string& text) {
    const std::string host = text.substr(0, text.find_first_of("/?#"));
    const std::string name = host.substr(0, host.find(':'));
    if (name.empty() || name.find('.') == std::string::npos || !IsAlnum(name.front()) || name.back() == '.' ||
        name.find("..") != std::string::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return IsAlnum(c) || c == '-' || c == '.'; });
}

} // namespace

std::optional<std::string> AddressKeyUrl(const std::string& text) {
    if (text.empty() || std::any_of(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }))
        return std::nullopt;
    const std::string scheme = SchemeOf(text);
    if (scheme.empty()) {
        if (!IsHostName(text)) return std::nullopt;
        return "http://" + (text.find("www.") == std::string::npos ? "www." + text : text);
    }
    const std::string rest = text.substr(scheme.size() + 1);
    if (scheme == "mailto") return rest.empty() ? std::nullopt : std::optional<std::string>(text);
    if (scheme != "http" && scheme != "https" && scheme != "ftp") return std::nullopt;
    // A host must follow: "http:///etc/passwd" names a local file to some openers.
    if (rest.size() < 3 || rest.rfind("//", 0) != 0 || rest[2] == '/' || rest[2] == '\\') return std::nullopt;
    return text;
}

bool OpenWebAddress(const std::string& text) {
    const std::optional<std::string> url = AddressKeyUrl(text);
    return url && SpawnDetached({"xdg-open", *url}) > 0;
}
