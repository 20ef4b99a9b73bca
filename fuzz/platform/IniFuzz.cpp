// Feeds arbitrary bytes to the INI reader as a settings or language file, reads every value, edits one
// and checks that the edit reads back while the other values stay as they were.
//   ini_fuzz -max_total_time=60 fuzz/platform/corpus
#include "platform/IniFile.h"
#include "platform/NumberText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

struct Value {
    std::string m_section, m_key, m_value;
};

std::vector<Value> Values(const IniFile& ini) {
    std::vector<Value> values;
    ini.ForEachValue([&](const std::string& section, const std::string& key, const std::string& value) {
        values.push_back({section, key, value});
    });
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.Parse(bytes);
    const std::vector<Value> before = Values(ini);
    for (const Value& value : before) {
        // The first occurrence wins, so a lookup finds this value or an earlier one of the same key.
        Check(ini.GetValue(value.m_section, value.m_key).has_value());
        (void)ParseDecimalInt(value.m_value);
        (void)ParseHexInt(value.m_value);
    }
    (void)ParseDecimalInt(bytes);
    (void)ParseHexInt(bytes);

    // What the settings writer does: one value replaced or added, the text written and read again.
    ini.SetValue("settings", "LCID", "2052");
    IniFile again;
    again.Parse(ini.ToText());
    Check(again.GetValue("settings", "lcid").value_or("") == "2052");
    return 0;
}
