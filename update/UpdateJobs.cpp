// Version checks and installer hand-over. A newer version is never installed unasked: the checks
// only mark and offer it; the update jobs run after the user agreed.
#include "update/UpdateJobs.h"

#include "update/ProgramStarter.h"
#include "update/Unzip.h"
#include "update/Version.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace {

// The prefix of both names. The version follows directly, so "Keyboard-Software-" and "1.2" give
// the archive "Keyboard-Software-1.2.zip".
const char* BaseName(UpdateTarget target) {
    return target == UpdateTarget::Software ? "Keyboard-Software-" : "FirmwareUpdateTool-";
}

// lstat does not follow a symbolic link, so a link in the installer's place counts as missing.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

UpdateJobs::UpdateJobs(UpdateContext context) : m_context(std::move(context)) {}

// A slash is added only when missing. An empty user data folder gives the relative "temp/".
std::string UpdateJobs::UpdateFolder() const {
    std::string folder = m_context.userDataFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "temp/";
}

std::string UpdateJobs::ArchiveName(UpdateTarget target, const std::string& version) {
    return InstallerName(target, version) + ".zip";
}

std::string UpdateJobs::InstallerName(UpdateTarget target, const std::string& version) {
    return BaseName(target) + version;
}

// Reply code 1 counts as success. The text check keeps path separators and overlong texts out of
// the file names and the address built from it.
std::string UpdateJobs::FetchVersion(const std::string& base) {
    if (base.empty()) return {};
    HttpTextResult reply = m_downloader.HttpGetText(base + "version");
    const std::string version = VersionTextOfBody(reply.body);
    if (reply.code != 1 || !IsAcceptableVersionText(version)) return {};
    return version;
}

void UpdateJobs::Offer(UpdateTarget target, const std::string& version) {
    if (m_context.markUpdateAvailable) m_context.markUpdateAvailable(target);
    if (m_context.offerUpdate) m_context.offerUpdate(target, version);
}

// The fetched version is stored even when it is not newer, so a later UpdateSoftware reuses it.
// CompareVersions returns 1 only when latest is newer.
UpdateOutcome UpdateJobs::CheckSoftware() {
    std::string latest = FetchVersion(m_context.softwareBaseAddress);
    if (latest.empty()) return UpdateOutcome::NoUpdate;
    m_latestSoftware = latest;
    if (CompareVersions(m_context.installedSoftwareVersion, latest) < 1) return UpdateOutcome::NoUpdate;
    Offer(UpdateTarget::Software, latest);
    return UpdateOutcome::UpdateAvailable;
}

UpdateOutcome UpdateJobs::CheckFirmware() {
    std::string latest = FetchVersion(m_context.firmwareBaseAddress);
    if (latest.empty()) return UpdateOutcome::NoUpdate;
    m_latestFirmware = latest;
    // Without a reader, -1 becomes -1 again and no update is offered. For example, reported 0x0105
    // gives 105, so a latest of "106" is offered.
    int reported = m_context.readFirmwareVersion ? m_context.readFirmwareVersion() : -1;
    int installed = FirmwareVersionAsDecimal(reported);
    if (installed < 0 || installed >= ParseDecimal(latest)) return UpdateOutcome::NoUpdate;
    Offer(UpdateTarget::Firmware, latest);
    return UpdateOutcome::UpdateAvailable;
}

UpdateOutcome UpdateJobs::UpdateSoftware() {
    // Fetches only when no check stored a version. An empty result ends as NoVersion in RunUpdate.
    if (m_latestSoftware.empty()) m_latestSoftware = FetchVersion(m_context.softwareBaseAddress);
    return RunUpdate(UpdateTarget::Software, m_context.softwareBaseAddress, m_latestSoftware);
}

UpdateOutcome UpdateJobs::UpdateFirmware() {
    if (m_latestFirmware.empty()) m_latestFirmware = FetchVersion(m_context.firmwareBaseAddress);
    return RunUpdate(UpdateTarget::Firmware, m_context.firmwareBaseAddress, m_latestFirmware);
}

UpdateOutcome UpdateJobs::RunUpdate(UpdateTarget target, const std::string& base,
                                    const std::string& version) {
    // Repeated here because a version can arrive without a check, and it ends up in file names and
    // the download address.
    if (base.empty() || !IsAcceptableVersionText(version)) return UpdateOutcome::NoVersion;
    std::string folder = UpdateFolder();
    std::error_code error;
    // Errors are ignored here. If the folder is missing, the download then fails to write.
    std::filesystem::create_directories(folder, error);
    std::string archiveName = ArchiveName(target, version);
    std::string archive = folder + archiveName;
    // Removes an earlier archive of the same name before the download writes a new one.
    unlink(archive.c_str());
    if (m_downloader.HttpDownload(base + "//" + archiveName, archive, m_context.progress) != 1)
        return UpdateOutcome::DownloadFailed;
    // Unpacked into a folder of its own, so that a failure takes away everything it wrote, and only
    // an installer unpacked from this archive may be started, never a leftover.
    const std::string installerName = InstallerName(target, version);
    const std::string unpacked = folder + installerName;
    // Clears what an earlier attempt unpacked before extracting.
    std::filesystem::remove_all(unpacked, error);
    const UnzipResult result = UnzipArchive(archive, unpacked);
    // An archive that could not be read as a whole stays on disk.
    if (result.status == UnzipStatus::Done) unlink(archive.c_str());
    // A partial unpack (a full disk, a damaged or refused entry) is never started: the installer
    // would run without what it brings along.
    UpdateOutcome outcome = UpdateOutcome::InstallerStarted;
    const std::string installer = unpacked + "/" + installerName;
    if (result.status != UnzipStatus::Done || result.failed > 0 || result.refused > 0)
        outcome = UpdateOutcome::UnpackFailed;
    else if (!IsRegularFile(installer))
        outcome = UpdateOutcome::NoInstaller;
    else if ((m_context.startProgram ? m_context.startProgram(installer) : StartProgram(installer)) <= 0)
        outcome = UpdateOutcome::InstallerFailed;
    // Every outcome except a started installer removes the unpacked folder. The started installer
    // keeps its files.
    if (outcome != UpdateOutcome::InstallerStarted) std::filesystem::remove_all(unpacked, error);
    return outcome;
}
