// A fresh folder under the system's temporary folder for one test, removed with everything in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempFolder {
public:
    // `prefix` names the folder (prefix-XXXXXX), so a folder left by a killed run says whose it was.
    explicit TempFolder(const std::string& prefix = "molvane-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) m_root = pattern;
    }
    ~TempFolder() {
        if (m_root.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // False when the folder could not be made; Root() is then empty.
    bool Made() const { return !m_root.empty(); }
    // The folder itself, without a trailing slash.
    const std::string& Root() const { return m_root; }
    // `relative` below the folder. Path() alone ends in a slash, for the calls that append names to a folder.
    std::string Path(const std::string& relative = "") const { return m_root + "/" + relative; }

    // Writes a file below the folder, creating its parents; returns its path.
    std::string Write(const std::string& relative, const std::string& content) const {
        const std::string path = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return path;
    }

    // The whole content of a file, "" when it cannot be read.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_root;
};
