/*
 * Seals data for the current user with a random per-user key kept in a private file under the
 * app-data folder. LoadProtectKey reads that key, or creates it when it is missing and reads it
 * back. SealForUser and OpenForUser derive separate cipher and tag keys from it and the user's
 * text, then encrypt with AES-CBC and authenticate with HMAC-SHA256. The sealed form is magic, IV,
 * ciphertext and tag, and the tag covers everything before it. ProtectData and UnprotectData chain
 * key loading with sealing or opening for the current user, then wipe the key.
 */
#include "core/protect/data_protection.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/cipher/aes.h"
#include "core/cipher/hmac_sha256.h"
#include "platform/folders.h"
#include "platform/private_file.h"
#include "platform/secure_random.h"
#include "platform/text.h"
#include "platform/user_identity.h"

namespace kestrum::core {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'K', 'D', 'P', '1'};
constexpr std::size_t kIvOffset = kMagic.size();
constexpr std::size_t kCipherOffset = kIvOffset + kAesBlockBytes;
constexpr std::size_t kTagBytes = kSha256DigestBytes;

// Wiped on destruction, so the derived keys leave no copy on any return path.
struct DerivedKeys {
    std::array<std::uint8_t, kAesKeyBytes> cipher{};
    std::array<std::uint8_t, kSha256DigestBytes> mac{};
    ~DerivedKeys() {
        explicit_bzero(cipher.data(), cipher.size());
        explicit_bzero(mac.data(), mac.size());
    }
};

// Separate keys for the cipher and the tag, each tied to the user, so that one key file copied to
// another account opens nothing there.
void DeriveKeys(const ProtectKey& key, std::u16string_view user, DerivedKeys& out) {
    const std::string userText = platform::ToUtf8(user);
    for (const char* purpose : {"enc", "mac"}) {
        // Each label is the three-letter purpose, its zero byte and the UTF-8 user text, for
        // example "enc", 0, then the user's bytes; the zero keeps the purpose apart from the user
        // text.
        std::vector<std::uint8_t> label(purpose, purpose + 4); // with its terminator as separator
        label.insert(label.end(), userText.begin(), userText.end());
        HmacSha256(key, label, purpose[0] == 'e' ? out.cipher.data() : out.mac.data());
    }
}

enum class KeyFile { kRead, kMissing, kRefused };

[[nodiscard]] KeyFile ReadKeyFile(const std::u16string& path, ProtectKey& key) {
    std::vector<std::uint8_t> bytes;
    const int read = platform::ReadPrivateFile(path, bytes, key.size(), platform::PrivateFileOwner::kUserOnly);
    if (read == platform::kPrivateFileMissing) {
        return KeyFile::kMissing;
    }
    // A file that is present but not read whole at exactly the key's size is refused, and
    // LoadProtectKey then creates no new key over it.
    const bool whole = read == platform::kPrivateFileDone && bytes.size() == key.size();
    if (whole) {
        std::copy(bytes.begin(), bytes.end(), key.begin());
    }
    WipeSecret(bytes);
    return whole ? KeyFile::kRead : KeyFile::kRefused;
}

// Written under a name of its own and linked into place, so that two first uses at once agree on one key
// and a reader never sees half a key.
[[nodiscard]] bool CreateKeyFile(const std::u16string& folder, const std::u16string& path) {
    std::array<std::uint8_t, 8> tag{};
    ProtectKey fresh{};
    if (!platform::FillSecureRandom(tag.data(), tag.size()) ||
        !platform::FillSecureRandom(fresh.data(), fresh.size())) {
        return false;
    }
    std::u16string temp = folder + u"/.key-";
    for (std::uint8_t b : tag) {
        // Each random byte gives two hex digits, for example 0xA7 gives "a7", so the temporary
        // name ends in 16 of them.
        temp += u"0123456789abcdef"[b >> 4];
        temp += u"0123456789abcdef"[b & 15];
    }
    bool written = platform::WriteNewPrivateFile(temp, fresh) == platform::kPrivateFileDone;
    explicit_bzero(fresh.data(), fresh.size());
    // The temporary name is removed after the link attempt whatever happened, so after a link the
    // key remains only under path.
    const std::string nativeTemp = platform::ToUtf8(temp);
    // EEXIST: another process was first; its key stands.
    written = written && (::link(nativeTemp.c_str(), platform::ToUtf8(path).c_str()) == 0 || errno == EEXIST);
    ::unlink(nativeTemp.c_str());
    return written;
}

} // namespace

void WipeSecret(std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) {
        explicit_bzero(bytes.data(), bytes.size());
    }
}

std::u16string ProtectKeyPath() {
    return platform::AppDataFolder() + u"/kestrum-protect/user.key";
}

int LoadProtectKey(ProtectKey& key) {
    const std::u16string folder = platform::AppDataFolder() + u"/kestrum-protect";
    if (!platform::EnsurePrivateFolder(folder)) {
        return kProtectNoKey;
    }
    const std::u16string path = ProtectKeyPath();
    KeyFile state = ReadKeyFile(path, key);
    // After creation the key is read back rather than kept from memory, because when another
    // process linked first, its key is the one on disk.
    if (state == KeyFile::kMissing && CreateKeyFile(folder, path)) {
        state = ReadKeyFile(path, key);
    }
    // A failed creation (still missing) and a refused file both end here with the key zeroed.
    if (state != KeyFile::kRead) {
        explicit_bzero(key.data(), key.size());
        return kProtectNoKey;
    }
    return kProtectDone;
}

int SealForUser(const ProtectKey& key, std::u16string_view user, std::span<const std::uint8_t> plain,
                std::vector<std::uint8_t>& sealed) {
    DerivedKeys keys;
    DeriveKeys(key, user, keys);
    AesEncryptSchedule schedule;
    MakeEncryptKeySchedule(keys.cipher.data(), schedule);

    // The padding always runs from 1 to a full block. With 16-byte blocks, 20 plain bytes get 12
    // bytes of value 12, and 16 bytes get a whole block of 16; the pad is never empty, and its
    // last byte gives its length.
    const std::size_t padding = kAesBlockBytes - plain.size() % kAesBlockBytes;
    // For 20 plain bytes the output is 4 + 16 + 32 + 32 = 84 bytes.
    std::vector<std::uint8_t> out(kCipherOffset + plain.size() + padding + kTagBytes);
    std::memcpy(out.data(), kMagic.data(), kMagic.size());
    if (!platform::FillSecureRandom(out.data() + kIvOffset, kAesBlockBytes)) {
        return kProtectNoKey;
    }
    std::uint8_t* body = out.data() + kCipherOffset;
    if (!plain.empty()) {
        std::memcpy(body, plain.data(), plain.size());
    }
    std::memset(body + plain.size(), static_cast<int>(padding), padding);

    std::array<std::uint8_t, kAesBlockBytes> chain{};
    std::memcpy(chain.data(), out.data() + kIvOffset, chain.size());
    for (std::size_t at = 0; at < plain.size() + padding; at += kAesBlockBytes) {
        // The schedule was made above, and a made schedule always encrypts.
        (void)EncryptBlockCbc(body + at, body + at, chain.data(), schedule);
    }
    const std::size_t tagOffset = out.size() - kTagBytes;
    // Encrypt then MAC: the tag covers the magic, the IV and the ciphertext.
    HmacSha256(keys.mac, std::span(out.data(), tagOffset), out.data() + tagOffset);
    sealed = std::move(out);
    return kProtectDone;
}

int OpenForUser(const ProtectKey& key, std::u16string_view user, std::span<const std::uint8_t> sealed,
                std::vector<std::uint8_t>& plain) {
    plain.clear();
    // The smallest accepted form is magic, IV, one cipher block and the tag, 68 bytes in all, and
    // the ciphertext must be whole blocks.
    if (sealed.size() < kCipherOffset + kAesBlockBytes + kTagBytes ||
        (sealed.size() - kCipherOffset - kTagBytes) % kAesBlockBytes != 0 ||
        std::memcmp(sealed.data(), kMagic.data(), kMagic.size()) != 0) {
        return kProtectRefused;
    }
    DerivedKeys keys;
    DeriveKeys(key, user, keys);
    const std::size_t tagOffset = sealed.size() - kTagBytes;
    std::array<std::uint8_t, kTagBytes> tag{};
    HmacSha256(keys.mac, sealed.first(tagOffset), tag.data());
    // The tag is checked before any decryption, so bytes sealed under another key or for another
    // user never reach the cipher.
    if (!TagsEqual(tag, sealed.subspan(tagOffset))) {
        return kProtectRefused;
    }

    AesDecryptSchedule schedule;
    MakeDecryptKeySchedule(keys.cipher.data(), schedule);
    std::vector<std::uint8_t> out(sealed.begin() + kCipherOffset, sealed.begin() + tagOffset);
    std::array<std::uint8_t, kAesBlockBytes> chain{};
    std::memcpy(chain.data(), sealed.data() + kIvOffset, chain.size());
    for (std::size_t at = 0; at < out.size(); at += kAesBlockBytes) {
        // The schedule was made above, and a made schedule always decrypts.
        (void)DecryptBlockCbc(out.data() + at, out.data() + at, chain.data(), schedule);
    }
    // The tag has vouched for the bytes, so a bad padding means a fault of ours, still refused.
    const std::size_t padding = out.back();
    // Every one of the last padding bytes must equal padding, as SealForUser wrote them.
    bool padded = padding >= 1 && padding <= kAesBlockBytes;
    for (std::size_t i = 0; padded && i < padding; ++i) {
        padded = out[out.size() - 1 - i] == padding;
    }
    if (!padded) {
        explicit_bzero(out.data(), out.size());
        return kProtectRefused;
    }
    // A valid pad is cut off, so a sealed empty input opens to an empty plain.
    out.resize(out.size() - padding);
    plain = std::move(out);
    return kProtectDone;
}

int ProtectData(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& sealed) {
    ProtectKey key{};
    if (LoadProtectKey(key) != kProtectDone) {
        return kProtectNoKey;
    }
    const int result = SealForUser(key, platform::UserSidText(), plain, sealed);
    explicit_bzero(key.data(), key.size());
    return result;
}

int UnprotectData(std::span<const std::uint8_t> sealed, std::vector<std::uint8_t>& plain) {
    ProtectKey key{};
    if (LoadProtectKey(key) != kProtectDone) {
        plain.clear();
        return kProtectNoKey;
    }
    const int result = OpenForUser(key, platform::UserSidText(), sealed, plain);
    explicit_bzero(key.data(), key.size());
    return result;
}

} // namespace kestrum::core
