// UnzipFolder: checks every entry against the archive's top folder, then extracts them in order, the
// files written by a few threads at once.
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>

#include "core/archive/archive_paths.h"
#include "core/archive/archive_reader.h"
#include "core/archive/entry_name.h"
#include "core/archive/folder_archiver.h"
#include "core/archive/job_pool.h"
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

// Creating files is what an unpacking waits for, and each file is made on its own: a few threads
// make them side by side. Below this many entries the threads would cost more than they save.
constexpr std::int32_t kSharedFrom = 8;
constexpr unsigned kMostWriters = 8;
// Entries read ahead of the oldest one not yet written; each may hold a folder open.
constexpr std::size_t kMostOutstanding = 64;

[[nodiscard]] unsigned WritersFor() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWriters);
}

// The entry `below` would be written over, or made a folder of, a name that a thread is writing:
// it waits for the entries before it, as it would one after the other.
[[nodiscard]] bool MeetsWriting(const std::unordered_set<std::u16string>& writing, std::u16string_view below) {
    if (writing.empty()) {
        return false;
    }
    for (std::size_t end = below.find(u'/');; end = below.find(u'/', end + 1)) {
        const std::u16string_view step = below.substr(0, end);
        if (!step.empty() && writing.contains(std::u16string(step))) {
            return true;
        }
        if (end == std::u16string_view::npos) {
            return false;
        }
    }
}

// One file entry to write into its folder, which the job keeps open; the result is the job's once
// done is set.
struct FileJob {
    ArchiveItem item;
    std::shared_ptr<const platform::Folder> folder;
    std::string leaf;
    ArchiveResult result = ArchiveResult::Ok;
    bool done = false;
};

// A writing thread's own reader on the archive, opened for its first file.
struct WriterState {
    ArchiveReader reader;
    std::optional<ArchiveResult> opened;
};

using ExtractPool = zip::JobPool<FileJob, WriterState>;

// What became of one entry, taken in the archive's order.
struct Outcome {
    std::int32_t index = 0;
    bool nameChanged = false;
    std::u16string fullPath;
    ArchiveResult result = ArchiveResult::Ok;
    // A file being written by the pool: its result is the job's, its name in the writing set.
    std::shared_ptr<FileJob> job;
    std::u16string writing;
};

} // namespace

int FolderArchiver::UnzipFolder(const std::u16string& archivePath, const std::u16string& targetFolder,
                                const std::u16string& reportedFolder) {
    return UnzipFrom([&archivePath](ArchiveReader& reader) { return reader.Open(archivePath); }, nullptr, targetFolder,
                     reportedFolder);
}

int FolderArchiver::UnzipFolder(const std::u16string& archivePath, const platform::Folder& target,
                                const std::u16string& targetFolder, const std::u16string& reportedFolder) {
    return UnzipFrom([&archivePath](ArchiveReader& reader) { return reader.Open(archivePath); }, &target, targetFolder,
                     reportedFolder);
}

int FolderArchiver::UnzipFolder(std::span<const std::uint8_t> archive, const std::u16string& targetFolder,
                                const std::u16string& reportedFolder) {
    return UnzipFrom([archive](ArchiveReader& reader) { return reader.Open(archive); }, nullptr, targetFolder,
                     reportedFolder);
}

int FolderArchiver::UnzipFrom(const std::function<ArchiveResult(ArchiveReader&)>& open, const platform::Folder* held,
                              const std::u16string& targetFolder, const std::u16string& reportedFolder) {
    ArchiveReader reader;
    const ArchiveResult opened = open(reader);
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

    ExtractPool pool([&open](FileJob& job, WriterState& state) {
        if (!state.opened) {
            state.opened = open(state.reader);
        }
        job.result = *state.opened == ArchiveResult::Ok ? state.reader.ExtractFileInto(job.item, *job.folder, job.leaf)
                                                        : *state.opened;
    });
    const bool shared = count >= kSharedFrom && pool.Start(WritersFor());
    std::deque<Outcome> outcomes;
    std::unordered_set<std::u16string> writing;
    bool notCreated = false;
    // The first outcome taken: false when it ends the unpacking.
    const auto takeFirst = [&] {
        Outcome& first = outcomes.front();
        if (first.job != nullptr) {
            pool.Wait(*first.job);
            first.result = first.job->result;
            writing.erase(first.writing);
        }
        if (first.result == ArchiveResult::Ok) {
            if (first.nameChanged) {
                namesConverted = true;
                convertedNames.push_back(reportedFolder.empty() || !first.fullPath.starts_with(target)
                                             ? first.fullPath
                                             : zip::AbsoluteCanonicalPath(reportedFolder) +
                                                   first.fullPath.substr(target.size()));
            }
        } else if (first.result == ArchiveResult::CannotCreate) {
            notCreated = true;
        } else {
            return false;
        }
        unpackIndex = first.index;
        outcomes.pop_front();
        return true;
    };
    const auto takeAll = [&] {
        while (!outcomes.empty()) {
            if (!takeFirst()) {
                return false;
            }
        }
        return true;
    };
    for (std::int32_t i = 0; i < count; ++i) {
        if (unpackCancel != 0) {
            return kUnzipFolderCancelled;
        }
        if (reader.GetItem(i, item) != ArchiveResult::Ok) {
            return kUnzipFolderBadArchive;
        }
        const std::u16string below = item.name.substr(topEnd + 1);
        const std::u16string relative = folderName + u"/" + below;
        Outcome outcome;
        outcome.index = i;
        outcome.nameChanged = item.nameChanged;
        outcome.fullPath = parentBase;
        if (AppendPathText(outcome.fullPath, relative) != kAppendPathDone) {
            return kUnzipFolderPathTooLong;
        }
        if (!zip::LiesWithin(outcome.fullPath, target)) {
            return kUnzipFolderBadArchive;
        }
        if (item.IsFolder()) {
            outcome.fullPath.pop_back();
            if (outcome.fullPath.size() > kMaxUnpackedFolderPath) {
                return kUnzipFolderPathTooLong;
            }
        }
        const std::u16string& name = held != nullptr ? below : relative;
        // A held target is the top folder itself.
        if (!name.empty()) {
            if (MeetsWriting(writing, below) && !takeAll()) {
                return kUnzipFolderEntryFailed;
            }
            std::shared_ptr<const platform::Folder> folder;
            std::string leaf;
            outcome.result = reader.ReachEntryFolder(i, name, folder, leaf);
            if (outcome.result == ArchiveResult::Ok && !leaf.empty()) {
                outcome.job = std::make_shared<FileJob>(FileJob{item, std::move(folder), std::move(leaf)});
                if (shared) {
                    pool.Submit(outcome.job);
                    outcome.writing = below;
                    writing.insert(below);
                } else {
                    outcome.job->result = reader.ExtractFileInto(item, *outcome.job->folder, outcome.job->leaf);
                    outcome.job->done = true;
                }
            }
        }
        outcomes.push_back(std::move(outcome));
        if (outcomes.size() > (shared ? kMostOutstanding : 0) && !takeFirst()) {
            return kUnzipFolderEntryFailed;
        }
    }
    if (!takeAll()) {
        return kUnzipFolderEntryFailed;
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
