#include "core/keys/key_bundle.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/cipher/sha256.h"
#include "core/engine/engine_paths.h"
#include "core/engine/job_folder.h"
#include "core/engine/lock_item.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/lock_target.h"
#include "core/engine/unlock_item.h"
#include "core/format/key_check.h"
#include "core/format/locked_file.h"
#include "core/format/wipe.h"
#include "core/fs/path_append.h"
#include "core/groups/group_image.h"
#include "core/groups/group_table.h"
#include "core/keys/member_key_files.h"
#include "platform/file.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

constexpr char kBundleTag[4] = {'Q', 'z', 'v', 'a'};
// In the buffer the digest covers, each record is followed by 4 zero bytes.
constexpr std::size_t kDigestStride = kPackedGroupRecordSize + 4;
constexpr std::u16string_view kPlainExtension = u".kestrumtmp";

[[nodiscard]] bool PlainImagePath(const std::u16string& path, std::u16string& plain) {
    plain = WithoutExtension(path);
    return AppendPathText(plain, kPlainExtension) == kAppendPathDone;
}

std::string_view PasswordText(std::string_view password) {
    const std::string_view capped = password.substr(0, std::min(password.size(), kBundlePasswordBytes));
    return capped.substr(0, std::min(capped.size(), capped.find('\0')));
}

[[nodiscard]] bool WriteImage(const std::u16string& plainPath, const SecretBytes& image) {
    // An image left by an earlier run goes first (a link there goes itself, never what it leads
    // to); the new one is created new, so nothing planted at the name since can receive it.
    DeleteIfPresent(plainPath);
    platform::File plain;
    if (plain.Open(plainPath, "wb", platform::FileShare::Exclusive, platform::FileCreation::New) !=
        platform::FileResult::Ok) {
        return false;
    }
    const bool written = plain.Write(image.data(), image.size()) == image.size();
    return plain.Close() == platform::FileResult::Ok && written;
}

// No larger than the biggest bundle the table can take.
[[nodiscard]] bool FitsTheTable(std::uint64_t imageBytes) {
    return imageBytes <= kImageFrameSize + kGroupTableSlots * kPackedGroupRecordSize;
}

// The whole image when it fits the table; an empty buffer and kKeyBundleBadImage when it is larger.
[[nodiscard]] int ReadImage(const std::u16string& plainPath, SecretBytes& image) {
    platform::File plain;
    if (plain.Open(plainPath, "rb") != platform::FileResult::Ok) {
        return kKeyBundleUnreadable;
    }
    const std::int64_t size = plain.Size();
    if (size < 0) {
        return kKeyBundleUnreadable;
    }
    if (!FitsTheTable(static_cast<std::uint64_t>(size))) {
        return kKeyBundleBadImage;
    }
    image.Resize(static_cast<std::size_t>(size));
    if (plain.Read(image.data(), image.size()) != image.size()) {
        image.Clear();
        return kKeyBundleUnreadable;
    }
    return kKeyBundleLoaded;
}

// Replaces the table with the image's records. Unused (all-zero) records are skipped, so a crafted
// bundle cannot leave a gap that hides the groups after it.
void LoadBundleRecords(std::span<const std::uint8_t> image, std::size_t count) {
    ClearGroupTable();
    GroupTable& table = TheGroupTable();
    std::size_t slot = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const GroupRecord record = ReadPackedGroupRecord(
            image.subspan(kImageTagSize + i * kPackedGroupRecordSize).first<kPackedGroupRecordSize>());
        if (IsRecordInUse(record)) {
            table[slot++] = record;
        }
    }
}

} // namespace

SecretBytes BuildKeyBundleImage(std::span<const GroupRecord> records) {
    const std::size_t n = records.size();
    SecretBytes image(kImageFrameSize + n * kPackedGroupRecordSize);
    SecretBytes hashed(kImageTagSize + n * kDigestStride);
    std::copy(std::begin(kBundleTag), std::end(kBundleTag), image.data());
    std::copy(std::begin(kBundleTag), std::end(kBundleTag), hashed.data());
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* packed = image.data() + kImageTagSize + i * kPackedGroupRecordSize;
        PackGroupRecord(records[i], std::span<std::uint8_t, kPackedGroupRecordSize>(packed, kPackedGroupRecordSize));
        std::memcpy(hashed.data() + kImageTagSize + i * kDigestStride, packed, kPackedGroupRecordSize);
    }
    Sha256Digest(hashed.data(), static_cast<std::int32_t>(hashed.size()),
                 image.data() + image.size() - kImageDigestSize);
    return image;
}

int WriteKeyBundle(EngineUi& ui, ProgressHost& host, const std::u16string& target, std::string_view password,
                   std::span<const GroupRecord> records) {
    if (target.empty()) {
        return kKeyBundleNoTarget;
    }
    std::u16string plainPath;
    if (target.size() >= platform::kMaxPath || !PlainImagePath(target, plainPath) ||
        records.size() > kGroupTableSlots) {
        return kKeyBundleNotWritten;
    }
    // The plain image lies beside the bundle while it is locked: recorded, so that the sweep at the
    // next start removes it should this run be killed.
    JobFolders record;
    if (!record.Create("bundle") || !record.journal().AddTemporary(plainPath)) {
        return kKeyBundleNotWritten;
    }
    int result = kKeyBundleNotWritten;
    if (WriteImage(plainPath, BuildKeyBundleImage(records))) {
        const int locked = LockItem(ui, host, plainPath, PasswordText(password), kLockKeyBundle);
        // -80: the bundle is in place, only the plain image was not deleted (it is, below).
        if (locked == kLockItemDone || locked == kLockItemSourceNotDeleted) {
            result = kKeyBundleWritten;
        } else if (locked == kLockItemOverwriteDeclined) {
            result = kKeyBundleOverwriteDeclined;
        }
    }
    DeleteIfPresent(plainPath);
    return result;
}

int ReadKeyBundle(ProgressHost& host, const std::u16string& bundlePath, std::string_view password) {
    std::u16string plainPath;
    if (bundlePath.size() >= platform::kMaxPath || !PlainImagePath(bundlePath, plainPath)) {
        return kKeyBundleNotUnlocked;
    }
    JobFolders record;
    if (!record.Create("bundle") || !record.journal().AddTemporary(plainPath)) {
        return kKeyBundleNotUnlocked;
    }
    KeyText key{};
    SetKeyText(key, PasswordText(password));
    const int unlocked = UnlockKeyBundle(host, bundlePath, key);
    WipeKeyText(key);
    if (unlocked != kUnlockKeyBundleDone) {
        DeleteIfPresent(plainPath);
        return kKeyBundleNotUnlocked;
    }
    SecretBytes image;
    const int result = ReadImage(plainPath, image);
    DeleteIfPresent(plainPath);
    return result != kKeyBundleLoaded ? result : LoadKeyBundleImage(image.span());
}

int ReadKeyBundle(std::span<const std::uint8_t> bundle, std::string_view password) {
    if (IsLockedFile(bundle) != kIsLockedFileYes) {
        return kKeyBundleNotUnlocked;
    }
    KeyText key{};
    SetKeyText(key, PasswordText(password));
    CipherContext context;
    KeyCheck check;
    std::vector<std::uint8_t> image;
    const bool unlocked = ReadKeyCheck(bundle, check) == kKeyCheckRead &&
                          TestKeyOnCheck(context, check, key.data()) == kKeyOpens &&
                          UnlockToPlainBytes(context, bundle, image, key.data()) == kDecryptFileDone;
    WipeKeyText(key);
    detail::WipeOnExit wipeImage(image.data(), image.size());
    if (!unlocked) {
        return kKeyBundleNotUnlocked;
    }
    return FitsTheTable(image.size()) ? LoadKeyBundleImage(image) : kKeyBundleBadImage;
}

int LoadKeyBundleImage(std::span<const std::uint8_t> image) {
    const long count = ImageRecordCount(image.size());
    if (count < 0) {
        return kKeyBundleBadImage;
    }
    LoadBundleRecords(image, static_cast<std::size_t>(count));
    return kKeyBundleLoaded;
}

} // namespace kestrum::core
