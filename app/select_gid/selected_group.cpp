/*
 * Stores and loads the last chosen group ID as an encrypted profile value. WriteSelectedGroup
 * spreads the ID, encrypts it under a key derived from the built-in passphrase and writes the
 * blob. ReadSelectedGroup reverses those steps and gathers every eleventh byte back into the ID.
 */
#include "app/select_gid/selected_group.h"

#include <algorithm>
#include <string.h>
#include <vector>

#include "core/cipher/aes.h"
#include "core/cipher/built_in_passphrase.h"
#include "core/cipher/cipher_context.h"
#include "core/cipher/key_text.h"
#include "core/format/selected_group_blob.h"
#include "core/format/wipe.h"
#include "platform/profile.h"

namespace kestrum::app {

namespace {

constexpr std::u16string_view kSection = u"Default";
constexpr std::u16string_view kValue = u"selGrp";
constexpr std::size_t kSpreadStride = 11;
constexpr char kSpreadFiller[] = "0000000000";

} // namespace

int WriteSelectedGroup(std::string_view groupId) {
    // The group ID is the group's key: every buffer that holds it in clear is wiped.
    std::array<std::uint8_t, core::kSelectedGroupSpreadBytes> spread{};
    core::detail::WipeOnExit wipeSpread(spread.data(), spread.size());
    // find gives npos when there is no zero byte, and then the shorter of the view's size and
    // kGroupIdLength wins.
    const std::size_t length = std::min({groupId.find('\0'), groupId.size(), core::kGroupIdLength});
    for (std::size_t i = 0; i < length; ++i) {
        spread[i * kSpreadStride] = static_cast<std::uint8_t>(groupId[i]);
        // Example: "AB" puts 'A' at byte 0, ten '0' characters at 1 to 10, 'B' at 11 and '0' at 12
        // to 21; the bytes beyond stay zero.
        std::copy_n(kSpreadFiller, kSpreadStride - 1,
                    spread.begin() + static_cast<std::ptrdiff_t>(i * kSpreadStride + 1));
    }
    core::CipherContext context;
    std::array<std::uint8_t, core::kAesKeyBytes> key{};
    core::detail::WipeOnExit wipeKey(key.data(), key.size());
    core::KeyFromText(key.data(), core::BuiltInPassphrase());
    core::MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
    core::SelectedGroupBlob blob{};
    if (core::EncryptSelectedGroup(context, spread, blob) != core::kSelectedGroupBlobDone) {
        return kSelectedGroupNotWritten;
    }
    return platform::WriteProfileBinary(kSection, kValue, blob) ? kSelectedGroupWritten : kSelectedGroupNotWritten;
}

int ReadSelectedGroup(GroupIdBuffer& out) {
    out.fill(0);
    std::vector<std::uint8_t> value;
    // Values that are missing, empty, oversized or start with a zero byte are rejected before
    // decryption; a shorter value is zero-padded into the blob.
    if (!platform::GetProfileBinary(kSection, kValue, value) || value.empty() || value.front() == 0 ||
        value.size() > core::kSelectedGroupBlobBytes) {
        return kNoSelectedGroup;
    }
    core::SelectedGroupBlob blob{};
    std::copy(value.begin(), value.end(), blob.begin());
    core::CipherContext context;
    std::array<std::uint8_t, core::kAesKeyBytes> key{};
    core::detail::WipeOnExit wipeKey(key.data(), key.size());
    core::KeyFromText(key.data(), core::BuiltInPassphrase());
    core::MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
    std::array<std::uint8_t, core::kSelectedGroupSpreadBytes + 1> plain{};
    core::detail::WipeOnExit wipePlain(plain.data(), plain.size());
    if (core::DecryptSelectedGroup(context, blob, plain) != core::kSelectedGroupBlobDone) {
        return kNoSelectedGroup;
    }
    // The filler is the character '0', not a zero byte, so the end is the first zero after the
    // spread characters, or the end of the array.
    const auto end = static_cast<std::size_t>(std::find(plain.begin(), plain.end(), 0) - plain.begin());
    // Example: with "A0000000000B0000000000" followed by zeros, end is 22, so i = 0 and i = 1 give
    // 'A' and 'B', and i = 2 stops.
    for (std::size_t i = 0; i < core::kGroupIdLength && i * kSpreadStride < end; ++i) {
        out[i] = static_cast<char>(plain[i * kSpreadStride]);
    }
    return kSelectedGroupRead;
}

} // namespace kestrum::app
