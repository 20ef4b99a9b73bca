// Start-up sequence: product name, single instance, language, database folder; then the report.
#include "app/Startup.h"

#include "app/CommandLine.h"
#include "device/DeviceCatalogue.h"
#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "platform/Settings.h"

#include <cstdio>
#include <ostream>

namespace {

// Keeps the low 16 bits and prints 4 upper-case hex digits with leading zeros: 26 gives "001A",
// and -1 gives "FFFF".
std::string Hex4(int value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%04X", static_cast<unsigned>(value) & 0xFFFFu);
    return text;
}

// Each mode is printed under every keyboard with the same device type and layout name. A mode that
// matches no keyboard is not printed at all. The software fields follow the keyboards.
void PrintCatalogue(std::ostream& out, const DeviceCatalogue& catalogue) {
    for (const DeviceDescriptor& keyboard : catalogue.m_keyboards) {
        out << "  keyboard \"" << keyboard.m_name << "\": device type " << keyboard.m_deviceType
            << ", layout layouts/" << keyboard.m_layoutName << ".xml\n";
        for (const DeviceDescriptor& mode : catalogue.m_modes) {
            if (mode.m_deviceType != keyboard.m_deviceType || mode.m_layoutName != keyboard.m_layoutName)
                continue;
            out << "    mode " << static_cast<int>(mode.m_modeValue) << " (" << mode.m_modeDescription
                << "): " << Hex4(mode.m_vendorId) << ":" << Hex4(mode.m_productId) << " \"" << mode.m_name
                << "\", interface \"" << mode.m_interfacePattern << "\"\n";
        }
    }
    const SoftwareInfo& software = catalogue.m_software;
    out << "  software version " << software.m_version << "\n"
        << "  notice " << software.m_notice << "\n"
        << "  website " << software.m_websiteUrl << "\n"
        << "  store " << software.m_storeUrl << "\n"
        << "  updates " << software.m_upgradeUrl << "\n";
}

} // namespace

// The refused set is built with an explicit length of 2 so the NUL is searched for too; a plain
// literal would end at the NUL and test only '/'. When the name is refused, false is returned and
// the product name is not touched.
bool ReadProductName(const std::string& cataloguePath) {
    const std::string name = ReadCatalogueSoftwareName(cataloguePath);
    // The name becomes part of file and socket paths; a name that is not one path element is refused.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        return false;
    }
    SetProductName(name);
    return true;
}

// The product name is read before Claim because it is part of the socket path. A refused name is
// ignored and the built-in one is used. The language and the database folder are set up only for
// the primary instance.
StartupOutcome RunStartup(SingleInstance& instance) {
    ReadProductName(GetCataloguePath());
    switch (instance.Claim("activate")) {
    case SingleInstance::Role::Secondary:
        return StartupOutcome::HandedOver;
    case SingleInstance::Role::Unreachable:
        return StartupOutcome::Unreachable;
    case SingleInstance::Role::Primary:
        break;
    }
    ChooseStartLanguage();
    // A failure here is met again, and reported, when the database is opened.
    MakeDirectoryPath(GetDatabaseFolder());
    return StartupOutcome::Run;
}

// Expects a non-Run outcome: HandedOver exits with 0, and every other value is reported as
// unreachable with exit code 1. An empty SocketProblem falls back to naming the socket path.
int ReportStartupOutcome(StartupOutcome outcome, std::ostream& out, std::ostream& err) {
    if (outcome == StartupOutcome::HandedOver) {
        out << GetProductName() << " is already running; its window was asked to come forward.\n";
        return 0;
    }
    std::string why = SingleInstance::SocketProblem();
    if (why.empty()) why = "it did not answer on " + SingleInstance::GetSocketPath();
    err << GetProductName() << " is already running, but it could not be asked to show its window: " << why
        << ". Nothing was started.\n";
    return 1;
}

// When the catalogue did not load, the path is marked "(not loaded)" and no keyboards are listed.
void PrintStartupReport(std::ostream& out, const DeviceCatalogue& catalogue, bool catalogueLoaded) {
    out << GetProductName() << "\n"
        << "module folder:    " << GetModuleFolder() << "\n"
        << "user data folder: " << GetUserDataFolder() << "\n"
        << "database folder:  " << GetDatabaseFolder() << "\n"
        << "skin folder:      " << GetSkinFolder() << "\n"
        << "settings file:    " << GetSettingsPath() << "\n"
        << "language:         " << GetCurrentLanguage() << " (texts from " << GetLanguageFilePath() << ")\n"
        << "catalogue:        " << GetCataloguePath() << (catalogueLoaded ? "" : " (not loaded)") << "\n";
    if (catalogueLoaded) PrintCatalogue(out, catalogue);
}

// Exit codes: 2 for bad options, 1 for a missing version or an unreachable instance, 0 otherwise,
// including when the catalogue fails to load after start-up.
int RunMolvane(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (!line.m_valid) {
        err << "molvane: " << line.m_error << "\nusage: molvane [--version] [--simulate[=0|1|2]]\n";
        return 2;
    }
    DeviceCatalogue catalogue;
    if (line.m_version) {
        // Only reads: a version query must not claim the instance or create folders.
        ReadProductName(GetCataloguePath());
        // A catalogue that loads but has an empty version string fails the same way as one that
        // does not load.
        if (!LoadDeviceCatalogue(GetCataloguePath(), catalogue) || catalogue.m_software.m_version.empty()) {
            err << "molvane: no version in " << GetCataloguePath() << "\n";
            return 1;
        }
        out << GetProductName() << " " << catalogue.m_software.m_version << "\n";
        return 0;
    }
    SingleInstance instance;
    if (const StartupOutcome outcome = RunStartup(instance); outcome != StartupOutcome::Run)
        return ReportStartupOutcome(outcome, out, err);
    // The catalogue is loaded only after start-up has claimed the instance, so a secondary or
    // unreachable start never reads it.
    const bool loaded = LoadDeviceCatalogue(GetCataloguePath(), catalogue);
    PrintStartupReport(out, catalogue, loaded);
    if (line.m_simulate) out << "simulated keyboard: connection mode " << line.m_simulateMode << "\n";
    return 0;
}
