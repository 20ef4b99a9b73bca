// molvanectl's key commands: "keys", "media" and "key KEY TARGET".
#include "ctl/Ctl.h"

#include "ctl/CtlKeyTargets.h"
#include "device/KeyUsageNames.h"
#include "keys/CustomKeyModel.h"
#include "keys/KeyAssignmentService.h"
#include "keys/MacroEditor.h"
#include "keys/ProfileService.h"
#include "platform/LanguageText.h"
#include "platform/TextIds.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace molvanectl {
namespace {

// The word "keys" prints in its function column. KeyCombination and ExtendedKey both print "key",
// and any value not listed here, KeyFunction::Default among them, prints "default".
const char* TypeName(KeyFunction type) {
    switch (type) {
    case KeyFunction::Disabled:
        return "disabled";
    case KeyFunction::KeyCombination:
    case KeyFunction::ExtendedKey:
        return "key";
    case KeyFunction::Macro:
        return "macro";
    case KeyFunction::Mouse:
        return "mouse";
    case KeyFunction::Further:
        return "function";
    case KeyFunction::Shortcut:
        return "shortcut";
    case KeyFunction::Program:
        return "run";
    case KeyFunction::WebAddress:
        return "url";
    case KeyFunction::Text:
        return "text";
    case KeyFunction::ProfileSwitch:
        return "profile";
    default:
        return "default";
    }
}

// Every key of the layout with its name, aliases and label.
int CmdKeysAll(Ctl& ctl) {
    // Keys are listed in layout order, not sorted. Each key appears once, whether or not it has a
    // stored assignment.
    const std::vector<LayoutKey>& layout = ctl.controller.LayoutKeys();
    if (ctl.json) {
        PrintJsonArray(ctl.out, layout, [&](const LayoutKey& key) {
            ctl.out << "\"code\": " << key.m_code
                    << ", \"name\": " << Json(KeyDisplayName(key.m_code, layout)) << ", \"aliases\": [";
            const std::vector<std::string> aliases = KeyAliases(key.m_code, layout);
            // In JSON the aliases form an array separated by ", ". The text branch below joins
            // them with single spaces instead.
            for (size_t i = 0; i < aliases.size(); ++i)
                ctl.out << (i == 0 ? "" : ", ") << Json(aliases[i]);
            ctl.out << "], \"label\": " << Json(key.m_name)
                    << ", \"description\": " << Json(key.m_description);
        });
        return CTL_OK;
    }
    for (const LayoutKey& key : layout) {
        char code[8];
        // Example: code 41 prints "0x29". The 8-byte buffer holds "0x" plus at most five hex
        // digits, and snprintf cuts anything longer.
        std::snprintf(code, sizeof(code), "0x%02X", key.m_code);
        std::string aliases;
        for (const std::string& alias : KeyAliases(key.m_code, layout))
            aliases += (aliases.empty() ? "" : " ") + alias;
        ctl.out << KeyDisplayName(key.m_code, layout) << "\t" << code << "\t" << Field(aliases) << "\t"
                << Field(key.m_description) << "\n";
    }
    return CTL_OK;
}

// Follows the window's steps in order. For counted kinds it first issues the macro or function
// menu command, which may refuse. It then opens the assignment dialog for the key and kind and
// applies the target. Only a successful apply is committed with AssignmentDialogApplied.
ServiceOutcome AssignThroughDialog(Ctl& ctl, int keyCode, const KeyTarget& target) {
    KeyAssignmentService& keys = ctl.controller.Keys();
    const KeyFunction kind = target.m_function;
    // A refusal from the menu command is returned as it is, and the dialog is never opened.
    if (KeyAssignmentService::IsCounted(kind)) {
        ServiceOutcome allowed =
            keys.MenuCommand(kind == KeyFunction::Macro ? KEY_MENU_MACRO : KEY_MENU_FUNCTION);
        if (!allowed.Ok()) return allowed;
    }
    CustomKeyModel dialog = keys.AssignmentDialog(keyCode, kind);
    ServiceOutcome applied;
    // A key combination takes the value and modifiers. Program, web address and text take m_text.
    // Every other kind passes m_value as a choice, including macro and profile targets, whose ids
    // CmdKey has already resolved.
    switch (target.m_function) {
    case KeyFunction::KeyCombination:
        applied = dialog.ApplyCombination(target.m_value, target.m_modifiers);
        break;
    case KeyFunction::Program:
    case KeyFunction::WebAddress:
    case KeyFunction::Text:
        applied = dialog.ApplyText(target.m_text);
        break;
    default:
        applied = dialog.ApplyChoice(target.m_value);
        break;
    }
    if (applied.Ok()) keys.AssignmentDialogApplied();
    return applied;
}

// Why `path` cannot be started as a program, or empty text when it can.
std::string NotAProgramReason(const std::string& path) {
    std::error_code error;
    // The error_code overload does not throw. When the path cannot be examined the status type is
    // none, so exists() is false and the reason is "no such file".
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return "no such file";
    if (std::filesystem::is_directory(status)) return "is a folder";
    // Folders are tested first because access(X_OK) also succeeds on a searchable folder.
    if (::access(path.c_str(), X_OK) != 0) return "not an executable file";
    return {};
}

} // namespace

int CmdKeys(Ctl& ctl, const Args& args) {
    // "--all" is taken only as the sole argument. Any other argument is a usage error.
    if (args.size() == 1 && args[0] == "--all") return CmdKeysAll(ctl);
    if (!args.empty()) return Usage(ctl, "keys", "takes only --all");
    KeyAssignmentService& keys = ctl.controller.Keys();
    // Only stored assignments are listed, so a key left at its default does not appear.
    const std::vector<KeyAssignmentRecord> rows = keys.StoredAssignments();
    const std::vector<LayoutKey>& layout = ctl.controller.LayoutKeys();
    if (ctl.json) {
        PrintJsonArray(ctl.out, rows, [&](const KeyAssignmentRecord& row) {
            ctl.out << "\"code\": " << row.m_keyCode
                    << ", \"key\": " << Json(KeyDisplayName(row.m_keyCode, layout))
                    << ", \"function\": " << Json(TypeName(row.m_macroType))
                    << ", \"value\": " << row.m_macroValue
                    << ", \"description\": " << Json(keys.FullDescription(row));
        });
        return CTL_OK;
    }
    for (const KeyAssignmentRecord& row : rows) {
        char code[8];
        std::snprintf(code, sizeof(code), "0x%02X", row.m_keyCode);
        ctl.out << code << "\t" << KeyDisplayName(row.m_keyCode, layout) << "\t" << TypeName(row.m_macroType)
                << " " << row.m_macroValue << "\t" << Field(keys.FullDescription(row)) << "\n";
    }
    return CTL_OK;
}

int CmdMedia(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "media", "takes no arguments");
    // Names come in MediaNames' order. A description is found by a linear search of
    // kMediaItemTexts and is empty when no entry has that code.
    const std::vector<std::pair<std::string, int>>& names = MediaNames();
    auto description = [](int code) {
        for (const MediaItemText& media : kMediaItemTexts)
            if (media.value == code) return LoadText(media.text);
        return std::string();
    };
    if (ctl.json) {
        PrintJsonArray(ctl.out, names, [&](const std::pair<std::string, int>& media) {
            ctl.out << "\"name\": " << Json(media.first) << ", \"code\": " << media.second
                    << ", \"description\": " << Json(description(media.second));
        });
        return CTL_OK;
    }
    for (const auto& [name, code] : names)
        ctl.out << name << "\t" << Field(description(code)) << "\n";
    return CTL_OK;
}

int CmdKey(Ctl& ctl, const Args& args) {
    if (args.size() != 2) return Usage(ctl, "key", "needs KEY and TARGET");
    const std::vector<LayoutKey>& layout = ctl.controller.LayoutKeys();
    std::optional<int> keyCode = ParseKeyCode(args[0], layout);
    if (!keyCode)
        return Usage(ctl, "key",
                     "unknown key \"" + args[0] + "\"" + DidYouMean(args[0], AllKeyNames(layout)) +
                         "; molvanectl keys --all lists the key names");
    std::string error;
    std::optional<KeyTarget> target = ParseKeyTarget(args[1], layout, error);
    if (!target) return Usage(ctl, "key", error);
    // Macro and profile targets arrive as names in m_text. A negative index means ItemIndex has
    // already reported the problem, so only the exit code is returned. Otherwise m_value becomes
    // the item's id.
    if (target->m_function == KeyFunction::Macro) {
        const int index = ItemIndex(ctl, ctl.controller.Macros().Items(), target->m_text, "key", "macro");
        if (index < 0) return CTL_USAGE;
        target->m_value = ctl.controller.Macros().Items()[index].m_id;
    }
    if (target->m_function == KeyFunction::ProfileSwitch) {
        const int index = ItemIndex(ctl, ctl.controller.Profiles().Items(), target->m_text, "key", "profile");
        if (index < 0) return CTL_USAGE;
        target->m_value = ctl.controller.Profiles().Items()[index].m_id;
    }
    // --force skips both the check and the conversion to an absolute path, so the text is stored
    // as typed.
    if (target->m_function == KeyFunction::Program && !ctl.force) {
        if (const std::string why = NotAProgramReason(target->m_text); !why.empty())
            return Fail(ctl, CTL_USAGE, "key", "run:" + target->m_text, why + " (--force assigns it anyway)");
        // The key starts what the path names now, wherever the program is started from later.
        std::error_code ignored;
        // On failure absolute() returns an empty path and the text stays as given. Example:
        // "./bin/tool" run from /home/u becomes "/home/u/bin/tool" once lexically_normal drops the
        // "./".
        const std::filesystem::path full = std::filesystem::absolute(target->m_text, ignored);
        if (!full.empty()) target->m_text = full.lexically_normal().string();
    }
    KeyAssignmentService& keys = ctl.controller.Keys();
    // The key is selected first, as a click in the window would. The picker, menu and dialog calls
    // below act on this selected key.
    ServiceOutcome clicked = keys.ClickKey(*keyCode);
    if (!clicked.Ok()) return Report(ctl, clicked, "key");
    int code = CTL_OK;
    if (target->m_picked) {
        // The description the window's picker stores: the key table's name.
        std::string description = GetKeyName(target->m_value);
        // The fallback is the decimal value. A matching media item then overrides it, and the last
        // match in kMediaItemTexts wins.
        if (description.empty()) description = std::to_string(target->m_value);
        for (const MediaItemText& media : kMediaItemTexts)
            if (media.value == target->m_value) description = LoadText(media.text);
        code = Report(ctl, keys.PickerChoice(PickerItem{target->m_value, 0, 0, description}), "key");
    } else if (target->m_function == KeyFunction::Default) {
        code = Report(ctl, keys.MenuCommand(KEY_MENU_DEFAULT), "key");
    } else if (target->m_function == KeyFunction::Disabled) {
        code = Report(ctl, keys.MenuCommand(KEY_MENU_DISABLE), "key");
    } else {
        code = Report(ctl, AssignThroughDialog(ctl, *keyCode, *target), "key");
    }
    return code;
}

} // namespace molvanectl
