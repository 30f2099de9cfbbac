/*
 * Sorts a member key's authority word into a kind and builds the key's 299-byte plain image.
 * BuildMemberKeyImage copies chosen fields of the source into a fresh record, packs that record
 * after the tag, and writes the SHA-256 of the first 267 bytes at offset 267.
 */
#include "core/keys/member_key_image.h"

#include <algorithm>
#include <span>

#include "core/cipher/sha256.h"
#include "core/format/wipe.h"

namespace kestrum::core {

MemberKeyKind ClassifyMemberKeyAuthority(std::uint32_t authority) {
    // Example: 0, 0x40 and 0xC0 are Ordinary; 0x20 and 0x60 are FreeZiz; 0x100 is Invalid.
    if ((authority & ~0xC0u) == 0) {
        return MemberKeyKind::Ordinary;
    }
    if ((authority & 0x20u) != 0 && (authority & ~0xE0u) == 0) {
        return MemberKeyKind::FreeZiz;
    }
    return MemberKeyKind::Invalid;
}

MemberKeyImage BuildMemberKeyImage(const GroupRecord& source, std::uint32_t authority, const GroupDate& dateA,
                                   const GroupDate& dateB) {
    GroupRecord record;
    record.version = source.version;
    record.authority = authority;
    record.idLength = source.idLength;
    record.groupId = source.groupId;
    record.dateA = dateA;
    record.dateB = dateB;
    record.name = source.name;
    record.passwordFlag = 1;

    MemberKeyImage image{};
    std::copy(std::begin(kMemberKeyTag), std::end(kMemberKeyTag), image.begin());
    PackGroupRecord(
        record, std::span<std::uint8_t, kPackedGroupRecordSize>(image.data() + kImageTagSize, kPackedGroupRecordSize));
    Sha256Digest(image.data(), static_cast<std::int32_t>(kMemberKeyDigestOffset),
                 image.data() + kMemberKeyDigestOffset);
    // Only the local record's ID is wiped; the returned image still holds it.
    detail::Wipe(record.groupId.data(), record.groupId.size());
    return image;
}

} // namespace kestrum::core
