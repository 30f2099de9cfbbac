/*
 * Reads a ZIP archive through minizip, from a file by the platform's I/O or from memory, and
 * unpacks its entries below a base folder. OpenWith walks the central directory once and keeps
 * each entry's position, so later calls jump straight to an entry by index. The base folder
 * defaults to the current folder at open. GetItem fills a one-entry cache with the entry's name,
 * attributes, sizes and times, and ExtractItem reuses that cache. ReachEntryFolder checks the
 * caller's name and reaches the entry's folder; ExtractFileInto copies the inflated data into an
 * output that either commits with the entry's times or rolls back.
 */
#include "core/archive/archive_reader.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <unistd.h>

#include "core/archive/entry_name.h"
#include "core/archive/extract_target.h"
#include "core/archive/minizip_io.h"
#include "core/archive/zip_conventions.h"
#include "core/fs/path_append.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

// 16 KiB, allocated at the first extraction and kept for the reader's life.
constexpr std::size_t kCopyBufferSize = 16384;

// Both separators count, because base folders and caller names may come with '\\'.
bool EndsWithSlash(std::u16string_view path) {
    return !path.empty() && (path.back() == u'/' || path.back() == u'\\');
}

// The folder without trailing separators; the root stays "/".
std::u16string TrimSlashes(std::u16string_view path) {
    while (path.size() > 1 && path.back() == u'/') {
        path.remove_suffix(1);
    }
    return std::u16string(path);
}

// Starts at 4096 bytes and doubles while getcwd reports ERANGE. Any other failure gives the empty
// string, which OpenWith turns into CannotCreate.
std::u16string CurrentFolder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return platform::FromUtf8(buffer.data());
}

// A ".." step would lead out of the folder the name is meant for.
bool HasParentStep(std::u16string_view path) {
    // Only a whole ".." step counts, so names like "a..b" or "..x" pass.
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(u'/', start);
        if (end == std::u16string_view::npos) {
            end = path.size();
        }
        if (path.substr(start, end - start) == u"..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A DOS date-time is local time. An invalid date or a failed conversion gives zero ticks, which
// ArchiveItem reads as no usable time.
platform::FileTime DosTimeAsUtc(std::uint32_t dosDateTime) {
    platform::FileTime utc;
    const auto local = zip::LocalTimeOfDosDateTime(dosDateTime);
    if (!local || !platform::LocalSystemTimeToFileTime(*local, utc)) {
        return {};
    }
    return utc;
}

} // namespace

struct ArchiveReader::State {
    zip::MinizipIoState io;
    // Null whenever no archive is open; IsOpen tests this.
    unzFile archive = nullptr;
    // Tells a reader that was closed (AlreadyClosed) from one never opened (BadArgument).
    bool closed = false;
    std::u16string baseFolder;
    // The base folder held open from the first extraction on (or one the caller holds), and the
    // folders of the last entry below it.
    platform::Folder ownBase;
    const platform::Folder* base = nullptr;
    zip::FolderChain chain;
    // One position per central-directory entry, in order, so an index is a position in this
    // vector.
    std::vector<unz64_file_pos> entries;
    ArchiveItem cached;
    bool cachedValid = false;
    bool cachedEncrypted = false;
    // Reset at each open; once set it stays set until the next open.
    bool zip64Seen = false;
    std::vector<char> copyBuffer;

    // Closes any folder the reader opened itself and resets the chain, so no folder reached under
    // the old base is reused.
    void UseBase(std::u16string folder, const platform::Folder* held) {
        baseFolder = std::move(folder);
        ownBase.Close();
        base = held;
        chain.Reset(held);
    }

    // The base folder, made when missing and opened at the first extraction.
    const platform::Folder* OpenBase() {
        // A failure leaves base null, so the next extraction tries again to create and open the
        // folder.
        if (base == nullptr) {
            const std::u16string folder = TrimSlashes(baseFolder);
            if (platform::CreateDirectories(folder) != platform::FileResult::Ok ||
                ownBase.Open(folder) != platform::FileResult::Ok) {
                return nullptr;
            }
            base = &ownBase;
            chain.Reset(base);
        }
        return base;
    }

    ArchiveResult ReadItem(std::int32_t index) {
        // Cleared first, so a failed read leaves no stale entry behind.
        cachedValid = false;
        unz64_file_pos position = entries[static_cast<std::size_t>(index)];
        unz_file_info64 info{};
        if (unzGoToFilePos64(archive, &position) != UNZ_OK ||
            unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            return ArchiveResult::Corrupt;
        }
        // The first info call gave the sizes; this second one fills buffers sized from them, with
        // one byte more for the name's terminator.
        std::vector<char> storedName(info.size_filename + 1);
        std::vector<std::uint8_t> centralExtra(info.size_file_extra);
        if (unzGetCurrentFileInfo64(archive, &info, storedName.data(), static_cast<uLong>(storedName.size()),
                                    centralExtra.data(), static_cast<uLong>(centralExtra.size()), nullptr,
                                    0) != UNZ_OK ||
            info.compressed_size > 0xFFFFFFFF || info.uncompressed_size > 0xFFFFFFFF) {
            return ArchiveResult::Corrupt;
        }
        zip::ReadName name;
        if (zip::FromStoredName(std::string_view(storedName.data(), info.size_filename), name) != ArchiveResult::Ok) {
            return ArchiveResult::Corrupt;
        }

        // The times are in the local header's extra field, which only an opened entry shows.
        if (unzOpenCurrentFile2(archive, nullptr, nullptr, 1) != UNZ_OK) {
            return ArchiveResult::Corrupt;
        }
        // With a null buffer this returns the local extra field's size, and a negative value is an
        // error.
        const int extraSize = unzGetLocalExtrafield(archive, nullptr, 0);
        std::vector<std::uint8_t> extra(extraSize > 0 ? static_cast<std::size_t>(extraSize) : 0);
        const int extraRead =
            extra.empty() ? 0 : unzGetLocalExtrafield(archive, extra.data(), static_cast<unsigned>(extra.size()));
        // The entry is closed before the result is checked, so no failure leaves it open.
        unzCloseCurrentFile(archive);
        if (extraSize < 0 || extraRead != extraSize) {
            return ArchiveResult::Corrupt;
        }

        ArchiveItem item;
        item.index = index;
        item.name = std::move(name.name);
        item.nameChanged = name.changed;
        item.attributes = zip::AttributesOfEntry(static_cast<std::uint16_t>(info.version), info.external_fa);
        item.compressedSize = static_cast<std::uint32_t>(info.compressed_size);
        item.uncompressedSize = static_cast<std::uint32_t>(info.uncompressed_size);
        // Set when either the local or the central extra field carries a ZIP64 field.
        zip64Seen = zip64Seen || zip::FindExtraField(extra, zip::kZip64FieldId).has_value() ||
                    zip::FindExtraField(centralExtra, zip::kZip64FieldId).has_value();
        const zip::ExtendedTimes extended = zip::ParseExtendedTimestamp(extra);
        // Local-time conversion is slow; most entries carry all three times and need none.
        const bool complete = extended.modified && extended.accessed && extended.created;
        // For example, an entry with only a modified time gets its write time from Unix seconds
        // and its access and creation times from the DOS time.
        const platform::FileTime dosTime = complete ? platform::FileTime{} : DosTimeAsUtc(info.dosDate);
        item.writeTime = extended.modified ? zip::FileTimeOfUnixSeconds(*extended.modified) : dosTime;
        item.accessTime = extended.accessed ? zip::FileTimeOfUnixSeconds(*extended.accessed) : dosTime;
        item.creationTime = extended.created ? zip::FileTimeOfUnixSeconds(*extended.created) : dosTime;

        cached = std::move(item);
        // Bit 0 of the general-purpose flag marks an encrypted entry.
        cachedEncrypted = (info.flag & 1) != 0;
        cachedValid = true;
        return ArchiveResult::Ok;
    }

    // Copies the current entry's inflated data into the output; the CRC is checked at the end.
    ArchiveResult CopyData(platform::File& out, std::uint32_t expected) {
        if (copyBuffer.empty()) {
            copyBuffer.resize(kCopyBufferSize);
        }
        if (unzOpenCurrentFile(archive) != UNZ_OK) {
            return ArchiveResult::Corrupt;
        }
        ArchiveResult result = ArchiveResult::Ok;
        std::uint64_t written = 0;
        for (;;) {
            const int got = unzReadCurrentFile(archive, copyBuffer.data(), static_cast<unsigned>(copyBuffer.size()));
            // UNZ_ERRNO is an I/O error and becomes ReadFailed; any other negative value comes
            // from the data and becomes DataEnded.
            if (got < 0) {
                result = got == UNZ_ERRNO ? ArchiveResult::ReadFailed : ArchiveResult::DataEnded;
                break;
            }
            if (got == 0) {
                // Fewer bytes than the entry declares is also DataEnded.
                if (written < expected) {
                    result = ArchiveResult::DataEnded;
                }
                break;
            }
            // More than the entry declares is never written, whatever the inflater hands out.
            if (static_cast<std::uint64_t>(got) > expected - written) {
                result = ArchiveResult::DataEnded;
                break;
            }
            if (out.Write(copyBuffer.data(), static_cast<std::size_t>(got)) != static_cast<std::size_t>(got)) {
                result = ArchiveResult::WriteFailed;
                break;
            }
            written += static_cast<std::uint64_t>(got);
        }
        // Always closed. Closing after the whole entry was read is where minizip reports a CRC
        // mismatch, which counts only when nothing failed earlier.
        const int closed = unzCloseCurrentFile(archive);
        if (result == ArchiveResult::Ok && closed != UNZ_OK) {
            result = ArchiveResult::DataEnded;
        }
        return result;
    }
};

ArchiveReader::ArchiveReader() : state_(std::make_unique<State>()) {}

ArchiveReader::~ArchiveReader() {
    if (IsOpen()) {
        // Only read from; its close cannot lose data.
        (void)Close();
    }
}

bool ArchiveReader::IsOpen() const {
    return state_->archive != nullptr;
}

const std::u16string& ArchiveReader::BaseFolder() const {
    return state_->baseFolder;
}

ArchiveResult ArchiveReader::Open(const std::u16string& archivePath) {
    zlib_filefunc64_def functions = zip::PlatformFileFunctions(state_->io);
    return OpenWith(&archivePath, functions);
}

ArchiveResult ArchiveReader::Open(std::span<const std::uint8_t> archive) {
    zlib_filefunc64_def functions = zip::MemoryArchiveFunctions();
    return OpenWith(&archive, functions);
}

// A second open is refused. The base becomes the current folder with a trailing '/'. lastOpen is
// reset before the open so that a failure can be traced: a failed platform open gives ReadFailed,
// and anything else gives Corrupt.
ArchiveResult ArchiveReader::OpenWith(const void* name, zlib_filefunc64_def& functions) {
    if (IsOpen()) {
        return ArchiveResult::NotReady;
    }
    std::u16string base = CurrentFolder();
    if (base.empty() || (!EndsWithSlash(base) && AppendPathText(base, u"/") != kAppendPathDone)) {
        return ArchiveResult::CannotCreate;
    }
    state_->io.lastOpen = platform::FileResult::Ok;
    unzFile archive = unzOpen2_64(name, &functions);
    if (archive == nullptr) {
        return state_->io.lastOpen == platform::FileResult::Ok ? ArchiveResult::Corrupt : ArchiveResult::ReadFailed;
    }
    // The count is the end record's: minizip's end of the list is never reached at 65,535 entries, the
    // most a ZIP without ZIP64 records holds, whose count 0xFFFF it takes for an overflow. Walking the
    // central directory once bounds it by the entries actually present, whatever the record claims.
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) {
        unzClose(archive);
        return ArchiveResult::Corrupt;
    }
    std::vector<unz64_file_pos> entries;
    // Bounded by the entries actually present: any failed step ends the open as Corrupt. The cap
    // of 0x7FFFFFFF keeps every index within std::int32_t.
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        unz64_file_pos position{};
        const int step = i == 0 ? unzGoToFirstFile(archive) : unzGoToNextFile(archive);
        if (step != UNZ_OK || entries.size() >= 0x7FFFFFFF || unzGetFilePos64(archive, &position) != UNZ_OK) {
            unzClose(archive);
            return ArchiveResult::Corrupt;
        }
        entries.push_back(position);
    }
    // State changes only after the whole walk succeeds, so a failed open leaves the reader as it
    // was.
    state_->archive = archive;
    state_->closed = false;
    state_->entries = std::move(entries);
    state_->UseBase(std::move(base), nullptr);
    state_->cachedValid = false;
    state_->zip64Seen = false;
    return ArchiveResult::Ok;
}

bool ArchiveReader::SawZip64() const {
    return state_->zip64Seen;
}

// Rejects an empty folder or one of kMaxPath characters or more once the trailing '/' is added,
// and turns '\\' into '/'. The base is left unopened, so the next extraction creates and opens
// this folder.
ArchiveResult ArchiveReader::SetBaseFolder(const std::u16string& folder) {
    if (folder.empty()) {
        return ArchiveResult::BadArgument;
    }
    std::u16string base = folder;
    if (!EndsWithSlash(base) && AppendPathText(base, u"/") != kAppendPathDone) {
        return ArchiveResult::CannotCreate;
    }
    if (base.size() >= platform::kMaxPath) {
        return ArchiveResult::CannotCreate;
    }
    std::replace(base.begin(), base.end(), u'\\', u'/');
    state_->UseBase(std::move(base), nullptr);
    return ArchiveResult::Ok;
}

// Only the folder's address is kept, so the caller's folder must stay open while entries are
// extracted into it.
ArchiveResult ArchiveReader::SetBaseFolder(const platform::Folder& held, const std::u16string& folder) {
    if (const ArchiveResult set = SetBaseFolder(folder); set != ArchiveResult::Ok) {
        return set;
    }
    state_->base = &held;
    state_->chain.Reset(&held);
    return ArchiveResult::Ok;
}

ArchiveResult ArchiveReader::GetItem(std::int32_t index, ArchiveItem& item) {
    if (!IsOpen()) {
        return state_->closed ? ArchiveResult::AlreadyClosed : ArchiveResult::BadArgument;
    }
    // Index -1 asks for the count, returned in item.index with the rest of the item empty.
    if (index == -1) {
        item = ArchiveItem{};
        item.index = static_cast<std::int32_t>(state_->entries.size());
        return ArchiveResult::Ok;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= state_->entries.size()) {
        return ArchiveResult::BadArgument;
    }
    // A repeated index is served from the cache without reading the archive again.
    if (!state_->cachedValid || state_->cached.index != index) {
        if (const ArchiveResult read = state_->ReadItem(index); read != ArchiveResult::Ok) {
            return read;
        }
    }
    item = state_->cached;
    return ArchiveResult::Ok;
}

ArchiveResult ArchiveReader::ExtractItem(std::int32_t index, const std::u16string& name) {
    std::shared_ptr<const platform::Folder> folder;
    std::string leaf;
    if (const ArchiveResult reached = ReachEntryFolder(index, name, folder, leaf);
        reached != ArchiveResult::Ok || leaf.empty()) {
        return reached;
    }
    return ExtractFileInto(state_->cached, *folder, leaf);
}

// name is the caller's relative path, not the stored entry name. For "docs/a.txt" the folder
// "docs/" is reached and the leaf is "a.txt". A folder entry "docs/" reaches all of "docs/" with
// no leaf. A file whose name ends in '/' has no file name and gives CannotCreate.
ArchiveResult ArchiveReader::ReachEntryFolder(std::int32_t index, const std::u16string& name,
                                              std::shared_ptr<const platform::Folder>& folder, std::string& leaf) {
    ArchiveItem item;
    if (const ArchiveResult got = GetItem(index, item); got != ArchiveResult::Ok) {
        return got;
    }
    if (name.empty()) {
        return ArchiveResult::BadArgument;
    }
    std::u16string relative = name;
    std::replace(relative.begin(), relative.end(), u'\\', u'/');
    // Whoever made the name, it may not leave the base folder.
    if (relative.front() == u'/' || HasParentStep(relative)) {
        return ArchiveResult::BadArgument;
    }
    std::u16string target = state_->baseFolder;
    // The whole path must join within AppendPath's limits, and the base must exist and open before
    // any folder below it is reached.
    if (AppendPath(target, relative) != kAppendPathDone || state_->OpenBase() == nullptr) {
        return ArchiveResult::CannotCreate;
    }
    const std::u16string_view fileName = item.IsFolder() ? std::u16string_view() : platform::FindFileName(relative);
    folder = state_->chain.Reach(std::u16string_view(relative).substr(0, relative.size() - fileName.size()));
    if (folder == nullptr || (!item.IsFolder() && fileName.empty())) {
        return ArchiveResult::CannotCreate;
    }
    leaf = platform::ToUtf8(fileName);
    return ArchiveResult::Ok;
}

ArchiveResult ArchiveReader::ExtractFileInto(const ArchiveItem& item, const platform::Folder& folder,
                                             const std::string& leaf) {
    if (!IsOpen() || item.index < 0 || static_cast<std::size_t>(item.index) >= state_->entries.size()) {
        return ArchiveResult::BadArgument;
    }
    // Positions minizip at the entry's stored position before the output is begun.
    unz64_file_pos position = state_->entries[static_cast<std::size_t>(item.index)];
    if (unzGoToFilePos64(state_->archive, &position) != UNZ_OK) {
        return ArchiveResult::Corrupt;
    }
    zip::ReplacingOutput output;
    if (output.Begin(folder, leaf) != ArchiveResult::Ok) {
        return ArchiveResult::CannotCreate;
    }
    const ArchiveResult copied = state_->CopyData(output.file(), item.uncompressedSize);
    if (copied != ArchiveResult::Ok) {
        return copied; // the output rolls back
    }
    const platform::FileTimes times{item.creationTime, item.accessTime, item.writeTime};
    // The read-only flag is passed apart from the times, so the output applies it at commit.
    return output.Commit(times, (item.attributes & platform::kFileAttributeReadOnly) != 0);
}

ArchiveResult ArchiveReader::Close() {
    if (!IsOpen()) {
        return state_->closed ? ArchiveResult::AlreadyClosed : ArchiveResult::BadArgument;
    }
    // The state is cleared whatever unzClose returns; a failed close is reported as ReadFailed.
    const int closed = unzClose(state_->archive);
    state_->archive = nullptr;
    state_->closed = true;
    state_->entries.clear();
    state_->cachedValid = false;
    return closed == UNZ_OK ? ArchiveResult::Ok : ArchiveResult::ReadFailed;
}

} // namespace kestrum::core
