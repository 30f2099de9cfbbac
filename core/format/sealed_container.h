// The sealed container ("Qzvc"): a small file encrypted under a caller's 32-byte key with the
// SHA-256 of its plain data, as a member key carries it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/cipher/cipher_context.h"

namespace kestrum::core {

enum [[nodiscard]] SealContainerResult : int{
    kSealContainerDone = 0,
    kSealContainerPlainNotOpened = -33,
    kSealContainerNotCreated = -34,
    kSealContainerReadFailed = -36,
    kSealContainerWriteShort = -37,
    kSealContainerBlockRefused = -32,
    // Kept from the format's table: the digest is streamed, so memory never runs out.
    kSealContainerNoMemory = -40,
};

// A partial container stays on failure; the caller deletes its work copy.
[[nodiscard]] int SealContainer(CipherContext& context, const std::u16string& plainPath,
                                const std::u16string& containerPath, std::span<const std::uint8_t, 32> key);

enum [[nodiscard]] OpenContainerResult : int{
    kOpenContainerDone = 0,
    kOpenContainerNotContainer = -10, // or unreadable
    kOpenContainerNotOpened = -14,
    kOpenContainerOutputNotCreated = -15,
    kOpenContainerDigestMismatch = -16, // a wrong key lands here too
    kOpenContainerReadFailed = -36,
    kOpenContainerBlockRefused = -43,
    kOpenContainerWriteShort = -37,
};

// Decrypts into the output (created 0600) and checks its digest; no output is left on any failure.
[[nodiscard]] int OpenContainer(CipherContext& context, const std::u16string& containerPath,
                                const std::u16string& outputPath, std::span<const std::uint8_t, 32> key);

enum [[nodiscard]] IsContainerResult : int{
    kIsContainerYes = 0,
    kIsContainerNo = 1,
    kIsContainerNotOpened = -2,
    kIsContainerTooShort = -36,
};

[[nodiscard]] int IsContainer(const std::u16string& path);

// The same forms in memory, so that no plain image reaches the disk.

// The container's bytes for the plain data under the key. 0 or -32.
[[nodiscard]] int SealContainerBytes(CipherContext& context, std::span<const std::uint8_t> plain,
                                     std::span<const std::uint8_t, 32> key, std::vector<std::uint8_t>& container);

// The plain data into `plain` (the container's size at least), `kept` bytes of it, checked against
// the digest; OpenContainer's codes but -14, -15 and -37 (-37 when `plain` is too small). On a
// failure `plain` is wiped and `kept` is 0.
[[nodiscard]] int OpenContainerBytes(CipherContext& context, std::span<const std::uint8_t> container,
                                     std::span<const std::uint8_t, 32> key, std::span<std::uint8_t> plain,
                                     std::size_t& kept);

} // namespace kestrum::core
