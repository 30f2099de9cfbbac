/*
 * Extracts a ZIP archive into a target folder, dropping what precedes the first slash of the first
 * entry's name and putting the target's own name in its place. ExtractZipToFolder sets the
 * reader's base to the target's parent. Each entry is renamed by EntryName and checked by
 * AcceptedPath before it is extracted. OpenArchive closes the reader on any early return.
 */
#include "update/updates/extract_zip_to_folder.h"

#include "core/archive/archive_paths.h"
#include "core/archive/archive_reader.h"
#include "core/archive/entry_name.h"
#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/path.h"

namespace kestrum::update {

namespace {

// The archive is closed on every way out; a clean close is asked for only at the end.
class OpenArchive {
public:
    ~OpenArchive() {
        if (reader.IsOpen()) {
            (void)reader.Close(); // already failing
        }
    }
    core::ArchiveReader reader;
};

// R of an entry: the target folder's own name followed by the entry's name from position P on.
bool EntryName(const std::u16string& folderName, const std::u16string& entryName, std::size_t dropped,
               std::u16string& name) {
    // Target /home/u/app with a first entry "pkg/" gives dropped = 3, so "pkg/bin/tool" leaves
    // "/bin/tool". After StripLeadingParts, that rest is appended to "app". A name no longer than
    // dropped maps to "app" alone.
    std::u16string rest = dropped < entryName.size() ? entryName.substr(dropped) : std::u16string();
    core::zip::StripLeadingParts(rest);
    name = folderName;
    return rest.empty() || core::AppendPath(name, rest) == core::kAppendPathDone;
}

bool AcceptedPath(const std::u16string& full, const std::u16string& target) {
    if (!core::zip::LiesWithin(full, target)) {
        return false;
    }
    // Paths up to kLongestExtractPath pass; a longer one passes only when it already exists and is
    // not a directory.
    if (full.size() <= kLongestExtractPath) {
        return true;
    }
    const auto kind = platform::ItemKind(full);
    return kind && *kind != platform::EntryKind::Directory; // an existing file of that length may be replaced
}

} // namespace

int ExtractZipToFolder(const std::u16string& archive, const std::u16string& targetFolder) {
    OpenArchive open;
    core::ArchiveReader& reader = open.reader;
    if (reader.Open(archive) != core::ArchiveResult::Ok) {
        return kExtractCannotOpen;
    }
    core::ArchiveItem item;
    // A negative count is treated as corruption.
    if (reader.GetItem(-1, item) != core::ArchiveResult::Ok || item.index < 0) {
        return kExtractCorrupt;
    }
    const std::int32_t count = item.index;
    if (count == 0) {
        return kExtractEmpty;
    }
    const std::u16string target = core::zip::CanonicalPath(targetFolder);
    const std::u16string folderName(platform::FindFileName(target));
    if (reader.GetItem(0, item) != core::ArchiveResult::Ok) {
        return kExtractCorrupt;
    }
    const std::size_t slash = item.name.find(u'/');
    const std::size_t dropped = slash == std::u16string::npos ? 0 : slash;
    const std::u16string base = core::zip::ParentFolder(target);
    // The reader writes below the parent folder, because every mapped name begins with the
    // target's own name.
    if (folderName.empty() || reader.SetBaseFolder(base) != core::ArchiveResult::Ok) {
        return kExtractBadPath;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        if (reader.GetItem(i, item) != core::ArchiveResult::Ok) {
            return kExtractCorrupt;
        }
        std::u16string name, full = base;
        if (!EntryName(folderName, item.name, dropped, name) || core::AppendPath(full, name) != core::kAppendPathDone ||
            !AcceptedPath(full, target)) {
            return kExtractBadPath;
        }
        // An entry that maps to the target itself is skipped when it is a folder. Otherwise it
        // fails, since a file cannot take the place of the target folder.
        if (name == folderName) {
            if (item.IsFolder()) {
                continue; // the dropped folder itself: the target is there already
            }
            return kExtractItemFailed;
        }
        if (reader.ExtractItem(i, name) != core::ArchiveResult::Ok) {
            return kExtractItemFailed;
        }
    }
    // Close is asked for only here, so a close failure after a full extraction gets its own
    // result.
    return reader.Close() == core::ArchiveResult::Ok ? kExtractDone : kExtractCloseFailed;
}

} // namespace kestrum::update
