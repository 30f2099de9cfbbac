#include <algorithm>

#include "core/path_list/path_list_file.h"
#include "platform/code_page.h"
#include "platform/dir_listing.h"
#include "platform/file.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/path.h"

namespace kestrum::core {

namespace {

constexpr std::u16string_view kListExtension = u".tmp";
constexpr std::size_t kUniqueLength = 6;

[[nodiscard]] bool IsUniqueCharacter(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

[[nodiscard]] bool HasListNameForm(std::u16string_view name) {
    for (const auto prefix : {kExtensionListPrefix, kTargetListPrefix}) {
        if (name.size() != prefix.size() + kUniqueLength + kListExtension.size() || !name.starts_with(prefix) ||
            !name.ends_with(kListExtension)) {
            continue;
        }
        const auto unique = name.substr(prefix.size(), kUniqueLength);
        if (std::all_of(unique.begin(), unique.end(), IsUniqueCharacter)) {
            return true;
        }
    }
    return false;
}

[[nodiscard]] std::u16string_view WithoutTrailingSlashes(std::u16string_view folder) {
    while (folder.size() > 1 && folder.back() == u'/') {
        folder.remove_suffix(1);
    }
    return folder;
}

// Reads to the end whatever size the file reports, but never more than one chunk past the limit, so that
// a file that grows while it is read, or reports no size, is refused too.
[[nodiscard]] int ReadListBytes(std::u16string_view path, std::vector<std::uint8_t>& bytes) {
    platform::File file;
    if (file.Open(std::u16string(path), "rb") != platform::FileResult::Ok) {
        return kPathListCannotOpen;
    }
    const std::int64_t size = file.Size();
    if (size < 0) {
        return kPathListCannotOpen;
    }
    if (size > kMaxPathListFileSize) {
        return kPathListTooLarge;
    }
    constexpr std::size_t kChunk = 64 * 1024;
    const auto limit = static_cast<std::size_t>(kMaxPathListFileSize);
    bytes.reserve(static_cast<std::size_t>(size));
    std::uint8_t chunk[kChunk];
    while (bytes.size() <= limit) {
        const std::size_t got = file.Read(chunk, kChunk);
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (file.LastError() != platform::FileResult::Ok) {
        return kPathListCannotOpen;
    }
    if (bytes.size() > limit) {
        bytes.clear();
        return kPathListTooLarge;
    }
    return kPathListRead;
}

[[nodiscard]] std::u16string StripQuotes(std::u16string_view line) {
    while (!line.empty() && line.back() == u'"') {
        line.remove_suffix(1);
    }
    while (!line.empty() && line.front() == u'"') {
        line.remove_prefix(1);
    }
    return std::u16string(line);
}

} // namespace

int ReadPathListLine(PathListCursor& file, std::u16string& line, bool utf16) {
    const auto& bytes = file.bytes;
    auto next = [&](char16_t& unit) {
        if (utf16) {
            if (bytes.size() - file.position < 2) {
                file.position = bytes.size();
                return false;
            }
            unit = static_cast<char16_t>(bytes[file.position] | (bytes[file.position + 1] << 8));
            if (unit == 0xFFFF) {
                file.position = bytes.size();
                return false;
            }
            file.position += 2;
            return true;
        }
        if (file.position >= bytes.size()) {
            return false;
        }
        unit = bytes[file.position++];
        return true;
    };

    line.clear();
    char16_t unit = 0;
    do {
        if (!next(unit)) {
            return 0;
        }
    } while (unit < u' ');

    // A code page takes at most two bytes a character.
    const std::size_t keep = utf16 ? kMaxPathListLineUnits + 1 : 2 * (kMaxPathListLineUnits + 1);
    std::string narrow;
    bool cut = false;
    while (unit != u'\r') {
        if (utf16 ? line.size() == keep : narrow.size() == keep) {
            cut = true;
        } else if (utf16) {
            line.push_back(unit);
        } else {
            narrow.push_back(static_cast<char>(unit));
        }
        if (!next(unit)) {
            line.clear();
            return 0;
        }
    }
    if (!utf16) {
        // Bytes that are no character of the code page come out as U+FFFD and name no existing item.
        (void)platform::FromAnsi(narrow, line);
    }
    if (cut || line.size() > kMaxPathListLineUnits) {
        line.resize(kMaxPathListLineUnits);
        line.push_back(u'\u2026');
    }
    return 1;
}

bool IsOwnPathListFile(std::u16string_view path) {
    if (!HasListNameForm(platform::FindFileName(path))) {
        return false;
    }
    const std::u16string folder = platform::PrivateTempFolder();
    if (folder.empty() || WithoutTrailingSlashes(platform::FindFolder(path)) != WithoutTrailingSlashes(folder)) {
        return false;
    }
    return platform::ItemKind(std::u16string(path)) == platform::EntryKind::File;
}

int ReadPathListFile(std::u16string_view path, std::vector<std::u16string>& pathList, PathListDisposal disposal) {
    const bool deleteAfter = disposal == PathListDisposal::kDeleteOwnList && IsOwnPathListFile(path);

    std::vector<std::uint8_t> bytes;
    const int result = ReadListBytes(path, bytes);
    if (result == kPathListRead) {
        // A UTF-16 list always holds zero bytes (the high bytes of CR and LF); 8-bit text never does.
        const bool utf16 = std::find(bytes.begin(), bytes.end(), 0) != bytes.end();
        PathListCursor cursor{bytes};
        std::u16string line;
        while (ReadPathListLine(cursor, line, utf16) == 1) {
            // A NUL would cut the path short at the system call: another item than the one listed.
            if (line.find(u'\0') == std::u16string::npos) {
                pathList.push_back(StripQuotes(line));
            }
        }
    }
    if (deleteAfter) {
        // The list is read; a leftover holds names only and the next writer replaces it.
        (void)platform::DeletePlainFile(std::u16string(path));
    }
    return result;
}

} // namespace kestrum::core
