// Helpers of the path-list tests: list bytes in UTF-16LE, raw file reads and writes, the private
// temporary folder as a std::filesystem path.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/folders.h"
#include "platform/text.h"

namespace kestrum::test {

inline std::string Utf16Bytes(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::filesystem::path TempListFolder() {
    return platform::ToUtf8(platform::PrivateTempFolder());
}

inline std::u16string U16(const std::filesystem::path& path) {
    return platform::FromUtf8(path.string());
}

} // namespace kestrum::test
