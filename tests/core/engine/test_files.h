// File helpers for the engine and change-of-group tests: paths as UTF-16, whole-file reads and
// writes, varied contents, the read-only bit, the names in a folder and the files that hold data.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "platform/text.h"

namespace kestrum::core::test {

namespace fs = std::filesystem;

inline std::u16string U(const fs::path& path) {
    return platform::FromUtf8(path.string());
}

inline void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Some bytes that differ from file to file and are long enough for every loop to poll its cancel
// word more than once.
inline std::string Content(std::size_t size, char seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        s[i] = static_cast<char>(seed + i * 7 + i / 251);
    }
    return s;
}

inline void SetReadOnly(const fs::path& path, bool readOnly) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

inline bool IsReadOnly(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

// The names in folder; none when it does not exist.
inline std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The files below the folders that still hold data; a job's journal holds only names.
inline std::vector<fs::path> FilledFilesBelow(std::initializer_list<fs::path> folders) {
    std::vector<fs::path> filled;
    for (const fs::path& folder : folders) {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
            if (entry.is_regular_file() && entry.path().filename() != "journal" && entry.file_size() > 0) {
                filled.push_back(entry.path());
            }
        }
    }
    return filled;
}

} // namespace kestrum::core::test
