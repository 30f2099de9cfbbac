// The sealed container ("Qzvc"): a small file encrypted under a caller's 32-byte key with the
// SHA-256 of its plain data, as a member key carries it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/cipher/cipher_context.h"

namespace kestrum::core {

enum SealContainerResult : int {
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
int SealContainer(CipherContext& context, const std::u16string& plainPath, const std::u16string& containerPath,
                  std::span<const std::uint8_t, 32> key);

enum OpenContainerResult : int {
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
int OpenContainer(CipherContext& context, const std::u16string& containerPath, const std::u16string& outputPath,
                  std::span<const std::uint8_t, 32> key);

enum IsContainerResult : int {
    kIsContainerYes = 0,
    kIsContainerNo = 1,
    kIsContainerNotOpened = -2,
    kIsContainerTooShort = -36,
};

int IsContainer(const std::u16string& path);

} // namespace kestrum::core
