// Asking the user for a file to open or a place to save one. The desktop's own chooser answers
// where there is one; the call never blocks the UI thread: the answer arrives later, on it.
#pragma once

#include <functional>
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
