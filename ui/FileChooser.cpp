// The chain of file choosers, the exchange files' requests and the small path helpers they share.
#include "ui/FileChooser.h"

#include "ui/dialogs/FilePathDlg.h"

#include "platform/LanguageText.h"
#include "platform/Settings.h"
#include "platform/TextIds.h"

#include "TavikUI/MWindow.h"
#include "TavikUI/Manager.h"

#include <cstdlib>

namespace {

// The settings key that keeps the folder of the last chosen file, read back by LastFolder.
constexpr const char* kLastFolderSetting = "last_folder";

// The trailing slash stays: "/a/b.xml" gives "/a/"; a path with no '/' gives an empty string.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Either case counts; -1 for any other character, which makes PathFromFileUri keep a '%' as it is.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// An unknown kind leaves the request at its defaults: Open, no title, no filters. Each listed kind
// gets one filter with the single pattern "*.xml", which is what lets WithFilterExtension append
// ".xml" to a saved name.
FileRequest ExchangeFileRequest(ExchangeFileKind kind) {
    const struct {
        ExchangeFileKind kind;
        FileRequest::Mode mode;
        int title;
        int filter;
    } table[] = {
        {ExchangeFileKind::ExportProfile, FileRequest::Mode::Save, TXT_EXPORT_PROFILE_TITLE,
         TXT_FILTER_PROFILE},
        {ExchangeFileKind::ImportProfile, FileRequest::Mode::Open, TXT_IMPORT_PROFILE_TITLE,
         TXT_FILTER_CUSTOM_KEY},
        {ExchangeFileKind::ExportMacro, FileRequest::Mode::Save, TXT_EXPORT_MACRO_TITLE, TXT_FILTER_MACRO},
        {ExchangeFileKind::ImportMacro, FileRequest::Mode::Open, TXT_IMPORT_MACRO_TITLE, TXT_FILTER_MACROS},
    };
    FileRequest request;
    for (const auto& row : table) {
        if (row.kind != kind) continue;
        request.m_mode = row.mode;
        request.m_title = LoadText(row.title);
        request.m_filters = {{LoadText(row.filter), {"*.xml"}}};
    }
    return request;
}

std::string PathFromFileUri(const std::string& uri) {
    constexpr std::string_view scheme = "file://";
    // The scheme must match exactly, lower case, at the start.
    if (uri.compare(0, scheme.size(), scheme) != 0) return {};
    std::string rest = uri.substr(scheme.size());
    // "file://localhost/x" names the same file as "file:///x"; another host is not ours to open.
    if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') return {};
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // A '%' needs two hex digits after it: "/a%20b" decodes 2 and 0 to 32, a space, giving "/a
        // b" with i stepping past both digits. A '%' without them is copied as is.
        if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 &&
            HexDigit(rest[i + 2]) >= 0) {
            const char c = static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
            if (c == '\0') return {}; // a path cannot hold one
            path += c;
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path += rest[i];
        }
    }
    return path;
}

std::string WithFilterExtension(const FileRequest& request, const std::string& path) {
    // Only a Save request whose one filter has one pattern can add an extension; any other request
    // keeps the path.
    if (request.m_mode != FileRequest::Mode::Save || request.m_filters.size() != 1 ||
        request.m_filters[0].m_patterns.size() != 1)
        return path;
    const std::string& pattern = request.m_filters[0].m_patterns[0];
    // The pattern must be "*." followed by a fixed suffix: "*.xml" passes, while "*.*" or "*.x?l"
    // do not.
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0 ||
        pattern.find_first_of("*?[", 2) != std::string::npos)
        return path;
    // With no '/', rfind's npos plus one wraps to 0, so the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    // A name that already has a dot anywhere, or a path ending in '/', is kept as typed.
    if (name.empty() || name.find('.') != std::string::npos) return path;
    // "/d/prof" with "*.xml" gives "/d/prof.xml".
    return path + pattern.substr(1);
}

std::string FileChooser::LastFolder() {
    std::string folder = ReadSettingString(kLastFolderSetting);
    // A missing or relative stored folder falls back to $HOME, or to "/" when HOME is unset or
    // empty.
    if (folder.empty() || folder[0] != '/') {
        const char* home = std::getenv("HOME");
        folder = home && *home ? home : "/";
    }
    // Here folder is never empty, so back() is valid; the slash is the one IFileChooserWay::Start
    // expects.
    if (folder.back() != '/') folder += '/';
    return folder;
}

FileChooser::FileChooser(std::vector<std::unique_ptr<IFileChooserWay>> ways) : m_ways(std::move(ways)) {}

FileChooser::~FileChooser() {
    Abandon();
}

void FileChooser::SetOwner(TavikUI::WindowHandle owner) {
    m_owner = owner;
}

void FileChooser::Choose(const FileRequest& request, FileChosen done) {
    // A set m_done marks a request in progress. The refusal is posted, so the second caller's
    // callback never runs inside its own Choose call.
    if (m_done) {
        // Never two choosers at once: the page asking again gets a plain "nothing chosen".
        TavikUI::Manager::PostTask([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    // An empty chain gets the default ways on the first Choose and keeps them afterwards.
    if (m_ways.empty()) {
        m_ways.push_back(MakePortalFileChooser());
        m_ways.push_back(MakeProgramFileChooser());
        m_ways.push_back(MakePathDialogChooser(&m_owner));
    }
    m_request = request;
    m_done = std::move(done);
    // Request and callback are stored first, because a way may answer before its Start returns.
    TryWay(0);
}

void FileChooser::TryWay(size_t index) {
    m_current = index;
    // Past the last way the answer is "nothing chosen"; m_done is cleared before the callback so
    // Busy is already false inside it.
    if (index >= m_ways.size()) {
        FileChosen done = std::move(m_done);
        m_done = nullptr;
        done(std::nullopt);
        return;
    }
    // Each attempt gets a new generation; an answer carrying an older one, from an abandoned
    // attempt, is dropped, as is any that arrives after m_done was cleared.
    const unsigned generation = ++m_generation;
    m_ways[index]->Start(m_request, LastFolder(),
                         [this, generation](ChooserAnswer answer, const std::string& path) {
                             if (generation != m_generation || !m_done) return;
                             if (answer == ChooserAnswer::Unavailable) {
                                 // Unavailable hands the same request to the next way in the
                                 // chain.
                                 TryWay(m_current + 1);
                                 return;
                             }
                             // m_done is emptied before calling out, so the callback may start
                             // another Choose.
                             FileChosen done = std::move(m_done);
                             m_done = nullptr;
                             if (answer == ChooserAnswer::Cancelled || path.empty()) {
                                 done(std::nullopt);
                                 return;
                             }
                             // The extension is added first, so the folder saved is that of the
                             // path actually returned.
                             const std::string chosen = WithFilterExtension(m_request, path);
                             (void)WriteSettingString(kLastFolderSetting, FolderOf(chosen));
                             done(chosen);
                         });
}

void FileChooser::Abandon() {
    // The generation bump drops any answer still on its way; the current way is told only while a
    // request is open and its index lies inside the chain.
    ++m_generation;
    if (m_done && m_current < m_ways.size()) m_ways[m_current]->Abandon();
    m_done = nullptr;
}

namespace {

// Our own dialog, run from a posted task so Choose returns before its modal loop starts.
class PathDialogChooser final : public IFileChooserWay {
public:
    // The owner is read through a pointer to FileChooser::m_owner, so a later SetOwner still
    // reaches the dialog.
    explicit PathDialogChooser(const TavikUI::WindowHandle* owner) : m_owner(owner) {}

    void Start(const FileRequest& request, const std::string& folder, ChooserDone done) override {
        // This generation lets Abandon discard both a task not yet run and the answer of a dialog
        // already open.
        const unsigned generation = ++m_generation;
        const std::string start =
            folder + (request.m_mode == FileRequest::Mode::Save ? request.m_suggestedName : "");
        // The weak copy tells the posted task whether this chooser was destroyed before the task
        // ran.
        std::weak_ptr<bool> alive = m_alive;
        TavikUI::Manager::PostTask([this, alive, generation, request, start, done = std::move(done)] {
            // Checked before opening the dialog and again after its modal loop returns, since
            // destruction or Abandon can happen meanwhile.
            if (!alive.lock() || generation != m_generation) return;
            const std::string path = RunFilePathDialog(request, start, m_owner ? *m_owner : 0);
            if (!alive.lock() || generation != m_generation) return;
            // An empty path from the dialog counts as cancelled.
            done(path.empty() ? ChooserAnswer::Cancelled : ChooserAnswer::Chosen, path);
        });
    }
    void Abandon() override {
        ++m_generation;
        // A dialog already open ends as cancelled; its answer is dropped above.
        for (TavikUI::MWindow* window : TavikUI::Manager::GetWindows())
            if (window->GetWindowTextW() == FilePathDlg::kCaption)
                window->PostMessageW(TavikUI::WM_CLOSE, 0, 0);
    }

private:
    const TavikUI::WindowHandle* m_owner;
    // Only whether this object still exists is checked, through the weak copies; the bool's value
    // is never read.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    unsigned m_generation = 0;
};

} // namespace

std::unique_ptr<IFileChooserWay> MakePathDialogChooser(const TavikUI::WindowHandle* owner) {
    return std::make_unique<PathDialogChooser>(owner);
}
