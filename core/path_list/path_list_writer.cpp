/*
 * Writes the path lists that starters hand to Kestrum. WritePathListFile checks every path with
 * TravelsInPathList and asks for a unique name in the private temporary folder. It then encodes
 * all lines in memory with ListBytes, writes them in one go, and deletes the file on any failure.
 * PathListArguments builds the command line that names the written list.
 */
#include "core/path_list/path_list_file.h"

#include <iterator>

#include "platform/file.h"
#include "platform/file_ops.h"
#include "platform/folders.h"

namespace kestrum::core {

namespace {

// Little-endian, low byte first: U+000D becomes 0D 00, so every UTF-16 list holds zero bytes.
void AppendUnit(std::vector<std::uint8_t>& bytes, char16_t unit) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// Each path becomes one CR LF line, wrapped in double quotes when quoted. "a" quoted gives 22 00
// 61 00 22 00 0D 00 0A 00, ten bytes, and unquoted gives 61 00 0D 00 0A 00.
[[nodiscard]] std::vector<std::uint8_t> ListBytes(std::span<const std::u16string> paths, bool quoted) {
    std::vector<std::uint8_t> bytes;
    for (const auto& path : paths) {
        if (quoted) {
            AppendUnit(bytes, u'"');
        }
        for (const char16_t unit : path) {
            AppendUnit(bytes, unit);
        }
        if (quoted) {
            AppendUnit(bytes, u'"');
        }
        AppendUnit(bytes, u'\r');
        AppendUnit(bytes, u'\n');
    }
    return bytes;
}

} // namespace

// The reader drops a trailing run and a leading run of double quotes, skips units below U+0020 before a
// line, ends a line at CR and the file at U+FFFF; Kestrum joins several paths with LF, and no file name
// holds a NUL.
bool TravelsInPathList(std::u16string_view path) {
    // An inner double quote passes, since the reader strips only the ends: a"b travels, "ab does
    // not.
    if (path.empty() || path.front() < u' ' || path.front() == u'"' || path.back() == u'"') {
        return false;
    }
    constexpr char16_t kBreakers[] = {u'\r', u'\n', u'\0', u'\uFFFF'};
    return path.find_first_of(std::u16string_view(kBreakers, std::size(kBreakers))) == std::u16string_view::npos;
}

int WritePathListFile(std::u16string_view prefix, std::span<const std::u16string> paths, std::u16string& listPath) {
    listPath.clear();
    if (prefix != kExtensionListPrefix && prefix != kTargetListPrefix) {
        return kPathListNotWritten;
    }
    if (paths.empty()) {
        return kPathListWritten;
    }
    // All paths are checked before any file exists, so a refused path leaves nothing to clean up.
    for (const auto& path : paths) {
        if (!TravelsInPathList(path)) {
            return kPathListNotWritten;
        }
    }
    const std::u16string folder = platform::PrivateTempFolder();
    if (folder.empty()) {
        return kPathListNotWritten;
    }
    std::u16string name;
    if (platform::MakeTempFileName(folder, prefix, u".tmp", name) != platform::FileResult::Ok) {
        return kPathListNotWritten;
    }

    // Only the extension prefix gets quoted lines; the prefix has already been limited to the two
    // known ones.
    const std::vector<std::uint8_t> bytes = ListBytes(paths, prefix == kExtensionListPrefix);
    bool written = false;
    {
        platform::File file;
        if (file.Open(name, "wb", platform::FileShare::Exclusive) == platform::FileResult::Ok) {
            written = file.Write(bytes.data(), bytes.size()) == bytes.size();
            // A failed close also fails the write, and a short write stays a failure even when the
            // close succeeds.
            written = file.Close() == platform::FileResult::Ok && written;
        }
    }
    if (!written) {
        // The failure is what is reported; a partial list holds names only.
        (void)platform::DeletePlainFile(name);
        return kPathListNotWritten;
    }
    listPath = name;
    return kPathListWritten;
}

std::vector<std::u16string> PathListArguments(std::u16string_view prefix, std::u16string_view listPath) {
    if (prefix == kExtensionListPrefix) {
        return {std::u16string(kExtensionListCommand), u"/file", std::u16string(listPath)};
    }
    if (prefix == kTargetListPrefix) {
        return {std::u16string(kTargetListCommand), u"/file", std::u16string(listPath)};
    }
    return {};
}

} // namespace kestrum::core
