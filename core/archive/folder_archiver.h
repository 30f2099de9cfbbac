// FolderArchiver: packs a folder tree into the ZIP payload of a locked folder and unpacks it again,
// with progress counters and cancel words for the progress dialogs and the list of converted names.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/archive/archive_reader.h"
#include "core/archive/archive_writer.h"
#include "platform/tree_walker.h"

namespace kestrum::core {

enum [[nodiscard]] ZipFolderResult : int{
    kZipFolderDone = 0,
    kZipFolderNamesConverted = -69,  // packed; convertedText lists the converted file names
    kZipFolderCancelled = -15,       // packCancel seen
    kZipFolderFileFailed = -7,       // a file entry could not be added (source unreadable, archive unwritable)
    kZipFolderNoWorkFolder = -60,    // the Zip work folder cannot be made, or the folder holds the program's data
    kZipFolderCannotCreate = -61,    // the archive cannot be created
    kZipFolderCannotFinish = -62,    // the central directory cannot be written
    kZipFolderFolderFailed = -63,    // a folder entry could not be added
    kZipFolderCannotList = -64,      // a folder cannot be listed while packing
    kZipFolderPathTooLong = -65,     // a path reaches 260 units, a stored name passes 259 bytes, or no top folder
    kZipFolderCountFailed = -66,     // the counting walk failed
    kZipFolderTooLarge = -67,        // the files add up to more than 2,147,483,647 bytes
    kZipFolderNameCollision = -70,   // two children of one folder have the same stored name, case aside
    kZipFolderUnpackableEntry = -85, // a link, fifo, socket or device in the tree (refusedEntry)
    kZipFolderTooManyEntries = -86,  // more than 65,535 entries (refusedEntry: the first one too many)
    kZipFolderUnstorableName = -87,  // a name with bytes that are no text (refusedEntry)
};

enum [[nodiscard]] UnzipFolderResult : int{
    kUnzipFolderDone = 0,
    kUnzipFolderNamesChanged = -69, // unpacked; convertedText lists the changed names as full paths
    kUnzipFolderNotCreated = -68,   // unpacked as far as possible; a file could not be created
    kUnzipFolderCancelled = -15,    // unpackCancel seen
    kUnzipFolderEntryFailed = -66,  // an entry could not be extracted, or the archive could not be closed
    kUnzipFolderBadArchive = -67,   // cannot be opened, holds no entry, an entry cannot be read or leaves its top
    kUnzipFolderPathTooLong = -82,  // the base folder, a full path or a folder path is too long
    kUnzipFolderBeyondLimits = -88, // more entries or bytes than packing makes, or ZIP64 records
    kUnzipFolderNoSpace = -89,      // the files would not fit in the free space of the target's disk
};

// Files up to this total are packed; one byte more is refused. Unpacking refuses the same.
inline constexpr std::uint64_t kMaxPackedTotal = 2147483647;
// The most entries a ZIP without ZIP64 records holds, the top folder's own entry included; packing
// refuses a tree that would need more, and unpacking an archive that has more.
inline constexpr std::int32_t kMaxArchiveEntries = 65535;
// The longest folder path that unpacking makes.
inline constexpr std::size_t kMaxUnpackedFolderPath = 247;

class FolderArchiver {
public:
    // Packs folder into a new archive. A link, fifo, socket or device in the tree, or a tree of
    // more than 65,535 entries, is refused while counting, before anything is written; the
    // application-data folder must not lie in the tree. A failed run leaves its partial archive.
    [[nodiscard]] int ZipFolder(const std::u16string& folder, const std::u16string& archivePath);

    // Unpacks an archive made by ZipFolder so that its top folder becomes targetFolder. Every entry
    // must lie below the first entry's top folder, and the archive must hold no more than packing
    // makes (entries, bytes, no ZIP64) and fit the free space, else nothing is written. What was written before
    // a later failure stays; the caller removes it. Converted names are reported as if below
    // reportedFolder when one is given (a folder unpacked under a temporary name).
    [[nodiscard]] int UnzipFolder(const std::u16string& archivePath, const std::u16string& targetFolder,
                                  const std::u16string& reportedFolder = {});
    // The same for an archive held in memory.
    [[nodiscard]] int UnzipFolder(std::span<const std::uint8_t> archive, const std::u16string& targetFolder,
                                  const std::u16string& reportedFolder = {});
    // The same into a folder the caller made and holds open, whose path is targetFolder: the archive's
    // top folder is that very folder, even when its name is taken by something else meanwhile.
    [[nodiscard]] int UnzipFolder(const std::u16string& archivePath, const platform::Folder& target,
                                  const std::u16string& targetFolder, const std::u16string& reportedFolder);

    // The converted names of the last operation that returned -69, one per line when several.
    std::u16string ConvertedNames() const { return convertedText; }

    // Set by the progress dialogs' Cancel from the UI thread; read here only.
    std::atomic<std::int32_t> packCancel{0};
    std::atomic<std::int32_t> unpackCancel{0};
    // Read by the progress poller while a worker runs.
    std::atomic<std::int32_t> packTotal{0};
    std::atomic<std::int32_t> packDone{0};
    std::atomic<std::int32_t> unpackTotal{0};
    std::atomic<std::int32_t> unpackIndex{0};
    std::atomic<std::uint64_t> totalSize{0};

    std::u16string basePath; // parent of the folder being packed, ending in "/"
    std::size_t baseLength = 0;
    bool namesConverted = false;
    std::vector<std::u16string> convertedNames;
    std::u16string convertedText;
    // The full path of the entry that made ZipFolder refuse the folder (-85, -86).
    std::u16string refusedEntry;

private:
    [[nodiscard]] int CountTree(const platform::Folder& dir, const std::u16string& folder);
    // UnzipFolder on the archive that `open` opens, on a reader of its own for each thread.
    [[nodiscard]] int UnzipFrom(const std::function<ArchiveResult(ArchiveReader&)>& open, const platform::Folder* held,
                                const std::u16string& targetFolder, const std::u16string& reportedFolder);
    [[nodiscard]] int PackTree(const platform::Folder& dir, const std::u16string& folder,
                               const std::u16string& entryName, bool belowConverted);
    // Counts one more entry of the archive being packed, `path` its item; false past what an archive
    // holds (refusedEntry then names it): a tree that grew since it was counted is refused alike.
    [[nodiscard]] bool TakeEntry(const std::u16string& path);
    void BuildConvertedText();

    ArchiveWriter writer;
    // What the packing walk has written so far: entries, and the sizes of the files as looked at.
    std::int32_t entriesPacked = 0;
    std::uint64_t bytesPacked = 0;
};

} // namespace kestrum::core
