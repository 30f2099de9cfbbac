// ZipFolder: the counting walk, then the packing walk that writes the entries depth first.
#include <algorithm>
#include <vector>

#include "core/archive/archive_paths.h"
#include "core/archive/entry_name.h"
#include "core/archive/folder_archiver.h"
#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/file.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/tree_walker.h"

namespace kestrum::core {

namespace {

using platform::EntryKind;

// A folder must be listable by the pattern path "<folder>/*.*", which has to stay under 260 units.
bool PatternFits(const std::u16string& folder) {
    std::u16string pattern = folder;
    return AppendPath(pattern, u"*.*") == kAppendPathDone;
}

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
    // The tree is walked below this one descriptor: a sub-folder swapped for a link meanwhile is
    // refused, never followed, and each file read is the one that was looked at.
    platform::Folder top;
    if (!PatternFits(folder)) {
        return kZipFolderPathTooLong;
    }
    if (top.Open(folder) != platform::FileResult::Ok) {
        return kZipFolderCountFailed;
    }
    if (const int counted = CountTree(top, folder); counted != 0) {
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

    std::vector<platform::WalkEntry> probe;
    if (top.List(probe) != platform::FileResult::Ok) {
        // Already failing; the partial archive is the caller's to remove.
        (void)writer.Close();
        return kZipFolderCannotList;
    }
    if (packCancel != 0) {
        // Already failing; the partial archive is the caller's to remove.
        (void)writer.Close();
        return kZipFolderCancelled;
    }
    packDone = 0;
    entriesPacked = 0;
    bytesPacked = 0;
    bool topChanged = false; // the top folder's own name is never reported
    if (const int packed = PackTree(top, folder, StorableName(topName, topChanged), false); packed != 0) {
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

int FolderArchiver::CountTree(const platform::Folder& dir, const std::u16string& folder) {
    std::vector<platform::WalkEntry> entries;
    if (!PatternFits(folder)) {
        return kZipFolderPathTooLong;
    }
    if (dir.List(entries) != platform::FileResult::Ok) {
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
        if (packTotal + 1 >= kMaxArchiveEntries) {
            refusedEntry = child;
            return kZipFolderTooManyEntries;
        }
        ++packTotal;
        if (entry.kind == EntryKind::Directory) {
            platform::Folder sub;
            if (sub.OpenChild(dir, entry.native) != platform::FileResult::Ok) {
                return kZipFolderCountFailed;
            }
            if (const int counted = CountTree(sub, child); counted != 0) {
                return counted;
            }
            continue;
        }
        platform::ItemStatus status;
        if (dir.Look(entry.native, status) != platform::FileResult::Ok) {
            return kZipFolderCountFailed;
        }
        if (status.kind != EntryKind::File) {
            refusedEntry = child;
            return kZipFolderUnpackableEntry;
        }
        totalSize += status.size;
        if (totalSize > kMaxPackedTotal) {
            return kZipFolderTooLarge;
        }
    }
    return 0;
}

bool FolderArchiver::TakeEntry(const std::u16string& path) {
    if (entriesPacked >= kMaxArchiveEntries) {
        refusedEntry = path;
        return false;
    }
    ++entriesPacked;
    return true;
}

int FolderArchiver::PackTree(const platform::Folder& dir, const std::u16string& folder, const std::u16string& entryName,
                             bool belowConverted) {
    if (!TakeEntry(folder)) {
        return kZipFolderTooManyEntries;
    }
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

    std::vector<platform::WalkEntry> entries;
    if (!PatternFits(folder)) {
        return kZipFolderPathTooLong;
    }
    if (dir.List(entries) != platform::FileResult::Ok) {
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
            // Read only when it is still the file that one look found, and never through a link.
            platform::ItemStatus status;
            platform::File source;
            if (dir.Look(entry.native, status) != platform::FileResult::Ok || status.kind != EntryKind::File ||
                source.OpenIn(dir, entry.native, "rb", platform::FileShare::Read, platform::FileCreation::Normal,
                              &status.identity) != platform::FileResult::Ok) {
                return kZipFolderFileFailed;
            }
            // Bound as the count bounds them: a file that grew since is never packed beyond what
            // unpacking takes.
            if (!TakeEntry(childPath)) {
                return kZipFolderTooManyEntries;
            }
            bytesPacked += status.size;
            if (bytesPacked > kMaxPackedTotal) {
                return kZipFolderTooLarge;
            }
            const ArchiveResult file = writer.AddFile(childEntry, std::move(source), status);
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
            platform::Folder sub;
            if (sub.OpenChild(dir, entry.native) != platform::FileResult::Ok) {
                return kZipFolderCannotList;
            }
            if (const int packed = PackTree(sub, childPath, childEntry, childConverted); packed != 0) {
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
