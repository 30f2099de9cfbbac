// The encrypted header of a .tgt skin file: its key (a build setting) and its decryption, block by block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::core {

inline constexpr std::size_t kSkinKeyTextLength = 32;
inline constexpr std::size_t kSkinHeaderBlock = 16;
// The decrypted header: markers 10 and 70, frame count, width, height, size of frame 0.
inline constexpr std::size_t kSkinHeaderUsedBytes = 14;
inline constexpr std::uint16_t kSkinFormatMarker = 10;
inline constexpr std::uint16_t kSkinFileMarker = 70;

// 32 characters of A-Z and '_', used as they stand as the AES-256 key of the header.
[[nodiscard]] const char* SkinKeyText();

enum [[nodiscard]] DecryptSkinHeaderResult : int{
    kSkinHeaderDecrypted = 0,
    kSkinHeaderLengthNotBlocks = -1, // length is not a multiple of 16
    kSkinHeaderBlockRefused = -43,
};

// Decrypts `length` bytes (ECB, every block on its own) into `out`, which holds as many.
[[nodiscard]] int DecryptSkinHeader(const std::uint8_t* encrypted, std::size_t length, std::uint8_t* out);

} // namespace kestrum::core
