// molvanectl's profile commands: "profiles", "profile ..." and "focus", the program that picks a profile.
#include "ctl/Ctl.h"

#include "focus/FocusSources.h"
#include "keys/FocusProfileSwitcher.h"
#include "keys/MacroEditor.h"
#include "keys/ProfilePrograms.h"
#include "keys/ProfileService.h"
#include "store/ProgramList.h"

#include <algorithm>

namespace molvanectl {
namespace {

// Lists, sets or clears the programs profile `id` follows.
int CmdProfileApp(Ctl& ctl, int id, const Args& programs) {
    // With no programs given, the stored programs of profile `id` are printed one per line.
    ProfileService& profiles = ctl.controller.Profiles();
    if (programs.empty()) {
        for (const std::string& program : profiles.ProfilePrograms(id))
            ctl.out << Field(program) << "\n";
        return CTL_OK;
    }
    // "--clear" alone stores an empty list; mixed with programs, as in "app 2 firefox --clear", it
    // is a usage error; otherwise the given programs replace the stored ones.
    const bool clear = programs.size() == 1 && programs[0] == "--clear";
    if (!clear && std::find(programs.begin(), programs.end(), "--clear") != programs.end())
        return Usage(ctl, "profile", "app takes either programs or --clear");
    return Report(ctl, profiles.SetProfilePrograms(id, clear ? Args{} : programs), "profile app");
}

// `index` is the profile's position in Items, not its id.
int CmdProfileDelete(Ctl& ctl, int index) {
    ProfileService& profiles = ctl.controller.Profiles();
    // The last profile is refused with CTL_REFUSED (exit 3) before any keyboard is looked for.
    if (profiles.Items().size() <= 1)
        return Fail(ctl, CTL_REFUSED, "profile delete", "refused", "the last profile cannot be deleted");
    // The deletion rewrites the keyboard's tables, so the keyboard is looked for first.
    const bool keyboard = ConnectKeyboard(ctl);
    const int code = Report(ctl, profiles.DeleteProfile(index), "profile delete");
    if (code != CTL_OK) return code;
    // Waits for the keyboard jobs the deletion queued; its return value does not change the exit
    // code.
    ctl.controller.WaitUntilIdle(kJobTimeout);
    // Printed even with --quiet, after a deletion that succeeded without a keyboard.
    if (!keyboard)
        ctl.err << "molvanectl: profile delete: no keyboard connected; its key tables were not rewritten\n";
    return CTL_OK;
}

int CmdProfileAdd(Ctl& ctl, const Args& args) {
    ProfileService& profiles = ctl.controller.Profiles();
    // With a name given, a profile whose shown or stored name equals it is refused; without one,
    // an empty name goes to AddProfile.
    if (args.size() == 2)
        for (const ProfileListItem& item : profiles.Items())
            if (item.m_shownName == args[1] || item.m_storedName == args[1])
                return Fail(ctl, CTL_REFUSED, "profile add", "\"" + args[1] + "\"",
                            "a profile of this name exists (id " + std::to_string(item.m_id) + ")");
    const int code =
        Report(ctl, profiles.AddProfile(args.size() == 2 ? args[1] : std::string()), "profile add");
    if (code != CTL_OK) return code;
    // The current profile goes to standard output after a successful add; the note on the error
    // stream is dropped by --quiet.
    ctl.out << profiles.CurrentProfile() << "\n";
    if (!ctl.quiet)
        ctl.err << "molvanectl: profile add: profile " << profiles.CurrentProfile()
                << " is now the current profile\n";
    return CTL_OK;
}

} // namespace

int CmdProfiles(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "profiles", "takes no arguments");
    ProfileService& profiles = ctl.controller.Profiles();
    const std::vector<ProfileListItem>& items = profiles.Items();
    // `programs` runs parallel to `items`: programs[i] belongs to items[i].
    std::vector<std::vector<std::string>> programs;
    bool anyPrograms = false;
    for (const ProfileListItem& item : items) {
        programs.push_back(profiles.ProfilePrograms(item.m_id));
        anyPrograms |= !programs.back().empty();
    }
    // `index` follows the items only while PrintJsonArray calls the lambda once per item, in
    // order; "current" compares that position, not the id, with SelectedIndex.
    if (ctl.json) {
        size_t index = 0;
        PrintJsonArray(ctl.out, items, [&](const ProfileListItem& item) {
            const std::vector<std::string>& list = programs[index];
            ctl.out << "\"id\": " << item.m_id << ", \"name\": " << Json(item.m_shownName)
                    << ", \"current\": "
                    << (static_cast<int>(index++) == profiles.SelectedIndex() ? "true" : "false")
                    << ", \"programs\": [";
            for (size_t i = 0; i < list.size(); ++i)
                ctl.out << (i == 0 ? "" : ", ") << Json(list[i]);
            ctl.out << "]";
        });
        return CTL_OK;
    }
    // The column appears only once a profile names programs, so listings of profiles that follow
    // no program keep their two fields.
    for (size_t i = 0; i < items.size(); ++i) {
        // With profiles 1 and 2, the second selected and neither naming programs, the lines are "
        // 1\tNAME" and "* 2\tNAME", with no third column.
        ctl.out << (static_cast<int>(i) == profiles.SelectedIndex() ? "* " : "  ") << items[i].m_id << "\t"
                << Field(items[i].m_shownName);
        if (anyPrograms) ctl.out << "\t" << Field(FormatProgramList(programs[i]));
        ctl.out << "\n";
    }
    return CTL_OK;
}

// add, defaults and import are matched first because they take no profile argument P.
int CmdProfile(Ctl& ctl, const Args& args) {
    ProfileService& profiles = ctl.controller.Profiles();
    const std::string sub = args.empty() ? std::string() : args[0];
    const size_t n = args.size();
    if (sub == "add" && n <= 2) return CmdProfileAdd(ctl, args);
    // "defaults" alone, or with anything but "--yes", ends with usage; --yes is not a global
    // option, so it reaches this check.
    if (sub == "defaults" && n <= 2) {
        if (n != 2 || args[1] != "--yes")
            return Usage(ctl, "profile",
                         "defaults resets every key of the current profile; confirm with --yes");
        return Report(ctl, profiles.RestoreDefaults(), "profile defaults");
    }
    if (sub == "import" && n == 2) {
        const int code = ImportFile(ctl, "profile import", args[1], [&](const std::string& file) {
            return profiles.ImportProfile(file, &ctl.controller.Macros());
        });
        // After a successful import the current profile is printed, as after add.
        if (code == CTL_OK) ctl.out << profiles.CurrentProfile() << "\n";
        return code;
    }
    // Each subcommand here needs P as args[1]; app takes any number of programs after it.
    const bool known = (sub == "select" && n == 2) || (sub == "rename" && n == 3) ||
                       (sub == "delete" && n == 2) || (sub == "export" && n == 3) || (sub == "app" && n >= 2);
    if (!known) {
        static const std::vector<std::string> subs = {"add",    "select", "rename",   "delete",
                                                      "export", "import", "defaults", "app"};
        // "profile add A B" matches no branch above and gets "wrong number of arguments for add",
        // while "profile sel 1" is an unknown subcommand with a suggestion.
        if (!sub.empty() && std::find(subs.begin(), subs.end(), sub) == subs.end())
            return Usage(ctl, "profile", "unknown subcommand \"" + sub + "\"" + DidYouMean(sub, subs));
        return Usage(ctl, "profile",
                     sub.empty() ? "missing subcommand" : "wrong number of arguments for " + sub);
    }
    // ItemIndex resolves P as an id or exact name; a negative result ends with the usage code.
    const int index = ItemIndex(ctl, profiles.Items(), args[1], "profile " + sub, "profile");
    if (index < 0) return CTL_USAGE;
    // app works on the profile's id, the other subcommands on its position `index`.
    if (sub == "app")
        return CmdProfileApp(ctl, profiles.Items()[index].m_id, Args(args.begin() + 2, args.end()));
    if (sub == "select") return Report(ctl, profiles.SelectProfile(index), "profile select");
    if (sub == "rename") return Report(ctl, profiles.RenameProfile(index, args[2]), "profile rename");
    if (sub == "export")
        return ExportFile(ctl, "profile export", args[2],
                          [&](const std::string& file) { return profiles.ExportProfile(index, file); });
    return CmdProfileDelete(ctl, index);
}

// The focused program as the desktop's source reports it, and the profile it calls for.
int CmdFocus(Ctl& ctl, const Args& args) {
    if (!args.empty()) return Usage(ctl, "focus", "takes no arguments");
    std::string whyNot;
    // A null source comes with the reason in `whyNot`, which becomes a refusal with exit 3.
    std::unique_ptr<IFocusSource> source = OpenFocusSource(nullptr, whyNot);
    if (!source) return Fail(ctl, CTL_REFUSED, "focus", "the focus cannot be followed here", whyNot);
    const FocusedProgram focus = source->Current();
    std::vector<ProfileRecord> records;
    // Each profile's programs go to ProfileForProgram in the stored ';'-separated form that
    // FormatProgramList produces.
    for (const ProfileListItem& item : ctl.controller.Profiles().Items()) {
        ProfileRecord record;
        record.m_profileId = item.m_id;
        record.m_app = FormatProgramList(ctl.controller.Profiles().ProfilePrograms(item.m_id));
        records.push_back(std::move(record));
    }
    // A positive result is a profile id; any other value means no profile names the focused
    // program.
    const int profile = ProfileForProgram(records, focus);
    // rfind gives npos when there is no '/', and npos + 1 wraps to 0, so a bare "firefox" is kept
    // whole, while "/usr/bin/firefox" gives "firefox".
    const std::string exeName = focus.m_exePath.substr(focus.m_exePath.rfind('/') + 1);
    // In JSON a missing profile is printed as null, in text as "none".
    if (ctl.json) {
        ctl.out << "{\"source\": " << Json(source->Name()) << ", \"exe\": " << Json(focus.m_exePath)
                << ", \"name\": " << Json(exeName) << ", \"class\": " << Json(focus.m_windowClass)
                << ", \"instance\": " << Json(focus.m_instance) << ", \"pid\": " << focus.m_pid
                << ", \"profile\": " << (profile > 0 ? std::to_string(profile) : "null") << "}\n";
        return CTL_OK;
    }
    ctl.out << "source\t" << source->Name() << "\nexe\t" << Field(focus.m_exePath) << "\nname\t"
            << Field(exeName) << "\nclass\t" << Field(focus.m_windowClass) << "\ninstance\t"
            << Field(focus.m_instance) << "\npid\t" << focus.m_pid << "\nprofile\t"
            << (profile > 0 ? std::to_string(profile) : "none (the profile selected by hand)") << "\n";
    return CTL_OK;
}

} // namespace molvanectl
