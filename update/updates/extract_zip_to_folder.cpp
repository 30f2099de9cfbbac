#include "update/updates/extract_zip_to_folder.h"

#include "core/archive/archive_reader.h"
#include "core/fs/path_append.h"

namespace kestrum::update {

int ExtractZipToFolder(const std::u16string& archive, const std::u16string& targetFolder) {
    core::ArchiveReader reader;
    if (reader.Open(archive) != core::ArchiveResult::Ok) {
        return kExtractCannotOpen;
    }
    core::ArchiveItem item;
    if (reader.GetItem(-1, item) != core::ArchiveResult::Ok || item.index < 0) {
        return kExtractCorrupt;
    }
    const std::int32_t count = item.index;
    if (count == 0) {
        return kExtractEmpty;
    }
    if (reader.GetItem(0, item) != core::ArchiveResult::Ok) {
        return kExtractCorrupt;
    }
    const bool dropFirstPart = item.name.find(u'/') != std::u16string::npos;
    if (reader.SetBaseFolder(targetFolder) != core::ArchiveResult::Ok) {
        return kExtractBadPath;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        if (reader.GetItem(i, item) != core::ArchiveResult::Ok) {
            return kExtractCorrupt;
        }
        std::u16string name = item.name;
        if (dropFirstPart) {
            const auto slash = name.find(u'/');
            name = slash == std::u16string::npos ? std::u16string() : name.substr(slash + 1);
            if (name.empty()) {
                continue; // the dropped folder itself
            }
        }
        std::u16string full = targetFolder;
        if (core::AppendPath(full, name) != core::kAppendPathDone) {
            return kExtractBadPath;
        }
        if (reader.ExtractItem(i, name) != core::ArchiveResult::Ok) {
            return kExtractItemFailed;
        }
    }
    return reader.Close() == core::ArchiveResult::Ok ? kExtractDone : kExtractCloseFailed;
}

} // namespace kestrum::update
