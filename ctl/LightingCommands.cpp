// molvanectl's lighting commands: the lighting page's model driven from the command line.
#include "ctl/LightingCommands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>

#include "ctl/CtlKeyNames.h"
#include "device/KeyboardLayoutView.h"
#include "lighting/LightingService.h"

namespace {

// Printed to the error stream after a malformed light subcommand, and to the output stream for
// --help.
constexpr const char kLightUsage[] =
    "usage: molvanectl light\n"
    "       molvanectl light select MODE\n"
    "       molvanectl light set [brightness=N] [speed=N] [direction=1|2] [color=RRGGBB] [colorful=0|1]\n"
    "                            [colorindex=0..7] [option1..option6=0..6]\n"
    "'light' lists the effects of the current profile ('*' marks the selected one) and the selected\n"
    "effect's values. 'select' chooses an effect by mode number or name and writes it to the keyboard.\n"
    "'set' changes the selected effect and writes it: only the parameters the effect offers are taken\n"
    "(the list shows them); color is red, green, blue in hex; a color turns multicolour off;\n"
    "colorful=0 keeps the stored color. On the custom per-key effect a color only sets the paint color.\n"
    "With no keyboard connected both store the change, which is sent when the keyboard connects.\n";

constexpr const char kColorsUsage[] =
    "usage: molvanectl colors\n"
    "       molvanectl colors set KEY=RRGGBB ...\n"
    "       molvanectl colors apply\n"
    "'colors' lists the stored per-key colours, which all profiles share. 'set' stores colours for\n"
    "keys named by their name (any case) or code (0x29); other keys keep theirs. 'apply' writes the\n"
    "stored colours to the keyboard; the selected effect must be the custom per-key effect.\n";

// `text` inside a JSON string: quotes, backslashes and control characters escaped.
std::string JsonText(const std::string& text) {
    std::string json;
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json;
}

std::string Lower(std::string text) {
    // Lowercases ASCII through unsigned char so that bytes above 0x7F are never passed to tolower
    // as negative values. Effect names, setting names and key names are all compared through it.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// RRGGBB (an optional leading '#') as a COLORREF, red in the low byte.
std::optional<int> ParseColour(std::string text) {
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    if (text.size() != 6 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    // stol cannot throw here, because exactly six hex digits were checked. Example: "FF8000" gives
    // rgb 0xFF8000. Red 0xFF moves to the low byte, green 0x80 stays in the middle and blue 0x00
    // goes high, giving 0x0080FF.
    const int rgb = static_cast<int>(std::stol(text, nullptr, 16));
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

std::string ColourText(int colour) {
    char text[8];
    // The reverse of ParseColour: 0x0080FF prints "FF8000", red first.
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

std::string CodeText(int code) {
    char text[8];
    // Only the low byte is shown, so 0x129 prints "0x29".
    std::snprintf(text, sizeof text, "0x%02X", code & 0xFF);
    return text;
}

// Each public method carries out one subcommand against the lighting service and returns a CTL_
// code. Results go to m_out; problems go to m_err, prefixed "molvanectl: ".
class Command {
public:
    Command(const LightingCommandContext& context, std::ostream& out, std::ostream& err)
        : m_context(context), m_service(*context.m_service), m_out(out), m_err(err) {}

    int List();
    int ListJson();
    int Select(const std::string& which);
    int Set(const std::vector<std::string>& pairs);
    int ListColours();
    int SetColours(const std::vector<std::string>& pairs);
    int ApplyColours();

private:
    int Fail(int code, const std::string& message) {
        m_err << "molvanectl: " << message << "\n";
        return code;
    }
    std::string EffectName(const LightEffectEntry& effect) const;
    std::string Offered(int bits) const;
    bool LoadPage();
    bool KeyboardPresent() const;
    int NeedKeyboard(const char* command);
    // Says that a change made with no keyboard is stored and reaches the keyboard when it connects.
    int StoredForLater(const char* command);
    int WaitForUpload(const char* command);
    std::optional<int> FindKey(const std::string& text, std::string& error) const;
    bool ParseSetting(const std::string& key, const std::string& value, LightSettingsChange& change,
                      std::string& error) const;

    // Held by reference: the context must outlive the Command. RunLightingCommand keeps the
    // Command local to the call that receives the context.
    const LightingCommandContext& m_context;
    LightingService& m_service;
    std::ostream& m_out;
    std::ostream& m_err;
};

std::string Command::EffectName(const LightEffectEntry& effect) const {
    // The text callback is optional. When it is absent or returns empty text, the name becomes
    // "effect <nameId>".
    std::string name = m_context.m_text ? m_context.m_text(effect.m_nameId) : std::string();
    return name.empty() ? "effect " + std::to_string(effect.m_nameId) : name;
}

std::string Command::Offered(int bits) const {
    std::string text;
    // Words are added in a fixed order, separated by spaces. Example: brightness and speed bits
    // give "brightness speed". Any of the three colour bits add "color", but only the colour
    // button also adds "colorful". No matching bit gives "no settings".
    auto add = [&text](const char* word) { text += text.empty() ? word : std::string(" ") + word; };
    if (bits & kLightBrightness) add("brightness");
    if (bits & kLightSpeed) add("speed");
    if (bits & (kLightDirectionHorizontal | kLightDirectionVertical)) add("direction");
    if (bits & (kLightRgbEditors | kLightColourButton | kLightCustomKeys)) add("color");
    if (bits & kLightColourButton) add("colorful");
    if (bits & (kLightColourSet1 | kLightColourSet2 | kLightColourSet3)) add("colorindex");
    if (bits & kLightOptionGroups) add("option1-6");
    if (bits & kLightCustomKeys) add("per-key colours");
    if (bits & kLightMusic) add("music");
    return text.empty() ? "no settings" : text;
}

bool Command::LoadPage() {
    // Reloads the page model from the service. Every subcommand that reads Page() calls it first,
    // while the colour list and set commands work from stored colours and Layout() without it.
    if (m_service.LoadLightPage().Ok()) return true;
    m_err << "molvanectl: light: the current profile has no lighting effects (no layout or database)\n";
    return false;
}

bool Command::KeyboardPresent() const {
    // A missing callback counts as no keyboard.
    return m_context.m_keyboardPresent && m_context.m_keyboardPresent();
}

int Command::StoredForLater(const char* command) {
    // The controller keeps the upload for the keyboard's arrival; waiting lets the dropped job go.
    if (m_context.m_waitForJobs) (void)m_context.m_waitForJobs();
    m_err << "molvanectl: " << command
          << ": no keyboard connected; the change is stored and will be sent when the keyboard connects\n";
    return CTL_OK;
}

int Command::NeedKeyboard(const char* command) {
    if (KeyboardPresent()) return CTL_OK;
    return Fail(CTL_NO_KEYBOARD, std::string(command) + ": no keyboard connected; nothing was changed");
}

int Command::WaitForUpload(const char* command) {
    // A missing wait callback counts as success. A false result means the change was stored but
    // not uploaded, which is reported as CTL_NO_KEYBOARD.
    if (!m_context.m_waitForJobs || m_context.m_waitForJobs()) return CTL_OK;
    return Fail(CTL_NO_KEYBOARD,
                std::string(command) + ": the change is stored, but the keyboard did not finish the upload");
}

int Command::ListJson() {
    const LightPageModel& page = m_service.Page();
    m_out << "[";
    // The JSON is built by hand. With no effects the output is "[]", otherwise one object per
    // line.
    for (size_t i = 0; i < page.m_effects.size(); ++i) {
        const LightEffectEntry& effect = page.m_effects[i];
        m_out << (i == 0 ? "\n  {" : ",\n  {") << "\"mode\": " << effect.m_mode << ", \"name\": \""
              << JsonText(EffectName(effect))
              << "\", \"selected\": " << (static_cast<int>(i) == page.m_selected ? "true" : "false")
              << ", \"offers\": \"" << JsonText(Offered(effect.m_configFunc)) << "\"}";
    }
    m_out << (page.m_effects.empty() ? "]\n" : "\n]\n");
    return CTL_OK;
}

int Command::List() {
    if (!LoadPage()) return CTL_REFUSED;
    const LightPageModel& page = m_service.Page();
    // JSON output lists only the effects and leaves out the selected effect's values, which only
    // the text form prints below.
    if (m_context.m_json) return ListJson();
    for (size_t i = 0; i < page.m_effects.size(); ++i) {
        const LightEffectEntry& effect = page.m_effects[i];
        m_out << (static_cast<int>(i) == page.m_selected ? "* " : "  ") << effect.m_mode << "\t"
              << EffectName(effect) << "\t(" << Offered(effect.m_configFunc) << ")\n";
    }
    LightModeRecord record;
    // Without a current record only the effect list is printed, still with CTL_OK.
    if (!m_service.CurrentRecord(record)) return CTL_OK;
    m_out << "selected: mode " << record.m_mode << " brightness=" << record.m_brightness << "/"
          << page.m_brightnessMax << " speed=" << record.m_speed << "/" << page.m_speedMax
          << " direction=" << record.m_direction << " color=" << ColourText(record.m_colorValue)
          << " colorful=" << record.m_colorful << " colorindex=" << record.m_colorIndex << "\n";
    return CTL_OK;
}

int Command::Select(const std::string& which) {
    // Read before selecting, so the answer reflects whether a keyboard was present when the
    // command started.
    const bool keyboard = KeyboardPresent();
    if (!LoadPage()) return CTL_REFUSED;
    const LightPageModel& page = m_service.Page();
    // A number matches only by mode, and text matches only by case-insensitive name. So "3" picks
    // mode 3 even if some effect is named "3".
    const std::optional<int> number = ParseNumber(which);
    auto it = std::find_if(page.m_effects.begin(), page.m_effects.end(), [&](const LightEffectEntry& e) {
        return number ? e.m_mode == *number : Lower(EffectName(e)) == Lower(which);
    });
    if (it == page.m_effects.end()) {
        // An effect that the layout has but the page lacks was left out for the current connection
        // mode. That case gets CTL_REFUSED with a reason, while an unknown name or mode gets
        // CTL_USAGE with suggestions.
        const auto& all = m_service.Layout().m_effects;
        if (number && std::any_of(all.begin(), all.end(),
                                  [&](const LightModeRecord& e) { return e.m_mode == *number; }))
            return Fail(CTL_REFUSED,
                        "light select: effect " + which +
                            " is not available in this connection mode (the music effect needs the cable)");
        std::vector<std::string> names;
        for (const LightEffectEntry& effect : page.m_effects)
            names.push_back(EffectName(effect));
        return Fail(CTL_USAGE, "light select: no effect \"" + which + "\"" + DidYouMean(which, names) +
                                   "; 'molvanectl light' lists them");
    }
    // Copied, so the entry used for the messages below does not depend on what SelectEffectMode
    // does to the page.
    const LightEffectEntry effect = *it;
    if (!m_service.SelectEffectMode(effect.m_mode).Ok())
        return Fail(CTL_REFUSED, "light select: the effect could not be stored");
    // Without a keyboard the selection is still reported and CTL_OK returned. StoredForLater
    // explains that the upload waits for the keyboard.
    if (!keyboard) {
        m_out << "selected " << effect.m_mode << " " << EffectName(effect) << "\n";
        return StoredForLater("light select");
    }
    if (int code = WaitForUpload("light select"); code != CTL_OK) return code;
    m_out << "selected " << effect.m_mode << " " << EffectName(effect) << "\n";
    if (effect.m_configFunc & kLightMusic)
        m_out << "the music effect follows the sound while Molvane runs with the lighting page shown\n";
    return CTL_OK;
}

bool Command::ParseSetting(const std::string& key, const std::string& value, LightSettingsChange& change,
                           std::string& error) const {
    const LightPageModel& page = m_service.Page();
    const std::optional<int> number = ParseNumber(value);
    // Bounds are inclusive, and non-numbers fail too. Example: with m_brightnessMax 4,
    // "brightness=5" fails with "brightness takes a number from 0 to 4".
    auto ranged = [&](std::optional<int>& field, int low, int high) {
        if (!number || *number < low || *number > high) {
            error = key + " takes a number from " + std::to_string(low) + " to " + std::to_string(high);
            return false;
        }
        field = number;
        return true;
    };
    if (key == "brightness") return ranged(change.m_brightness, 0, page.m_brightnessMax);
    if (key == "speed") return ranged(change.m_speed, 0, page.m_speedMax);
    if (key == "direction") return ranged(change.m_direction, 1, 2);
    if (key == "colorindex") return ranged(change.m_colourIndex, 0, kColourSetSize - 1);
    // option1 to option6 fill m_options[0] to m_options[5].
    if (key.size() == 7 && key.compare(0, 6, "option") == 0 && key[6] >= '1' && key[6] <= '6')
        return ranged(change.m_options[key[6] - '1'], 0, kOptionChoices - 1);
    if (key == "colorful") {
        // Only the exact text "0" or "1" is accepted, not other numbers.
        if (value != "0" && value != "1") {
            error = "colorful takes 0 or 1";
            return false;
        }
        change.m_colorful = value == "1";
        return true;
    }
    if (key == "color") {
        change.m_colour = ParseColour(value);
        if (!change.m_colour) error = "color takes six hex digits RRGGBB, e.g. color=FF8000";
        return change.m_colour.has_value();
    }
    error = "unknown setting \"" + key + "\"";
    return false;
}

int Command::Set(const std::vector<std::string>& pairs) {
    if (pairs.empty()) return Fail(CTL_USAGE, "light set: name at least one setting, e.g. brightness=3");
    if (!LoadPage()) return CTL_REFUSED;
    LightSettingsChange change;
    // Each pair is split at the first '='. Only the name is lowercased. A repeated setting
    // overwrites the earlier value. The first bad pair stops the command before anything is
    // applied.
    for (const std::string& pair : pairs) {
        const size_t equals = pair.find('=');
        std::string error;
        if (equals == std::string::npos)
            return Fail(CTL_USAGE, "light set: \"" + pair + "\" is not NAME=VALUE");
        if (!ParseSetting(Lower(pair.substr(0, equals)), pair.substr(equals + 1), change, error))
            return Fail(CTL_USAGE, "light set: " + error);
    }
    const bool keyboard = KeyboardPresent();
    const LightPageModel& page = m_service.Page();
    const ServiceOutcome outcome = m_service.ApplySettings(change);
    // A refusal's reason names the setting the selected effect lacks. The message adds what the
    // effect does offer, taken from the page as it stands after ApplySettings.
    if (outcome.m_kind == OutcomeKind::Refused)
        return Fail(CTL_REFUSED, "light set: the selected effect (mode " +
                                     std::to_string(page.m_currentMode) + ") has no " + outcome.m_reason +
                                     " setting; it offers: " + Offered(page.m_configFunc));
    if (!outcome.Ok()) return Fail(CTL_REFUSED, "light set: the change could not be stored");
    if (!keyboard) {
        m_out << "lighting updated\n";
        return StoredForLater("light set");
    }
    if (int code = WaitForUpload("light set"); code != CTL_OK) return code;
    m_out << "lighting updated\n";
    return CTL_OK;
}

// A key of the lighting picture by name (any case) or code; names shared by several keys need the code.
std::optional<int> Command::FindKey(const std::string& text, std::string& error) const {
    // Names on the lighting picture are tried first, ignoring case. Codes are collected without
    // duplicates, so several entries with one name and one code still count as a single key.
    const std::vector<LightKeyItem>& keys = m_service.Layout().m_keys;
    std::vector<int> codes;
    for (const LightKeyItem& key : keys)
        if (Lower(key.m_name) == Lower(text) &&
            std::find(codes.begin(), codes.end(), key.m_code) == codes.end())
            codes.push_back(key.m_code);
    if (codes.size() == 1) return codes[0];
    if (codes.size() > 1) {
        error = "\"" + text + "\" names several keys (";
        for (size_t i = 0; i < codes.size(); ++i)
            error += (i ? ", " : "") + CodeText(codes[i]);
        error += "); give the code";
        return std::nullopt;
    }
    // Then molvanectl's key names and aliases ("CapsLock", "KP1") and codes.
    std::vector<LayoutKey> layout;
    // The fallback builds a layout from the picture names alone, with empty descriptions, for
    // KeyUsageByName. Its result counts only if that code is on the picture.
    for (const LightKeyItem& key : keys)
        layout.push_back({key.m_code, key.m_name, {}});
    const std::optional<int> code = KeyUsageByName(text, layout);
    if (code &&
        std::any_of(keys.begin(), keys.end(), [&](const LightKeyItem& k) { return k.m_code == *code; }))
        return code;
    error = "no key \"" + text + "\" on this keyboard" + DidYouMean(text, AllKeyNames(layout)) +
            "; molvanectl keys --all lists the key names";
    return std::nullopt;
}

// Uses the first picture key with that code, or the hex code when none has it.
std::string KeyName(const std::vector<LightKeyItem>& keys, int code) {
    for (const LightKeyItem& key : keys)
        if (key.m_code == code) return key.m_name;
    return CodeText(code);
}

int Command::ListColours() {
    // std::map lists the colours in ascending key-code order.
    const std::map<int, int> colours = m_service.StoredKeyColours();
    if (m_context.m_json) {
        m_out << "[";
        bool first = true;
        for (const auto& [code, colour] : colours) {
            m_out << (first ? "\n  {" : ",\n  {") << "\"code\": " << code << ", \"key\": \""
                  << JsonText(KeyName(m_service.Layout().m_keys, code)) << "\", \"color\": \""
                  << ColourText(colour) << "\"}";
            first = false;
        }
        m_out << (first ? "]\n" : "\n]\n");
        return CTL_OK;
    }
    if (colours.empty()) {
        m_out << "no per-key colours stored\n";
        return CTL_OK;
    }
    for (const auto& [code, colour] : colours)
        m_out << CodeText(code) << "\t" << KeyName(m_service.Layout().m_keys, code) << "\t"
              << ColourText(colour) << "\n";
    return CTL_OK;
}

int Command::SetColours(const std::vector<std::string>& pairs) {
    if (pairs.empty()) return Fail(CTL_USAGE, "colors set: name at least one KEY=RRGGBB");
    // If one key is named twice, the last colour wins. Nothing is stored unless every pair parses.
    std::map<int, int> colours;
    for (const std::string& pair : pairs) {
        // Key names may hold '=' themselves ("= +"), the colour never does.
        const size_t equals = pair.rfind('=');
        std::string error;
        if (equals == std::string::npos || equals == 0)
            return Fail(CTL_USAGE, "colors set: \"" + pair + "\" is not KEY=RRGGBB");
        const std::optional<int> code = FindKey(pair.substr(0, equals), error);
        if (!code) return Fail(CTL_USAGE, "colors set: " + error);
        const std::optional<int> colour = ParseColour(pair.substr(equals + 1));
        if (!colour)
            return Fail(CTL_USAGE, "colors set: \"" + pair.substr(equals + 1) + "\" is not a colour RRGGBB");
        colours[*code] = *colour;
    }
    if (!m_service.StoreKeyColours(colours).Ok())
        return Fail(CTL_REFUSED, "colors set: the colours could not be stored");
    // Counts distinct keys, not the pairs given.
    m_out << "stored " << colours.size() << " key colour" << (colours.size() == 1 ? "" : "s") << "\n";
    return CTL_OK;
}

int Command::ApplyColours() {
    // The keyboard is required up front. Unlike light select and light set, nothing is stored for
    // later here.
    if (int code = NeedKeyboard("colors apply"); code != CTL_OK) return code;
    if (!LoadPage()) return CTL_REFUSED;
    if (!(m_service.Page().m_configFunc & kLightCustomKeys)) {
        std::string hint;
        // If several effects offer per-key colours, the hint names the last one on the page.
        for (const LightEffectEntry& effect : m_service.Page().m_effects)
            if (effect.m_configFunc & kLightCustomKeys)
                hint = "; select it first: molvanectl light select " + std::to_string(effect.m_mode);
        return Fail(CTL_REFUSED, "colors apply: the selected effect is not the custom per-key effect" + hint);
    }
    if (!m_service.SaveKeyColours().Ok())
        return Fail(CTL_REFUSED, "colors apply: the colours could not be stored");
    if (int code = WaitForUpload("colors apply"); code != CTL_OK) return code;
    m_out << "per-key colours written\n";
    return CTL_OK;
}

int RunLight(Command& command, const std::vector<std::string>& args, std::ostream& err) {
    // args[0] is the command word. Bare "light" or "light list" lists; select needs exactly one
    // argument; set takes all the rest, and Set reports an empty list itself. Anything else prints
    // usage.
    if (args.size() == 1 || (args.size() == 2 && args[1] == "list")) return command.List();
    if (args[1] == "select" && args.size() == 3) return command.Select(args[2]);
    if (args[1] == "set") return command.Set({args.begin() + 2, args.end()});
    err << kLightUsage;
    return CTL_USAGE;
}

int RunColors(Command& command, const std::vector<std::string>& args, std::ostream& err) {
    if (args.size() == 1 || (args.size() == 2 && args[1] == "list")) return command.ListColours();
    if (args[1] == "set") return command.SetColours({args.begin() + 2, args.end()});
    // "apply" with any further argument falls through to the usage text.
    if (args[1] == "apply" && args.size() == 2) return command.ApplyColours();
    err << kColorsUsage;
    return CTL_USAGE;
}

} // namespace

bool IsLightingCommand(const std::vector<std::string>& args) {
    return !args.empty() && (args[0] == "light" || args[0] == "colors");
}

void PrintLightingUsage(std::ostream& out) {
    out << "  light | light select MODE | light set brightness=N speed=N direction=1|2\n"
           "        color=RRGGBB colorful=0|1 colorindex=N option1..6=N\n"
           "  colors | colors set KEY=RRGGBB ... | colors apply\n";
}

int RunLightingCommand(const std::vector<std::string>& args, const LightingCommandContext& context,
                       std::ostream& out, std::ostream& err) {
    if (!IsLightingCommand(args)) {
        err << kLightUsage << kColorsUsage;
        return CTL_USAGE;
    }
    const bool light = args[0] == "light";
    // --help or -h anywhere in the arguments wins over everything else, and the usage goes to the
    // output stream with CTL_OK.
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end()) {
        out << (light ? kLightUsage : kColorsUsage);
        return CTL_OK;
    }
    // Checked after help, so help works even when no lighting service is provided.
    if (!context.m_service) {
        err << "molvanectl " << args[0] << ": lighting is not available\n";
        return CTL_REFUSED;
    }
    Command command(context, out, err);
    return light ? RunLight(command, args, err) : RunColors(command, args, err);
}
