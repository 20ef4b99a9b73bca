// The command line's one number parser, shared by key targets, key codes and the lighting settings.
#include "ctl/CtlKeyNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Catches text that is not wholly a number taken as one, and a number past int range wrapping around.
TEST(CtlNumbers, DecimalAndHexadecimalOnlyWholeAndInRange) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"0x1F", 31},
        {"0X1f", 31},
        {"2147483647", 2147483647},
        {"0x7FFFFFFF", 2147483647},
        {"-1", -1},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"12a", std::nullopt},
        {" 1", std::nullopt},
        {"+1", std::nullopt},
        {"2147483648", std::nullopt},
        {"0x80000000", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

} // namespace
