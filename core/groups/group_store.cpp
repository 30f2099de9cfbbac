#include "core/groups/group_store.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string.h>
#include <string_view>
#include <vector>

#include "core/cipher/aes.h"
#include "core/cipher/cipher_context.h"
#include "core/cipher/sha256.h"
#include "core/format/format_constants.h"
#include "core/format/list_file.h"
#include "core/format/plain_twin.h"
#include "core/fs/path_append.h"
#include "core/groups/group_image.h"
#include "core/groups/group_table.h"
#include "core/groups/secret_bytes.h"
#include "core/groups/store_key.h"
#include "platform/dir_listing.h"
#include "platform/durable_file.h"
#include "platform/file.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

using Digest = std::array<std::uint8_t, kSha256DigestBytes>;

// The new store is written under such a name beside kestrum.gid and renamed into place.
constexpr std::u16string_view kStoreTempPrefix = u".kestrum";
constexpr std::u16string_view kStoreTempExtension = u".gid";

// A store this short cannot hold even its length: nothing in it can be read, so it counts as missing.
constexpr std::size_t kStoreLengthBytes = 8;

// The largest file that a full table can give: length, random block and the blocks of 1000 records.
constexpr std::size_t kMaxStoreFileBytes =
    8 + 32 + (kImageFrameSize + kGroupTableSlots * kPackedGroupRecordSize + 15) / 16 * 16;

// What this run knows about the store: the plain image between decryption and loading, and the
// digest of the store file it last read or wrote, the only one that may be replaced.
struct StoreSession {
    SecretBytes image;
    bool imageReady = false;
    std::optional<Digest> trustedStore;
};

StoreSession& Session() {
    static StoreSession session;
    return session;
}

struct StorePaths {
    std::u16string folder;
    std::u16string store;
    std::u16string backup;
    std::u16string image;
};

[[nodiscard]] std::optional<StorePaths> MakeStorePaths() {
    StorePaths p;
    p.folder = platform::KestrumDataFolder();
    if (p.folder.size() >= platform::kMaxPath) {
        return std::nullopt;
    }
    p.store = p.folder;
    p.image = p.folder;
    if (AppendPath(p.store, u"kestrum.gid") != kAppendPathDone ||
        AppendPath(p.image, u"kestrum.dat") != kAppendPathDone) {
        return std::nullopt;
    }
    p.backup = p.store;
    if (AppendPathText(p.backup, u"~") != kAppendPathDone) {
        return std::nullopt;
    }
    return p;
}

[[nodiscard]] Digest DigestOf(std::span<const std::uint8_t> bytes) {
    Digest d{};
    Sha256Digest(bytes.data(), static_cast<std::int32_t>(bytes.size()), d.data());
    return d;
}

// Reads a whole file of at most `limit` bytes; a larger one gives Failed without reading it.
[[nodiscard]] platform::FileResult ReadWholeFile(const std::u16string& path, std::size_t limit, SecretBytes& out) {
    out.Clear();
    platform::File file;
    if (const auto r = file.Open(path, "rb"); r != platform::FileResult::Ok) {
        return r;
    }
    const std::int64_t size = file.Size();
    if (size < 0 || static_cast<std::uint64_t>(size) > limit) {
        return platform::FileResult::Failed;
    }
    out.Resize(static_cast<std::size_t>(size));
    if (file.Read(out.data(), out.size()) != out.size()) {
        out.Clear();
        return platform::FileResult::Failed;
    }
    // Only read from; its close cannot lose data.
    (void)file.Close();
    return platform::FileResult::Ok;
}

// Deletes a work file when the scope ends unless kept.
class FileRemover {
public:
    explicit FileRemover(std::u16string path) : path_(std::move(path)) {}
    ~FileRemover() { Remove(); }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    void Remove() {
        if (!path_.empty()) {
            // An encrypted work copy; a leftover holds nothing plain.
            (void)platform::DeletePlainFile(path_);
            path_.clear();
        }
    }
    void Keep() { path_.clear(); }

private:
    std::u16string path_;
};

// A plain image left by a crash or an older version: removed (a link itself, never its target)
// whenever the image is dropped.
void RemovePlainImageFile(const std::u16string& path) {
    DropPlainFile(path);
}

[[nodiscard]] bool HasTag(std::span<const std::uint8_t> image, const char (&tag)[4]) {
    return image.size() >= 4 && std::equal(std::begin(tag), std::end(tag), image.begin());
}

// Both forms are decrypted in memory: a plain image never reaches the disk, and reading needs no free space.
// The key is wiped here.
[[nodiscard]] bool DecryptCurrentForm(std::span<const std::uint8_t> stored,
                                      std::array<std::uint8_t, kStoreKeyBytes>& key, SecretBytes& plain) {
    CipherContext context;
    MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
    explicit_bzero(key.data(), key.size());
    plain.Resize(PlainBytesRoom(stored.size()));
    std::size_t kept = 0;
    const int decrypted = DecryptStoreBytes(context, stored, plain.span(), kept);
    explicit_bzero(&context.decryptSchedule, sizeof(context.decryptSchedule));
    plain.Truncate(kept);
    return decrypted == kStoreBodyDone;
}

[[nodiscard]] bool DecryptLegacyForm(std::span<const std::uint8_t> stored, SecretBytes& plain) {
    CipherContext context;
    plain.Resize(PlainBytesRoom(stored.size()));
    std::size_t kept = 0;
    const int decrypted = DecryptListBytes(context, stored, plain.span(), kept);
    explicit_bzero(&context.decryptSchedule, sizeof(context.decryptSchedule));
    plain.Truncate(kept);
    return decrypted == kDecryptListFileDone;
}

[[nodiscard]] bool IsCurrentForm(std::span<const std::uint8_t> stored) {
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i) {
        length = (length << 8) | stored[i];
    }
    return (length & kStoreLengthMark) != 0;
}

// A wrong key gives noise: the tag and the size rule tell it from a store of ours.
[[nodiscard]] bool IsStoreImage(const SecretBytes& plain, bool current) {
    return HasTag(plain.span(), current ? kStoreTagCurrent : kStoreTagLegacy) && ImageRecordCount(plain.size()) >= 0;
}

// Decrypts a whole store file of either form; false when it is not a store that opens under the key
// the login password gives now.
[[nodiscard]] bool OpenStoreBytes(std::span<const std::uint8_t> stored, SecretBytes& plain, bool& current) {
    if (stored.size() < kStoreLengthBytes) {
        return false;
    }
    current = IsCurrentForm(stored);
    std::array<std::uint8_t, kStoreKeyBytes> key{};
    if (current ? DeriveStoreKey(key) != kStoreKeyMade || !DecryptCurrentForm(stored, key, plain)
                : !DecryptLegacyForm(stored, plain)) {
        return false;
    }
    return IsStoreImage(plain, current);
}

// Writes the encrypted image to a temporary file in the store's folder; its path on success.
[[nodiscard]] std::optional<std::u16string> WriteEncryptedCopy(const StorePaths& paths,
                                                               std::span<const std::uint8_t> image,
                                                               std::span<const std::uint8_t, kStoreKeyBytes> key) {
    CipherContext context;
    MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
    std::vector<std::uint8_t> encrypted;
    const int result = EncryptStoreBytes(context, image, encrypted);
    explicit_bzero(&context.encryptSchedule, sizeof(context.encryptSchedule));
    if (result != kStoreBodyDone) {
        return std::nullopt;
    }
    std::u16string temp;
    if (platform::MakeTempFileName(paths.folder, kStoreTempPrefix, kStoreTempExtension, temp) !=
        platform::FileResult::Ok) {
        return std::nullopt;
    }
    FileRemover tempFile(temp);
    platform::File target;
    if (target.Open(temp, "wb", platform::FileShare::Exclusive, platform::FileCreation::Private) !=
            platform::FileResult::Ok ||
        target.Write(encrypted.data(), encrypted.size()) != encrypted.size() || !target.Flush() ||
        target.Close() != platform::FileResult::Ok) {
        return std::nullopt;
    }
    tempFile.Keep();
    return temp;
}

// Only the store this run read or wrote may be replaced; none at all may be created.
[[nodiscard]] bool StoreMayBeReplaced(const StorePaths& paths) {
    if (!platform::ItemKind(paths.store)) {
        return true;
    }
    const StoreSession& session = Session();
    SecretBytes current;
    return ReadWholeFile(paths.store, kMaxStoreFileBytes, current) == platform::FileResult::Ok &&
           session.trustedStore && DigestOf(current.span()) == *session.trustedStore;
}

// Overwrites a regular file with zeros and makes that durable before the name goes, so the bytes do
// not linger in the file system's free blocks under a simple unlink. A link goes as a link.
[[nodiscard]] bool ShredFile(const std::u16string& path) {
    const std::optional<platform::EntryKind> kind = platform::ItemKind(path);
    if (!kind) {
        return true;
    }
    if (*kind == platform::EntryKind::File) {
        // A failure shows in the open and the delete.
        (void)platform::SetFileAttributes(path, 0);
        platform::File file;
        if (file.Open(path, "r+b", platform::FileShare::Exclusive) == platform::FileResult::Ok) {
            const std::int64_t size = file.Size();
            std::array<std::uint8_t, 4096> zeros{};
            for (std::int64_t done = 0; size > 0 && done < size;) {
                const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(zeros.size(), size - done));
                if (file.Write(zeros.data(), chunk) != chunk) {
                    break;
                }
                done += static_cast<std::int64_t>(chunk);
            }
            // Best effort over the bytes; the delete below is what the result reports.
            (void)file.Flush();
            (void)file.Close();
        }
    }
    return platform::DeletePlainFile(path) == platform::FileResult::Ok;
}

} // namespace

std::u16string GroupStoreFilePath() {
    const auto paths = MakeStorePaths();
    return paths ? paths->store : std::u16string();
}

std::u16string GroupStoreBackupPath() {
    const auto paths = MakeStorePaths();
    return paths ? paths->backup : std::u16string();
}

std::u16string GroupStoreImagePath() {
    const auto paths = MakeStorePaths();
    return paths ? paths->image : std::u16string();
}

int SaveGroupStore() {
    const auto paths = MakeStorePaths();
    if (!paths || platform::CreateDirectories(paths->folder) != platform::FileResult::Ok) {
        return kStoreSaveFailed;
    }
    const SecretBytes image = BuildGroupStoreImage();
    switch (EncryptGroupStore(image.span())) {
    case kStoreEncrypted:
        return kStoreSaved;
    case kStoreEncryptRefused:
        return kStoreSaveRefused;
    default:
        return kStoreSaveFailed;
    }
}

int EncryptGroupStore(std::span<const std::uint8_t> image) {
    const auto paths = MakeStorePaths();
    if (!paths) {
        return kStoreEncryptFailed;
    }
    StoreSession& session = Session();
    if (!StoreMayBeReplaced(*paths)) {
        return kStoreEncryptRefused;
    }
    std::array<std::uint8_t, kStoreKeyBytes> key{};
    if (DeriveStoreKey(key) != kStoreKeyMade) {
        return kStoreEncryptFailed;
    }
    if (platform::FileExists(paths->store)) {
        // The previous store as a spare; a failure here does not stop the save.
        (void)platform::CopyFileTo(paths->store, paths->backup, false);
    }
    const std::optional<std::u16string> temp = WriteEncryptedCopy(*paths, image, key);
    explicit_bzero(key.data(), key.size());
    if (!temp) {
        return kStoreEncryptFailed;
    }
    FileRemover tempFile(*temp);
    // A read-only store would refuse the rename.
    if (platform::FileExists(paths->store)) {
        // A failure shows in the rename below.
        (void)platform::SetFileAttributes(paths->store, 0);
    }
    if (platform::MoveFileReplace(*temp, paths->store) != platform::FileResult::Ok) {
        return kStoreEncryptFailed;
    }
    tempFile.Keep();
    // Until the new name is on disk a power cut may bring the old store back: no save to report.
    const bool durable = platform::SyncFolderOf(paths->store) == platform::FileResult::Ok;
    SecretBytes written;
    if (ReadWholeFile(paths->store, kMaxStoreFileBytes, written) == platform::FileResult::Ok) {
        session.trustedStore = DigestOf(written.span());
    } else {
        session.trustedStore.reset();
    }
    return durable ? kStoreEncrypted : kStoreEncryptFailed;
}

int DecryptGroupStore(int& state) {
    StoreSession& session = Session();
    session.image.Clear();
    session.imageReady = false;
    const auto paths = MakeStorePaths();
    if (!paths) {
        state = kStoreUnreadable;
        return kStoreNotReadable;
    }
    SecretBytes stored;
    const platform::FileResult read = ReadWholeFile(paths->store, kMaxStoreFileBytes, stored);
    if (read == platform::FileResult::NotFound) {
        state = kStoreMissing;
        return kStoreNotFound;
    }
    if (read == platform::FileResult::Ok && stored.size() < kStoreLengthBytes) {
        // Nothing to keep: the save of this run may replace it.
        session.trustedStore = DigestOf(stored.span());
        state = kStoreMissing;
        return kStoreNotFound;
    }
    state = kStoreUnreadable;
    if (read != platform::FileResult::Ok) {
        return kStoreNotReadable;
    }
    SecretBytes plain;
    bool current = false;
    if (!OpenStoreBytes(stored.span(), plain, current)) {
        return kStoreNotReadable;
    }
    session.image = std::move(plain);
    session.imageReady = true;
    session.trustedStore = DigestOf(stored.span());
    state = current ? kStoreCurrent : kStoreLegacyReady;
    return kStoreImageReady;
}

void LoadGroupStore() {
    StoreSession& session = Session();
    if (session.imageReady) {
        // DecryptGroupStore lets only an image of whole records through, which always loads.
        (void)LoadGroupImage(session.image.span());
    }
    session.image.Clear();
    session.imageReady = false;
}

void DeletePlainGroupStore() {
    StoreSession& session = Session();
    session.image.Clear();
    session.imageReady = false;
    if (const auto paths = MakeStorePaths()) {
        RemovePlainImageFile(paths->image);
    }
}

int ReadImageTag(const std::u16string& path) {
    platform::File file;
    if (file.Open(path, "rb") != platform::FileResult::Ok) {
        return kImageTagOther;
    }
    std::array<std::uint8_t, 4> tag{};
    if (file.Read(tag.data(), tag.size()) != tag.size()) {
        return kImageTagOther;
    }
    if (HasTag(tag, kStoreTagLegacy)) {
        return kImageTagLegacy;
    }
    return HasTag(tag, kStoreTagCurrent) ? kImageTagCurrent : kImageTagOther;
}

bool StoreFileOpens(const std::u16string& path) {
    SecretBytes stored;
    SecretBytes plain;
    bool current = false;
    return ReadWholeFile(path, kMaxStoreFileBytes, stored) == platform::FileResult::Ok &&
           OpenStoreBytes(stored.span(), plain, current);
}

bool GroupStoreHoldsTable() {
    const auto paths = MakeStorePaths();
    SecretBytes stored;
    SecretBytes plain;
    bool current = false;
    if (!paths || ReadWholeFile(paths->store, kMaxStoreFileBytes, stored) != platform::FileResult::Ok ||
        !OpenStoreBytes(stored.span(), plain, current) || !current) {
        return false;
    }
    const SecretBytes image = BuildGroupStoreImage();
    return std::ranges::equal(plain.span(), image.span());
}

bool StoreFileOpensUnder(const std::u16string& path, std::u16string_view password) {
    std::u16string sid;
    std::array<std::uint8_t, kStoreKeyBytes> key{};
    SecretBytes stored;
    if (ReadUserSidText(sid) != kSidTextRead ||
        DeriveStoreKeyFrom(sid, password, StoreKeyConstant(), key) != kStoreKeyMade) {
        return false;
    }
    SecretBytes plain;
    const bool opens = ReadWholeFile(path, kMaxStoreFileBytes, stored) == platform::FileResult::Ok &&
                       stored.size() >= kStoreLengthBytes && IsCurrentForm(stored.span()) &&
                       DecryptCurrentForm(stored.span(), key, plain) && IsStoreImage(plain, true);
    explicit_bzero(key.data(), key.size());
    return opens;
}

bool GroupStoreIsKept() {
    const auto paths = MakeStorePaths();
    return paths && !StoreMayBeReplaced(*paths);
}

namespace {

[[nodiscard]] bool IsStoreTemporary(std::u16string_view name) {
    return (name.starts_with(kStoreTempPrefix) && name.ends_with(kStoreTempExtension)) ||
           (name.starts_with(platform::kCopyTempPrefix) && name.ends_with(platform::kCopyTempExtension));
}

// The temporaries of saves that never reached their rename: a new store's, and a "~" copy cut short.
[[nodiscard]] bool ShredStoreTemporaries(const StorePaths& paths) {
    bool all = true;
    std::vector<platform::DirEntry> entries;
    if (platform::ListDirectory(paths.folder, entries) == platform::FileResult::Ok) {
        for (const platform::DirEntry& entry : entries) {
            if (entry.exactName && IsStoreTemporary(entry.name)) {
                std::u16string path = paths.folder;
                if (AppendPath(path, entry.name) == kAppendPathDone) {
                    all = ShredFile(path) && all;
                }
            }
        }
    }
    return all;
}

} // namespace

int WipeGroupStoreFiles() {
    StoreSession& session = Session();
    session.image.Clear();
    session.imageReady = false;
    session.trustedStore.reset();
    const auto paths = MakeStorePaths();
    if (!paths) {
        return kStoreWipeIncomplete;
    }
    bool all = ShredFile(paths->store);
    all = ShredFile(paths->backup) && all;
    all = ShredFile(paths->image) && all;
    all = ShredStoreTemporaries(*paths) && all;
    return all ? kStoreWiped : kStoreWipeIncomplete;
}

bool RemoveStoreTemporaries() {
    const auto paths = MakeStorePaths();
    return paths && ShredStoreTemporaries(*paths);
}

void ResetGroupStoreSession() {
    StoreSession& session = Session();
    session.image.Clear();
    session.imageReady = false;
    session.trustedStore.reset();
}

} // namespace kestrum::core
