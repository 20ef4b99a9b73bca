// Asking the user for a file to open or a place to save one. The desktop's own chooser answers
// where there is one; the call never blocks the UI thread: the answer arrives later, on it.
#pragma once

#include "TavikUI/Messages.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FileFilter {
    std::string m_name;                  // "Profile files (*.xml)"
    std::vector<std::string> m_patterns; // "*.xml"
};

struct FileRequest {
    enum class Mode { Open, Save };
    Mode m_mode = Mode::Open;
    std::string m_title;
    std::vector<FileFilter> m_filters;
    std::string m_suggestedName; // Save: the name offered
};

// The chosen path, or nothing when the user cancelled (which then does nothing).
using FileChosen = std::function<void(std::optional<std::string> path)>;

// The four exchange-file requests of the profile and macro pages, titled in the current language.
enum class ExchangeFileKind { ExportProfile, ImportProfile, ExportMacro, ImportMacro };
FileRequest ExchangeFileRequest(ExchangeFileKind kind);

// One way of asking. Exactly one answer per Start, on the UI thread, possibly before Start returns:
// Unavailable hands the request to the next way (no portal on the bus, no such program here).
enum class ChooserAnswer { Chosen, Cancelled, Unavailable };
using ChooserDone = std::function<void(ChooserAnswer answer, const std::string& path)>;

class IFileChooserWay {
public:
    virtual ~IFileChooserWay() = default;
    // `folder` is where to start (the last folder used), with a trailing '/'.
    virtual void Start(const FileRequest& request, const std::string& folder, ChooserDone done) = 0;
    // Forgets a request in progress: its answer never arrives.
    virtual void Abandon() = 0;
};

// The desktop portal, then zenity or kdialog, then a small path dialog of our own.
class FileChooser {
public:
    // The ways in the order they are tried; the default chain when empty.
    explicit FileChooser(std::vector<std::unique_ptr<IFileChooserWay>> ways = {});
    ~FileChooser();
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

    // The window the path dialog of our own sits over.
    void SetOwner(TavikUI::WindowHandle owner);
    // Starts a request; one at a time: a second one while the first is open answers cancelled.
    void Choose(const FileRequest& request, FileChosen done);
    // Drops the request in progress without answering it (the window is going away).
    void Abandon();
    bool Busy() const { return static_cast<bool>(m_done); }

    // The folder the next request starts in: the last one used, else the home folder.
    static std::string LastFolder();

private:
    void TryWay(size_t index);

    std::vector<std::unique_ptr<IFileChooserWay>> m_ways;
    FileRequest m_request;
    FileChosen m_done;
    size_t m_current = 0;
    unsigned m_generation = 0;
    TavikUI::WindowHandle m_owner = 0;
};

// The ways the default chain is built from.
std::unique_ptr<IFileChooserWay> MakePortalFileChooser();
// zenity, or kdialog, whichever is installed (kdialog first on a KDE desktop).
std::unique_ptr<IFileChooserWay> MakeProgramFileChooser();
std::unique_ptr<IFileChooserWay> MakePathDialogChooser(const TavikUI::WindowHandle* owner);

// "file:///a%20b" -> "/a b"; empty for anything but a local file address.
std::string PathFromFileUri(const std::string& uri);
// A saved name without an extension gets the one its request's only filter pattern names ("*.xml").
std::string WithFilterExtension(const FileRequest& request, const std::string& path);
