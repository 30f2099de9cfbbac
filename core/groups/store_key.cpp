/*
 * Derives the 32-byte store key by chaining the UTF-16 units of the SID followed by the password.
 * Each unit is XORed with the one before it, and the first with the build constant. The units are
 * written little-endian, hashed with SHA-256, and the buffer is then wiped. DeriveStoreKey gathers
 * its inputs from the stored login password and the current user's SID. Either one missing gives
 * kNoStoreKey.
 */
#include "core/groups/store_key.h"

#include <string.h>
#include <vector>

#include "core/cipher/sha256.h"
#include "core/login/login_password.h"
#include "platform/user_identity.h"

#ifndef KESTRUM_STORE_KEY_CONSTANT
#error "KESTRUM_STORE_KEY_CONSTANT must be set by the build"
#endif

namespace kestrum::core {

std::uint16_t StoreKeyConstant() {
    return static_cast<std::uint16_t>(KESTRUM_STORE_KEY_CONSTANT);
}

int DeriveStoreKeyFrom(std::u16string_view sid, std::u16string_view password, std::uint16_t constant,
                       std::span<std::uint8_t, kStoreKeyBytes> key) {
    const std::size_t n = sid.size() + password.size();
    if (sid.empty() || password.empty()) {
        return kNoStoreKey;
    }
    const auto unit = [&](std::size_t i) -> std::uint16_t {
        return i < sid.size() ? sid[i] : password[i - sid.size()];
    };
    std::vector<std::uint8_t> chained(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // With sid "S1" and password "p", the units are S, 1, p, so the chain is S^constant, S^1,
        // 1^p.
        const std::uint16_t c =
            i == 0 ? static_cast<std::uint16_t>(unit(0) ^ constant) : static_cast<std::uint16_t>(unit(i - 1) ^ unit(i));
        chained[2 * i] = static_cast<std::uint8_t>(c);
        chained[2 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    }
    Sha256Digest(chained.data(), static_cast<std::int32_t>(chained.size()), key.data());
    // The chained bytes can be undone into SID and password text, so they are zeroed before the
    // vector frees them.
    explicit_bzero(chained.data(), chained.size());
    return kStoreKeyMade;
}

int DeriveStoreKey(std::span<std::uint8_t, kStoreKeyBytes> key) {
    PasswordText password;
    // A stored but empty password also gives no key.
    if (ReadLoginPassword(password) != kPasswordTextRead || password.Empty()) {
        return kNoStoreKey;
    }
    std::u16string sid;
    if (ReadUserSidText(sid) != kSidTextRead) {
        return kNoStoreKey;
    }
    return DeriveStoreKeyFrom(sid, password.View(), StoreKeyConstant(), key);
}

int ReadUserSidText(std::u16string& sid) {
    sid = platform::UserSidText();
    return sid.empty() ? kNoSidText : kSidTextRead;
}

} // namespace kestrum::core
