// Key bundles (.kgt): chosen groups in a plain image locked with a backup password as key text,
// and reading one back in place of every group of the table. Both lock and unlock in memory: the
// plain image, every group ID in clear, never reaches a disk.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/engine/engine_paths.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_record.h"
#include "core/groups/secret_bytes.h"

namespace kestrum::core {

// A backup password is at most this many 8-bit bytes.
inline constexpr std::size_t kBundlePasswordBytes = 32;

// The plain content of a key bundle: tag "Qzva", the packed records, and the digest over the records laid
// 267 bytes apart.
using KeyBundleImage = SecretBytes;

[[nodiscard]] KeyBundleImage BuildKeyBundleImage(std::span<const GroupRecord> records);

enum [[nodiscard]] WriteKeyBundleResult : int{
    kKeyBundleNotWritten = 0, // also: the lock was refused or failed
    kKeyBundleWritten = 1, kKeyBundleNoTarget = -1,
    kKeyBundleOverwriteDeclined = -15, // the user kept the existing file of that name
};

// Locks the image into <target without extension>.kgt, recorded as the plain file <target without
// extension>.kestrumtmp, and places it through the job's work folder: an existing file of that name
// is replaced whole, and only once the user agreed. A target among the data folder's files is
// refused.
[[nodiscard]] int WriteKeyBundle(EngineUi& ui, const std::u16string& target, std::string_view password,
                                 std::span<const GroupRecord> records);

enum [[nodiscard]] ReadKeyBundleResult : int{
    kKeyBundleLoaded = 1,
    kKeyBundleNotUnlocked = -1, // wrong password, or no locked file
    kKeyBundleBadImage = -2,    // not 36 + 263 n bytes with n at most 1000
    kKeyBundleUnreadable = -3,  // the bundle file cannot be opened or read
    kKeyBundleIsLink = kItemIsLink,
};

// Reads the bundle file and, only when it unlocks to a sound image, replaces every group of the
// table with its records. The table is unchanged on every failure.
[[nodiscard]] int ReadKeyBundle(const std::u16string& bundlePath, std::string_view password);

// The same for a bundle held whole in memory.
int ReadKeyBundle(std::span<const std::uint8_t> bundle, std::string_view password);

// The step after the unlock, on the plain image in memory: kKeyBundleLoaded with the table replaced,
// or kKeyBundleBadImage with it unchanged.
[[nodiscard]] int LoadKeyBundleImage(std::span<const std::uint8_t> image);

} // namespace kestrum::core
