// What every molvanectl command shares: failures, listings, the keyboard connection and file checks.
#include "ctl/Ctl.h"

#include "focus/FocusSources.h"
#include "platform/LanguageText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace {

// The outcome's message; a text with a place for a detail (the kept file of a reset) gets it from
// the reason, as the window's message box does.
std::string OutcomeText(const ServiceOutcome& outcome) {
    if (outcome.m_text == 0) return outcome.m_reason;
    std::string text = LoadText(outcome.m_text);
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, outcome.m_reason);
    return text;
}

// Why `path` cannot be read as an exchange file, or empty text when it can be tried.
std::string UnreadableFileReason(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return "no such file";
    if (std::filesystem::is_directory(status)) return "is a folder, not a file";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    // Exchange files are a few kilobytes; a macro of the longest kind stays far below this.
    constexpr std::uintmax_t kLargestExchangeFile = 64u << 20;
    if (std::filesystem::file_size(path, error) > kLargestExchangeFile)
        return "too large for an exchange file";
    if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
}

// Why a file cannot be written at `path`, or empty text when it can be tried.
std::string UnwritableFileReason(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return "is a folder, not a file";
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, error))
        return "the folder " + parent.string() + " does not exist";
    if (::access(parent.empty() ? "." : parent.c_str(), W_OK) != 0) return std::strerror(errno);
    return {};
}

// A temporary file for "-" as FILE, removed when it goes.
class StandardStreamFile {
public:
    StandardStreamFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "molvanectl-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) {
            ::close(fd);
            m_path = pattern;
        }
    }
    ~StandardStreamFile() {
        if (!m_path.empty()) std::remove(m_path.c_str());
    }
    StandardStreamFile(const StandardStreamFile&) = delete;
    StandardStreamFile& operator=(const StandardStreamFile&) = delete;
    const std::string& Path() const { return m_path; }
    bool FillFromStandardInput() const {
        std::ofstream file(m_path, std::ios::binary);
        file << std::cin.rdbuf();
        return static_cast<bool>(file);
    }
    void CopyTo(std::ostream& out) const {
        std::ifstream file(m_path, std::ios::binary);
        out << file.rdbuf();
    }

private:
    std::string m_path;
};

} // namespace

namespace molvanectl {

int Fail(Ctl& ctl, int code, const std::string& command, const std::string& what, const std::string& why) {
    ctl.err << "molvanectl: " << command << ": " << what;
    if (!why.empty()) ctl.err << ": " << why;
    ctl.err << "\n";
    return code;
}

std::string Field(const std::string& text) {
    std::string field;
    for (char c : text) {
        if (c == '\\')
            field += "\\\\";
        else if (c == '\t')
            field += "\\t";
        else if (c == '\n')
            field += "\\n";
        else if (c == '\r')
            field += "\\r";
        else
            field += c;
    }
    return field;
}

std::string Json(const std::string& text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\t') {
            json += "\\t";
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

int Report(Ctl& ctl, const ServiceOutcome& outcome, const std::string& what) {
    switch (outcome.m_kind) {
    case OutcomeKind::Done:
        if (outcome.m_text != 0 || !outcome.m_reason.empty())
            ctl.err << "molvanectl: " << what << ": " << OutcomeText(outcome) << "\n";
        return CTL_OK;
    case OutcomeKind::Refused:
        ctl.err << "molvanectl: " << what << ": refused: " << OutcomeText(outcome) << "\n";
        return CTL_REFUSED;
    case OutcomeKind::Failed:
        ctl.err << "molvanectl: " << what << ": failed" << (outcome.m_reason.empty() ? "" : ": ")
                << outcome.m_reason << "\n";
        return CTL_USAGE;
    case OutcomeKind::Ignored:
        break;
    }
    ctl.err << "molvanectl: " << what << ": nothing to do\n";
    return CTL_USAGE;
}

// Starts the worker with the first scan; true when a usable keyboard was found.
bool ConnectKeyboard(Ctl& ctl) {
    if (!ctl.workerStarted) {
        ctl.controller.Start();
        ctl.workerStarted = true;
        ctl.controller.WaitUntilIdle(kJobTimeout);
    }
    return ctl.controller.DeviceJobsAllowed();
}

int NoKeyboard(Ctl& ctl, const std::string& what) {
    return Fail(ctl, CTL_NO_KEYBOARD, what, "no keyboard connected");
}

// Runs a job as the window would and waits for it.
int RunDeviceJob(Ctl& ctl, int code, const std::string& what) {
    if (!ConnectKeyboard(ctl)) return NoKeyboard(ctl, what);
    ctl.controller.ForgetJobResult(code);
    if (!ctl.controller.RunJobAndWait(code, kJobTimeout))
        return Fail(ctl, CTL_USAGE, what, "the keyboard did not finish in time");
    switch (ctl.controller.JobResult(code).value_or(JobOutcome::Failed)) {
    case JobOutcome::Done:
        return CTL_OK;
    case JobOutcome::Dropped:
        return NoKeyboard(ctl, what);
    case JobOutcome::Failed:
        break;
    }
    return Fail(ctl, CTL_USAGE, what, "the keyboard did not take it");
}

std::optional<int> ParseId(const std::string& text) {
    std::optional<int> id = ParseNumber(text);
    return id && *id > 0 ? id : std::nullopt;
}

// Imports `path` ("-": standard input) with `import` after checking that the file can be read.
int ImportFile(Ctl& ctl, const std::string& command, const std::string& path,
               const std::function<ServiceOutcome(const std::string&)>& import) {
    StandardStreamFile stream;
    std::string file = path;
    if (path == "-") {
        if (stream.Path().empty() || !stream.FillFromStandardInput())
            return Fail(ctl, CTL_USAGE, command, "standard input", "cannot be kept in a temporary file");
        file = stream.Path();
    } else if (const std::string why = UnreadableFileReason(path); !why.empty()) {
        return Fail(ctl, CTL_USAGE, command, path, why);
    }
    const ServiceOutcome outcome = import(file);
    if (outcome.m_kind == OutcomeKind::Failed && outcome.m_reason.empty())
        return Fail(ctl, CTL_USAGE, command, path,
                    "not an exchange file of this program, or the database did not take it");
    return Report(ctl, outcome, command);
}

// Exports with `write` to `path` ("-": standard output) after checking that it can be written.
int ExportFile(Ctl& ctl, const std::string& command, const std::string& path,
               const std::function<ServiceOutcome(const std::string&)>& write) {
    StandardStreamFile stream;
    if (path != "-") {
        if (const std::string why = UnwritableFileReason(path); !why.empty())
            return Fail(ctl, CTL_USAGE, command, path, why);
        return Report(ctl, write(path), command);
    }
    if (stream.Path().empty()) return Fail(ctl, CTL_USAGE, command, "standard output", "no temporary file");
    const int code = Report(ctl, write(stream.Path()), command);
    if (code == CTL_OK) stream.CopyTo(ctl.out);
    return code;
}

std::string FocusAvailability() {
    std::string whyNot;
    std::unique_ptr<IFocusSource> source = OpenFocusSource(nullptr, whyNot);
    if (source)
        return std::string("Following the focus works here, through the ") + source->Name() + " source.";
    return "Following the focus is unavailable here: " + whyNot + ".";
}

} // namespace molvanectl
