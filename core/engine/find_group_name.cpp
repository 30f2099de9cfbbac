#include "core/engine/find_group_name.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/cipher/aes.h"
#include "core/cipher/cipher_context.h"
#include "core/cipher/key_text.h"
#include "core/format/file_digest.h"
#include "core/format/format_constants.h"
#include "core/format/lock_header.h"
#include "core/format/wipe.h"
#include "core/groups/group_record.h"
#include "core/groups/group_table.h"
#include "platform/code_page.h"
#include "platform/file.h"

namespace kestrum::core {

namespace {

using platform::File;
using platform::FileResult;
using platform::SeekOrigin;

constexpr std::size_t kBlock = kAesBlockBytes;
constexpr std::size_t kNameCharacters = kGroupNameFieldSize - 1;

// What a key is tested against: the digest of the file before R2, and R2 with the encrypted
// trailer that follows it. Read as TestKeyOnFile reads them.
struct Trailer {
    std::array<std::uint8_t, kDigestBytes> expected{};
    std::array<std::uint8_t, kRandomBlockBytes + kDigestBytes> tail{};
};

bool ReadTrailer(const std::u16string& lockedPath, Trailer& trailer) {
    File file;
    if (file.Open(lockedPath, "rb") != FileResult::Ok) {
        return false;
    }
    const std::int64_t length = file.Size();
    if (length < static_cast<std::int64_t>(kLockedFileOverhead)) {
        return false;
    }
    StoredLockHeader plain;
    if (!file.Seek(0, SeekOrigin::Begin) || file.Read(plain.data(), plain.size()) != plain.size()) {
        return false;
    }
    UnchainLockHeader(plain);
    const LockHeader header = ParseLockHeader(plain);
    const auto beforeR2 = static_cast<std::uint64_t>(length) - 2 * kRandomBlockBytes;
    if (!detail::DigestByLockRule(file, beforeR2, IsLargeFlagSet(header.largeFlag), trailer.expected.data())) {
        return false;
    }
    return file.Seek(static_cast<std::int64_t>(beforeR2), SeekOrigin::Begin) &&
           file.Read(trailer.tail.data(), trailer.tail.size()) == trailer.tail.size();
}

bool KeyOpens(CipherContext& context, const Trailer& trailer, std::string_view groupId) {
    // The ID is a secret: copied only into a zero-ended buffer that is wiped again.
    std::array<char, kGroupIdFieldSize + 1> keyText{};
    detail::WipeOnExit wipeText(keyText.data(), keyText.size());
    groupId.copy(keyText.data(), std::min(groupId.size(), keyText.size() - 1));
    std::array<std::uint8_t, kAesKeyBytes> key{};
    detail::WipeOnExit wipeKey(key.data(), key.size());
    KeyFromText(key.data(), keyText.data());
    MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
    std::uint8_t chain[kBlock];
    std::memcpy(chain, trailer.tail.data(), kBlock);
    std::uint8_t decrypted[kDigestBytes];
    for (std::size_t at = 0; at < kDigestBytes; at += kBlock) {
        if (DecryptBlockCbc(trailer.tail.data() + kRandomBlockBytes + at, decrypted + at, chain,
                            context.decryptSchedule) != kBlockDone) {
            return false;
        }
    }
    return std::memcmp(decrypted, trailer.expected.data(), kDigestBytes) == 0;
}

} // namespace

std::optional<std::size_t> FindSlotOpeningFile(const std::u16string& lockedPath) {
    const std::size_t used = CountUsedSlots();
    Trailer trailer;
    if (used == 0 || !ReadTrailer(lockedPath, trailer)) {
        return std::nullopt;
    }
    // The working area of the dialog; making it also clears both cancel flags.
    CipherContext context;
    const GroupTable& table = TheGroupTable();
    for (std::size_t slot = 0; slot < used; ++slot) {
        if (KeyOpens(context, trailer, GroupIdText(table[slot]))) {
            return slot;
        }
    }
    return std::nullopt;
}

std::u16string FindGroupNameForFile(const std::u16string& lockedPath, std::u16string_view unknownName) {
    const std::optional<std::size_t> slot = FindSlotOpeningFile(lockedPath);
    if (!slot) {
        return std::u16string(unknownName);
    }
    std::u16string name;
    platform::FromCodePage(platform::ThreadCodePage(), GroupNameText(TheGroupTable()[*slot]), name);
    if (name.size() > kNameCharacters) {
        name.resize(kNameCharacters);
    }
    return name;
}

} // namespace kestrum::core
