// ZipFolder: the counting walk, then the packing walk that writes the entries depth first.
#include <algorithm>
#include <vector>

#include "core/archive/archive_paths.h"
#include "core/archive/entry_name.h"
#include "core/archive/folder_archiver.h"
#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

using platform::EntryKind;

// A folder must be listable by the pattern path "<folder>/*.*", which has to stay under 260 units.
bool PatternFits(const std::u16string& folder) {
    std::u16string pattern = folder;
    return AppendPath(pattern, u"*.*") == kAppendPathDone;
}

// The most entries an archive can hold for the reader, the top folder's own entry included.
constexpr std::int32_t kMaxEntries = 65534;

// A character the reader would turn into "_" ("\\", ": ? * \" < > |", control characters) is stored
// as "_" already, so that the lock reports it and the source, which keeps the name, stays.
std::u16string StorableName(std::u16string_view name, bool& changed) {
    std::u16string out(name);
    changed = false;
    for (char16_t& c : out) {
        if (zip::ClassifyPathChar(c) != zip::PathCharClass::Valid) {
            c = u'_';
            changed = true;
        }
    }
    return out;
}

// Zip under the program's data folder, made when missing.
[[nodiscard]] bool MakeWorkFolder(std::u16string& zipFolder) {
    zipFolder = platform::KestrumDataFolder();
    return !zipFolder.empty() && AppendPath(zipFolder, u"Zip") == kAppendPathDone &&
           platform::CreateDirectories(zipFolder, 0700) == platform::FileResult::Ok;
}

} // namespace

int FolderArchiver::ZipFolder(const std::u16string& folderPath, const std::u16string& archivePath) {
    // Each run reports its own names, even when an engine object packs more than once.
    namesConverted = false;
    convertedNames.clear();
    convertedText.clear();
    refusedEntry.clear();

    std::u16string zipFolder;
    if (!MakeWorkFolder(zipFolder)) {
        return kZipFolderNoWorkFolder;
    }
    const std::u16string folder = zip::AbsoluteCanonicalPath(folderPath);
    const std::u16string topName(platform::FindFileName(folder));
    if (topName.empty() || topName == u"." || topName == u"..") {
        return kZipFolderPathTooLong;
    }
    // Packing the folder that holds the program's data would take in the growing archive itself.
    if (zip::ResolvedWithin(platform::KestrumDataFolder(), folder)) {
        return kZipFolderNoWorkFolder;
    }

    packTotal = 0;
    totalSize = 0;
    if (const int counted = CountTree(folder); counted != 0) {
        return counted;
    }
    if (writer.Create(archivePath) != ArchiveResult::Ok) {
        return kZipFolderCannotCreate;
    }
    basePath = zip::ParentFolder(folder);
    if (basePath.back() != u'/') {
        basePath += u'/';
    }
    baseLength = basePath.size();

    std::vector<platform::DirEntry> probe;
    if (!PatternFits(folder) || platform::ListDirectory(folder, probe) != platform::FileResult::Ok) {
        // Already failing; the partial archive is the caller's to remove.
        (void)writer.Close();
        return kZipFolderPathTooLong;
    }
    if (packCancel != 0) {
        // Already failing; the partial archive is the caller's to remove.
        (void)writer.Close();
        return kZipFolderCancelled;
    }
    packDone = 0;
    bool topChanged = false; // the top folder's own name is never reported
    if (const int packed = PackTree(folder, StorableName(topName, topChanged), false); packed != 0) {
        // Already failing; the partial archive is the caller's to remove.
        (void)writer.Close();
        return packed;
    }
    // The last files may still be deflating; their failure is a file's, not the end record's.
    if (writer.WritePendingEntries() != ArchiveResult::Ok) {
        // Already failing; the partial archive is the caller's to remove.
        (void)writer.Close();
        return kZipFolderFileFailed;
    }
    if (writer.Close() != ArchiveResult::Ok) {
        return kZipFolderCannotFinish;
    }
    if (!namesConverted) {
        return kZipFolderDone;
    }
    BuildConvertedText();
    return kZipFolderNamesConverted;
}

int FolderArchiver::CountTree(const std::u16string& folder) {
    std::vector<platform::DirEntry> entries;
    if (!PatternFits(folder)) {
        return kZipFolderPathTooLong;
    }
    if (platform::ListDirectory(folder, entries) != platform::FileResult::Ok) {
        return kZipFolderCountFailed;
    }
    for (const auto& entry : entries) {
        // A name that does not lead back to its item could not be packed; leaving it out would lose it.
        if (!entry.exactName) {
            return kZipFolderCountFailed;
        }
        std::u16string child = folder;
        if (AppendPath(child, entry.name) != kAppendPathDone) {
            return kZipFolderPathTooLong;
        }
        // Links, fifos, sockets and devices cannot be packed, and a source deleted after the lock
        // would take them along: the folder is refused as it stands.
        if (entry.kind != EntryKind::File && entry.kind != EntryKind::Directory) {
            refusedEntry = child;
            return kZipFolderUnpackableEntry;
        }
        // A name whose bytes are no text cannot be stored as it is, and a converted one would replace
        // it when the source goes after the lock: refused before anything is written.
        if (std::any_of(entry.name.begin(), entry.name.end(), platform::IsEscapedByte)) {
            refusedEntry = child;
            return kZipFolderUnstorableName;
        }
        if (packTotal + 1 >= kMaxEntries) {
            refusedEntry = child;
            return kZipFolderTooManyEntries;
        }
        ++packTotal;
        if (entry.kind == EntryKind::Directory) {
            if (const int counted = CountTree(child); counted != 0) {
                return counted;
            }
            continue;
        }
        std::uint64_t size = 0;
        if (platform::GetFileSize(child, size) != platform::FileResult::Ok) {
            return kZipFolderCountFailed;
        }
        totalSize += size;
        if (totalSize > kMaxPackedTotal) {
            return kZipFolderTooLarge;
        }
    }
    return 0;
}

int FolderArchiver::PackTree(const std::u16string& folder, const std::u16string& entryName, bool belowConverted) {
    const ArchiveResult added = writer.AddFolder(entryName);
    if (added != ArchiveResult::Ok) {
        if (packCancel != 0) {
            return kZipFolderCancelled;
        }
        if (added == ArchiveResult::NameTooLong) {
            return kZipFolderPathTooLong;
        }
        if (added != ArchiveResult::NameConverted) {
            return kZipFolderFolderFailed;
        }
    }
    if (added == ArchiveResult::NameConverted || belowConverted) {
        namesConverted = true;
    }

    std::vector<platform::DirEntry> entries;
    if (!PatternFits(folder)) {
        return kZipFolderPathTooLong;
    }
    if (platform::ListDirectory(folder, entries) != platform::FileResult::Ok) {
        return kZipFolderCannotList;
    }
    std::vector<std::u16string> storedForms;
    for (const auto& entry : entries) {
        if (packCancel != 0) {
            return kZipFolderCancelled;
        }
        if (!entry.exactName) {
            return kZipFolderCannotList;
        }
        // Counted already: anything else appeared since and would be lost with the source.
        if (entry.kind != EntryKind::File && entry.kind != EntryKind::Directory) {
            refusedEntry = folder + u"/" + entry.name;
            return kZipFolderUnpackableEntry;
        }
        bool changed = false;
        const std::u16string storable = StorableName(entry.name, changed);
        std::u16string childPath = folder;
        std::u16string childEntry = entryName;
        if (AppendPath(childPath, entry.name) != kAppendPathDone ||
            AppendPath(childEntry, storable) != kAppendPathDone) {
            return kZipFolderPathTooLong;
        }
        const bool childConverted = belowConverted || changed;
        if (entry.kind == EntryKind::File) {
            const ArchiveResult file = writer.AddFile(childEntry, childPath);
            if (file == ArchiveResult::NameTooLong) {
                return kZipFolderPathTooLong;
            }
            if (file != ArchiveResult::Ok && file != ArchiveResult::NameConverted) {
                return kZipFolderFileFailed;
            }
            if (file == ArchiveResult::NameConverted || childConverted) {
                namesConverted = true;
                convertedNames.push_back(childPath.substr(baseLength));
            }
        } else {
            if (packCancel != 0) {
                return kZipFolderCancelled;
            }
            if (const int packed = PackTree(childPath, childEntry, childConverted); packed != 0) {
                return packed;
            }
        }
        ++packDone;
        storedForms.push_back(zip::CollisionForm(storable));
    }
    std::sort(storedForms.begin(), storedForms.end());
    if (std::adjacent_find(storedForms.begin(), storedForms.end()) != storedForms.end()) {
        return kZipFolderNameCollision;
    }
    return 0;
}

} // namespace kestrum::core
