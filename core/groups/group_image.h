// The plain key-store image: a 4-byte tag, one packed record per used slot (slot 0 alone when the
// table is empty), then a 32-byte digest field. Also the record part of a key bundle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/groups/secret_bytes.h"

namespace kestrum::core {

inline constexpr char kStoreTagCurrent[4] = {'Q', 'z', 'v', 's'};
inline constexpr char kStoreTagLegacy[4] = {'Q', 'z', 'v', 'a'};
inline constexpr std::size_t kImageDigestSize = 32;
// Tag and digest field around the records.
inline constexpr std::size_t kImageFrameSize = 4 + kImageDigestSize;
// An empty table still writes slot 0.
inline constexpr std::size_t kEmptyImageSize = kImageFrameSize + 263;

// Records an image of this size holds, or -1 when the size is not 36 + 263 m with m at most 1000.
[[nodiscard]] long ImageRecordCount(std::size_t imageSize);

// The image of the table as it stands, under the "Qzvs" tag. The digest field is SHA-256 of the
// bytes before it; no reader relies on it.
[[nodiscard]] SecretBytes BuildGroupStoreImage();

enum [[nodiscard]] LoadGroupImageResult : int{
    kImageRefused = 0, // bad size or more records than slots: the table is unchanged
    kImageLoaded = 1,
};

// Copies record i of the image into slot i (the tag and digest are not looked at); slots after the
// image's records keep what they held, so callers load into an empty table.
[[nodiscard]] int LoadGroupImage(std::span<const std::uint8_t> image);

} // namespace kestrum::core
