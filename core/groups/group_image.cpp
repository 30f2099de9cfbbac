/*
 * Builds the key-store image from the group table and loads one back into it, and ImageRecordCount
 * is the size check that loading relies on. The records sit back to back after the 4-byte tag, and
 * the group-record functions pack and read each one.
 */
#include "core/groups/group_image.h"

#include <algorithm>

#include "core/cipher/sha256.h"
#include "core/groups/group_table.h"

namespace kestrum::core {

long ImageRecordCount(std::size_t imageSize) {
    // Example: 299 bytes (36 + 263) hold one record, 36 bytes hold none and load nothing, and 300
    // bytes give -1.
    if (imageSize < kImageFrameSize || (imageSize - kImageFrameSize) % kPackedGroupRecordSize != 0) {
        return -1;
    }
    const std::size_t count = (imageSize - kImageFrameSize) / kPackedGroupRecordSize;
    return count > kGroupTableSlots ? -1 : static_cast<long>(count);
}

SecretBytes BuildGroupStoreImage() {
    const std::size_t records = std::max<std::size_t>(CountUsedSlots(), 1);
    SecretBytes image(kImageFrameSize + records * kPackedGroupRecordSize);
    std::copy(std::begin(kStoreTagCurrent), std::end(kStoreTagCurrent), image.data());
    for (std::size_t i = 0; i < records; ++i) {
        PackGroupRecord(TheGroupTable()[i], std::span<std::uint8_t, kPackedGroupRecordSize>(
                                                image.data() + 4 + i * kPackedGroupRecordSize, kPackedGroupRecordSize));
    }
    // With one record the image is 299 bytes, and the digest covers its first 267.
    const std::size_t digestAt = image.size() - kImageDigestSize;
    Sha256Digest(image.data(), static_cast<std::int32_t>(digestAt), image.data() + digestAt);
    return image;
}

int LoadGroupImage(std::span<const std::uint8_t> image) {
    const long count = ImageRecordCount(image.size());
    if (count < 0) {
        return kImageRefused;
    }
    GroupTable& table = TheGroupTable();
    for (long i = 0; i < count; ++i) {
        table[static_cast<std::size_t>(i)] = ReadPackedGroupRecord(
            image.subspan(4 + static_cast<std::size_t>(i) * kPackedGroupRecordSize).first<kPackedGroupRecordSize>());
    }
    return kImageLoaded;
}

} // namespace kestrum::core
