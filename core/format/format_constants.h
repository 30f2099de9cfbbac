// Fixed values of the locked-file, whitening and container layouts. Every stored file depends on
// them: they never change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::core {

// First byte of the stored header is XORed with this; every later byte with the byte before it.
inline constexpr std::uint8_t kLockHeaderStartByte = 0x6B;
// First 16-bit word of each 32-byte whitening chunk is XORed with this (low byte first).
inline constexpr std::uint16_t kWhitenStartWord = 0xA35C;

inline constexpr char kLockTag[4] = {'Q', 'z', 'v', 'a'};
inline constexpr std::uint32_t kLockVersion = 1200;

inline constexpr std::size_t kLockHeaderBytes = 328;
// IsLockedFile reads no further than the tag, version and fields before the plain size.
inline constexpr std::size_t kLockHeaderProbeBytes = 320;
inline constexpr std::size_t kLockExtensionBytes = 256;
inline constexpr std::size_t kRandomBlockBytes = 32;
inline constexpr std::size_t kDigestBytes = 32;
// Header, R1, D1, R2 and trailer around the body.
inline constexpr std::uint64_t kLockedFileOverhead = 456;
inline constexpr std::uint64_t kLockBodyOffset = kLockHeaderBytes + kRandomBlockBytes;
// From this plain size on, the digests cover only this many bytes followed by one zero byte.
inline constexpr std::uint64_t kLargeFileThreshold = 1'000'000;
// The whitening pass refuses sources above this size.
inline constexpr std::uint64_t kMaxWhitenSize = 4'294'967'295;
inline constexpr std::size_t kWhitenChunkBytes = 32;

inline constexpr char kContainerTag[4] = {'Q', 'z', 'v', 'c'};
inline constexpr std::size_t kContainerHeaderBytes = 76;

// Length field of a list file written by the key-store body.
inline constexpr std::uint64_t kStoreLengthMark = 0x8000000000000000ull;

} // namespace kestrum::core
