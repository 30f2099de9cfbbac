/*
 * Counts how many entries of a locked folder's archive have no item of the same relative name in a
 * folder on disk. FindOpeningSchedule finds the first used group that opens the locked item.
 * ReadEntryNames then decrypts only the archive's end record and central directory through
 * ReadPlainRange, and CollectFolderNames lists the folder's tree. The count is the archive names
 * not found on disk; any failure on the way gives kMissingEntriesUnknown.
 */
#include "core/engine/replaced_folder.h"

#include <array>
#include <optional>
#include <string.h>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/archive/entry_name.h"
#include "core/cipher/aes.h"
#include "core/cipher/aes_cbc.h"
#include "core/cipher/cipher_context.h"
#include "core/cipher/key_text.h"
#include "core/format/byte_order.h"
#include "core/format/key_check.h"
#include "core/format/lock_header.h"
#include "core/format/whiten_transform.h"
#include "core/groups/group_record.h"
#include "core/groups/group_table.h"
#include "platform/file.h"
#include "platform/tree_walker.h"

namespace kestrum::core {

namespace {

// Offsets in the locked file: the chain block used before the body's first block, and the start of
// the body.
constexpr std::int64_t kChainOffset = 328;
constexpr std::int64_t kBodyOffset = 360;
// Un-whitening works in 32-byte chunks, so every plain range is read from a chunk's start.
constexpr std::uint64_t kChunk = 32;
// Fixed sizes of the ZIP end record and of a central directory record without its variable parts.
constexpr std::uint64_t kEndRecordBytes = 22;
constexpr std::uint64_t kCentralRecordBytes = 46;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
// A locked folder holds at most 65,534 entries of at most 259-byte names: its directory fits in this.
constexpr std::uint64_t kMaxDirectoryBytes = 64ull << 20;
// More items than this on disk make the listing fail, so the result is unknown rather than built
// on an oversized tree.
constexpr std::size_t kMaxFolderItems = 65535;

// The first group of the table that opens the locked item; its decryption schedule. The file is read once
// however many groups are tried.
bool FindOpeningSchedule(const std::u16string& locked, AesDecryptSchedule& schedule) {
    KeyCheck check;
    // The key check is read once here and tested against each used slot in turn.
    if (ReadKeyCheck(locked, check) != kKeyCheckRead) {
        return false;
    }
    CipherContext context;
    for (std::size_t slot = 0; slot < CountUsedSlots(); ++slot) {
        std::string id(GroupIdText(TheGroupTable()[slot]));
        const bool opens = TestKeyOnCheck(context, check, id.c_str()) == kKeyOpens;
        if (opens) {
            std::array<std::uint8_t, kAesKeyBytes> key{};
            KeyFromText(key.data(), id.c_str());
            (void)MakeDecryptKeySchedule(key.data(), schedule);
            explicit_bzero(key.data(), key.size());
        }
        // Every group id is wiped after its test, and the raw key is wiped as soon as the schedule
        // is made.
        explicit_bzero(id.data(), id.size());
        if (opens) {
            return true;
        }
    }
    return false;
}

// The plain bytes [from, to) of the body, to within its plain size; from on a whitening chunk's start.
std::optional<std::vector<std::uint8_t>> ReadPlainRange(platform::File& file, const AesDecryptSchedule& schedule,
                                                        std::uint64_t from, std::uint64_t to) {
    // to is rounded up to whole AES blocks for decryption and cut back after. With from 960 and to
    // 1000, 48 bytes are read and 40 kept.
    const std::uint64_t end = (to + kAesBlockBytes - 1) / kAesBlockBytes * kAesBlockBytes;
    std::uint8_t chain[kAesBlockBytes];
    std::vector<std::uint8_t> bytes(end - from);
    // CBC needs the ciphertext block before from: the chain block at 328 for the body's first
    // block, otherwise the body block just before from. With from 960 that is 360 + 960 − 16 =
    // 1304.
    const std::int64_t chainAt = from == 0 ? kChainOffset : kBodyOffset + static_cast<std::int64_t>(from) - 16;
    if (!file.Seek(chainAt, platform::SeekOrigin::Begin) || file.Read(chain, sizeof chain) != sizeof chain ||
        !file.Seek(kBodyOffset + static_cast<std::int64_t>(from), platform::SeekOrigin::Begin) ||
        file.Read(bytes.data(), bytes.size()) != bytes.size() ||
        DecryptCbcBlocks(bytes.data(), bytes.data(), bytes.size() / kAesBlockBytes, chain, schedule) != kBlockDone) {
        return std::nullopt;
    }
    bytes.resize(to - from);
    // Un-whitening runs only on the kept bytes, which begin on a chunk start as it requires.
    detail::UnWhitenChunks(bytes.data(), bytes.size());
    return bytes;
}

// The names of the archive's entries below its top folder, "/" separated, without a folder's trailing "/".
std::optional<std::vector<std::u16string>> ReadEntryNames(const std::u16string& locked,
                                                          const AesDecryptSchedule& schedule) {
    HeaderTimes times;
    std::uint32_t attributes = 0;
    std::uint32_t largeFlag = 0;
    std::uint64_t plainSize = 0;
    platform::File header;
    platform::File body;
    if (header.Open(locked, "rb") != platform::FileResult::Ok ||
        ReadLockHeader(times, attributes, largeFlag, plainSize, std::move(header)) != kReadLockHeaderDone ||
        plainSize < kEndRecordBytes || body.Open(locked, "rb") != platform::FileResult::Ok) {
        return std::nullopt;
    }
    // The archives of locked folders carry no comment: the end record closes the data.
    const std::uint64_t endAt = plainSize - kEndRecordBytes;
    // With plainSize 1000 the end record starts at 978 and its chunk at 960, so the record lies 18
    // bytes into the range read.
    const std::uint64_t endChunk = endAt / kChunk * kChunk;
    const auto end = ReadPlainRange(body, schedule, endChunk, plainSize);
    if (!end) {
        return std::nullopt;
    }
    const std::uint8_t* record = end->data() + (endAt - endChunk);
    // ZIP end record fields: the central directory's size at offset 12 and its start at 16.
    const std::uint64_t directoryBytes = detail::LoadLe32(record + 12);
    const std::uint64_t directoryAt = detail::LoadLe32(record + 16);
    // The directory must end exactly where the end record starts and stay within the size bound,
    // or no names are read.
    if (detail::LoadLe32(record) != kEndSignature || directoryBytes > kMaxDirectoryBytes ||
        directoryAt + directoryBytes != endAt) {
        return std::nullopt;
    }
    const std::uint64_t directoryChunk = directoryAt / kChunk * kChunk;
    const auto directory = ReadPlainRange(body, schedule, directoryChunk, endAt);
    if (!directory) {
        return std::nullopt;
    }
    std::vector<std::u16string> names;
    // at starts where directoryAt falls inside its chunk, then steps from record to record.
    for (std::uint64_t at = directoryAt - directoryChunk; at < directory->size();) {
        const std::uint8_t* entry = directory->data() + at;
        if (directory->size() - at < kCentralRecordBytes || detail::LoadLe32(entry) != kCentralSignature) {
            return std::nullopt;
        }
        // The record's name length at 28, plus its extra and comment lengths at 30 and 32, give
        // the next record's start. A record running past the directory fails the whole read.
        const std::uint64_t nameBytes = detail::LoadLe16(entry + 28);
        const std::uint64_t next =
            at + kCentralRecordBytes + nameBytes + detail::LoadLe16(entry + 30) + detail::LoadLe16(entry + 32);
        zip::ReadName read;
        if (next > directory->size() ||
            zip::FromStoredName(std::string_view(reinterpret_cast<const char*>(entry + kCentralRecordBytes), nameBytes),
                                read) != ArchiveResult::Ok) {
            return std::nullopt;
        }
        std::u16string& name = read.name;
        // Trailing slashes are removed so a folder entry matches the folder's name on disk. An
        // entry with no slash left is the top folder itself and is skipped.
        while (!name.empty() && name.back() == u'/') {
            name.pop_back();
        }
        // The first step is the top folder, whose name is the locked folder's own.
        const std::size_t slash = name.find(u'/');
        if (slash != std::u16string::npos) {
            names.push_back(name.substr(slash + 1));
        }
        at = next;
    }
    return names;
}

// Every item below the folder by its relative name, "/" separated.
bool CollectFolderNames(const platform::Folder& folder, const std::u16string& prefix,
                        std::unordered_set<std::u16string>& names) {
    std::vector<platform::WalkEntry> entries;
    if (folder.List(entries) != platform::FileResult::Ok) {
        return false;
    }
    for (const platform::WalkEntry& entry : entries) {
        // Names are joined with "/" onto the prefix, so a file b inside folder a becomes "a/b",
        // the same form ReadEntryNames gives.
        const std::u16string name = prefix + entry.name;
        names.insert(name);
        if (names.size() > kMaxFolderItems) {
            return false;
        }
        if (entry.kind == platform::EntryKind::Directory) {
            platform::Folder child;
            // A subfolder is opened relative to its parent and walked in turn; any failure below
            // fails the whole listing.
            if (child.OpenChild(folder, entry.native) != platform::FileResult::Ok ||
                !CollectFolderNames(child, name + u"/", names)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

int CountEntriesMissingFromFolder(const std::u16string& lockedFolder, const std::u16string& folder,
                                  std::uint64_t& missing) {
    // missing is zeroed first, so it stays 0 on every unknown result.
    missing = 0;
    AesDecryptSchedule schedule;
    if (!FindOpeningSchedule(lockedFolder, schedule)) {
        return kMissingEntriesUnknown;
    }
    // The schedule wipes itself when it goes.
    const auto entries = ReadEntryNames(lockedFolder, schedule);
    platform::Folder top;
    std::unordered_set<std::u16string> present;
    // Items on disk that are absent from the archive are never counted, and an archive name listed
    // twice counts twice when missing.
    if (!entries || top.Open(folder) != platform::FileResult::Ok || !CollectFolderNames(top, u"", present)) {
        return kMissingEntriesUnknown;
    }
    for (const std::u16string& name : *entries) {
        if (!present.contains(name)) {
            ++missing;
        }
    }
    return kMissingEntriesCounted;
}

} // namespace kestrum::core
