#include "core/keys/key_bundle.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/cipher/sha256.h"
#include "core/engine/engine_paths.h"
#include "core/engine/job_folder.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/place_file.h"
#include "core/format/key_check.h"
#include "core/format/locked_file.h"
#include "core/format/plain_twin.h"
#include "core/format/wipe.h"
#include "core/fs/path_append.h"
#include "core/groups/group_image.h"
#include "core/groups/group_table.h"
#include "platform/clock.h"
#include "platform/dir_listing.h"
#include "platform/file.h"
#include "platform/file_attributes.h"
#include "platform/path.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

constexpr char kBundleTag[4] = {'Q', 'z', 'v', 'a'};
// In the buffer the digest covers, each record is followed by 4 zero bytes.
constexpr std::size_t kDigestStride = kPackedGroupRecordSize + 4;
constexpr std::u16string_view kPlainExtension = u".kestrumtmp";
constexpr std::u16string_view kBundleExtension = u".kgt";

[[nodiscard]] bool PlainImagePath(const std::u16string& path, std::u16string& plain) {
    plain = WithoutExtension(path);
    return AppendPathText(plain, kPlainExtension) == kAppendPathDone;
}

std::string_view PasswordText(std::string_view password) {
    const std::string_view capped = password.substr(0, std::min(password.size(), kBundlePasswordBytes));
    return capped.substr(0, std::min(capped.size(), capped.find('\0')));
}

// The bundle's plain image, unlocked in memory with the backup password as its key text; no group is
// searched and no date is checked.
[[nodiscard]] bool UnlockKeyBundle(std::span<const std::uint8_t> bundle, std::string_view password,
                                   std::vector<std::uint8_t>& image) {
    if (IsLockedFile(bundle) != kIsLockedFileYes) {
        return false;
    }
    KeyText key{};
    SetKeyText(key, PasswordText(password));
    CipherContext context;
    KeyCheck check;
    const bool unlocked = ReadKeyCheck(bundle, check) == kKeyCheckRead &&
                          TestKeyOnCheck(context, check, key.data()) == kKeyOpens &&
                          UnlockToPlainBytes(context, bundle, image, key.data()) == kDecryptFileDone;
    WipeKeyText(key);
    return unlocked;
}

// No larger than the biggest bundle the table can take.
[[nodiscard]] bool FitsTheTable(std::uint64_t imageBytes) {
    return imageBytes <= kImageFrameSize + kGroupTableSlots * kPackedGroupRecordSize;
}

// Far above the largest bundle the table takes (about 263 KB), so that an oversized one is still
// told apart as a wrong password or a wrong size once unlocked; a larger file is none and is not read.
constexpr std::uint64_t kMaxBundleFileBytes = 16 * 1024 * 1024;

// The whole bundle file, when it is no larger than kMaxBundleFileBytes.
[[nodiscard]] int ReadBundleFile(const std::u16string& path, std::vector<std::uint8_t>& bundle) {
    platform::File file;
    if (file.Open(path, "rb") != platform::FileResult::Ok) {
        return kKeyBundleUnreadable;
    }
    const std::int64_t size = file.Size();
    if (size < 0) {
        return kKeyBundleUnreadable;
    }
    if (static_cast<std::uint64_t>(size) > kMaxBundleFileBytes) {
        return kKeyBundleBadImage;
    }
    bundle.resize(static_cast<std::size_t>(size));
    return file.Read(bundle.data(), bundle.size()) == bundle.size() ? kKeyBundleLoaded : kKeyBundleUnreadable;
}

// The locked bundle in the job's work folder, under the name it gets.
[[nodiscard]] bool WriteLockedBundle(const JobFolders& job, const std::u16string& bundle,
                                     const std::vector<std::uint8_t>& locked, std::u16string& finished) {
    finished = job.work();
    return AppendPath(finished, platform::FindFileName(bundle)) == kAppendPathDone && WritePlainFile(finished, locked);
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

KeyBundleImage BuildKeyBundleImage(std::span<const GroupRecord> records) {
    const std::size_t n = records.size();
    KeyBundleImage image(kImageFrameSize + n * kPackedGroupRecordSize);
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

int WriteKeyBundle(EngineUi& ui, const std::u16string& target, std::string_view password,
                   std::span<const GroupRecord> records) {
    if (target.empty()) {
        return kKeyBundleNoTarget;
    }
    std::u16string plainPath;
    std::u16string bundle = WithoutExtension(target);
    if (target.size() >= platform::kMaxPath || !PlainImagePath(target, plainPath) ||
        AppendPathText(bundle, kBundleExtension) != kAppendPathDone || records.size() > kGroupTableSlots ||
        TouchesDataFolder(bundle)) {
        return kKeyBundleNotWritten;
    }
    if (platform::ItemKind(bundle) && ui.ConfirmOverwrite() != IDOK) {
        return kKeyBundleOverwriteDeclined;
    }
    KeyText key{};
    SetKeyText(key, PasswordText(password));
    CipherContext context;
    std::vector<std::uint8_t> locked;
    // The times and attributes a plain image written now would have.
    const platform::SystemTime now = platform::LocalNow();
    const int lockResult = LockPlainBytes(context, HeaderTimes{now, now, now}, platform::kFileAttributeArchive,
                                          plainPath, BuildKeyBundleImage(records).span(), locked, key.data());
    WipeKeyText(key);
    if (lockResult != kEncryptFileDone) {
        return kKeyBundleNotWritten;
    }
    JobFolders job;
    std::u16string finished;
    const Placement how{.hiddenPrefix = u".KSE"};
    if (!job.Create("bundle") || !WriteLockedBundle(job, bundle, locked, finished) ||
        PlaceFinishedFile(finished, bundle, how, job.journal()) != kPlaceFileDone) {
        return kKeyBundleNotWritten;
    }
    return kKeyBundleWritten;
}

int ReadKeyBundle(const std::u16string& bundlePath, std::string_view password) {
    if (IsLinkAtName(bundlePath)) {
        return kKeyBundleIsLink;
    }
    std::vector<std::uint8_t> bundle;
    const int read = ReadBundleFile(bundlePath, bundle);
    return read != kKeyBundleLoaded ? read : ReadKeyBundle(bundle, password);
}

int ReadKeyBundle(std::span<const std::uint8_t> bundle, std::string_view password) {
    std::vector<std::uint8_t> image;
    const bool unlocked = UnlockKeyBundle(bundle, password, image);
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
