// UnzipFolder: checks every entry against the archive's top folder, then extracts them in order.
#include "core/archive/archive_paths.h"
#include "core/archive/archive_reader.h"
#include "core/archive/entry_name.h"
#include "core/archive/folder_archiver.h"
#include "core/fs/path_append.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/tree_walker.h"

namespace kestrum::core {

namespace {

// The part of a name after its top folder may hold no ".." step and nothing the reader's name rules
// would have replaced; the reader has already stripped leading separators.
bool IsSafeBelowTop(std::u16string_view rest) {
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find(u'/', start);
        if (end == std::u16string_view::npos) {
            end = rest.size();
        }
        const std::u16string_view step = rest.substr(start, end - start);
        if (step == u"..") {
            return false;
        }
        for (const char16_t c : step) {
            if (zip::ClassifyPathChar(c) != zip::PathCharClass::Valid) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

} // namespace

int FolderArchiver::UnzipFolder(const std::u16string& archivePath, const std::u16string& targetFolder,
                                const std::u16string& reportedFolder) {
    ArchiveReader reader;
    return UnzipFrom(reader, reader.Open(archivePath), nullptr, targetFolder, reportedFolder);
}

int FolderArchiver::UnzipFolder(const std::u16string& archivePath, const platform::Folder& target,
                                const std::u16string& targetFolder, const std::u16string& reportedFolder) {
    ArchiveReader reader;
    return UnzipFrom(reader, reader.Open(archivePath), &target, targetFolder, reportedFolder);
}

int FolderArchiver::UnzipFolder(std::span<const std::uint8_t> archive, const std::u16string& targetFolder,
                                const std::u16string& reportedFolder) {
    ArchiveReader reader;
    return UnzipFrom(reader, reader.Open(archive), nullptr, targetFolder, reportedFolder);
}

int FolderArchiver::UnzipFrom(ArchiveReader& reader, ArchiveResult opened, const platform::Folder* held,
                              const std::u16string& targetFolder, const std::u16string& reportedFolder) {
    namesConverted = false;
    convertedNames.clear();
    convertedText.clear();

    ArchiveItem item;
    if (opened != ArchiveResult::Ok) {
        return kUnzipFolderBadArchive;
    }
    if (reader.GetItem(-1, item) != ArchiveResult::Ok || item.index < 1) {
        return kUnzipFolderBadArchive;
    }
    const std::int32_t count = item.index;
    if (count > kMaxArchiveEntries) {
        return kUnzipFolderBeyondLimits;
    }
    unpackTotal = count;

    const std::u16string target = zip::AbsoluteCanonicalPath(targetFolder);
    const std::u16string folderName(platform::FindFileName(target));
    if (reader.GetItem(0, item) != ArchiveResult::Ok) {
        return kUnzipFolderBadArchive;
    }
    // Every entry must lie below the top folder that the first entry names.
    const std::size_t topEnd = item.name.find(u'/');
    if (topEnd == std::u16string::npos || topEnd == 0 || item.name.starts_with(u"./") ||
        item.name.starts_with(u"../")) {
        return kUnzipFolderBadArchive;
    }
    const std::u16string top = item.name.substr(0, topEnd + 1);
    if (folderName.empty() || folderName == u"." || folderName == u".." ||
        reader.SetBaseFolder(zip::ParentFolder(target)) != ArchiveResult::Ok) {
        return kUnzipFolderPathTooLong;
    }
    // Full paths are told from the parent; a held target takes the entries below its top itself.
    const std::u16string parentBase = reader.BaseFolder();
    if (held != nullptr && reader.SetBaseFolder(*held, target) != ArchiveResult::Ok) {
        return kUnzipFolderPathTooLong;
    }

    // Nothing is written unless every entry passes and all of them fit.
    std::uint64_t total = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (unpackCancel != 0) {
            return kUnzipFolderCancelled;
        }
        if (reader.GetItem(i, item) != ArchiveResult::Ok || !item.name.starts_with(top) ||
            !IsSafeBelowTop(std::u16string_view(item.name).substr(topEnd))) {
            return kUnzipFolderBadArchive;
        }
        total += item.IsFolder() ? 0 : item.uncompressedSize;
    }
    if (total > kMaxPackedTotal || reader.SawZip64()) {
        return kUnzipFolderBeyondLimits;
    }
    // A space that cannot be told is no refusal: a write that finds the disk full still fails.
    if (std::uint64_t free = 0;
        platform::FreeSpace(zip::ParentFolder(target), free) == platform::FileResult::Ok && free < total) {
        return kUnzipFolderNoSpace;
    }

    bool notCreated = false;
    for (std::int32_t i = 0; i < count; ++i) {
        if (unpackCancel != 0) {
            return kUnzipFolderCancelled;
        }
        if (reader.GetItem(i, item) != ArchiveResult::Ok) {
            return kUnzipFolderBadArchive;
        }
        const std::u16string below = item.name.substr(topEnd + 1);
        const std::u16string relative = folderName + u"/" + below;
        std::u16string fullPath = parentBase;
        if (AppendPathText(fullPath, relative) != kAppendPathDone) {
            return kUnzipFolderPathTooLong;
        }
        if (!zip::LiesWithin(fullPath, target)) {
            return kUnzipFolderBadArchive;
        }
        if (item.IsFolder()) {
            fullPath.pop_back();
            if (fullPath.size() > kMaxUnpackedFolderPath) {
                return kUnzipFolderPathTooLong;
            }
        }
        const std::u16string& name = held != nullptr ? below : relative;
        // A held target is the top folder itself.
        const ArchiveResult extracted = name.empty() ? ArchiveResult::Ok : reader.ExtractItem(i, name);
        if (extracted == ArchiveResult::Ok) {
            if (item.nameChanged) {
                namesConverted = true;
                convertedNames.push_back(reportedFolder.empty() || !fullPath.starts_with(target)
                                             ? fullPath
                                             : zip::AbsoluteCanonicalPath(reportedFolder) +
                                                   fullPath.substr(target.size()));
            }
        } else if (extracted == ArchiveResult::CannotCreate) {
            notCreated = true;
        } else {
            return kUnzipFolderEntryFailed;
        }
        unpackIndex = i;
    }
    if (reader.Close() != ArchiveResult::Ok) {
        return kUnzipFolderEntryFailed;
    }
    if (unpackCancel != 0) {
        return kUnzipFolderCancelled;
    }
    if (notCreated) {
        return kUnzipFolderNotCreated;
    }
    if (namesConverted) {
        BuildConvertedText();
        return kUnzipFolderNamesChanged;
    }
    return kUnzipFolderDone;
}

} // namespace kestrum::core
