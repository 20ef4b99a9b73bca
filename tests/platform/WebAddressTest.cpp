// What an address key may open: allowed schemes and host names only, never a path or a program.
#include "platform/WebAddress.h"

#include <gtest/gtest.h>

// Catches an address key that reaches the opener with a local path (a program whose path holds
// "www." or "://"), a scheme that runs or reads something locally, or an argument the opener
// would take for an option; and good addresses refused or given a second "www.".
TEST(AddressKeyUrl, OpensOnlyWebAndMailAddresses) {
    const struct {
        const char* text;
        const char* url; // nullptr: refused
    } cases[] = {
        {"example.org", "http://www.example.org"},
        {"www.example.org/x", "http://www.example.org/x"},
        {"example.org:8080/path?q=1", "http://www.example.org:8080/path?q=1"},
        {"https://example.org", "https://example.org"},
        {"HTTP://localhost:3000/", "HTTP://localhost:3000/"},
        {"ftp://ftp.example.org/pub", "ftp://ftp.example.org/pub"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"/usr/bin/www.evil", nullptr},
        {"/tmp/x://y", nullptr},
        {"./www.tool", nullptr},
        {"~/www.tool", nullptr},
        {"file:///usr/bin/xterm", nullptr},
        {"http:///etc/passwd", nullptr},
        {"https:example.org", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ssh://example.org", nullptr},
        {"mailto:", nullptr},
        {"--help", nullptr},
        {"-x.example.org", nullptr},
        {"example.org/a b", nullptr},
        {"example.org\n/usr/bin/xterm", nullptr},
        {"localhost", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> url = AddressKeyUrl(c.text);
        if (c.url == nullptr)
            EXPECT_EQ(url, std::nullopt) << c.text;
        else
            EXPECT_EQ(url, std::optional<std::string>(c.url)) << c.text;
    }
}
