// The plain image of a member key (tag "Qzva", one packed group record, SHA-256 of both) and the
// kinds of member key its authority field names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/groups/group_record.h"

namespace kestrum::core {

inline constexpr std::size_t kMemberKeyDigestOffset = kImageTagSize + kPackedGroupRecordSize; // 267
inline constexpr std::size_t kMemberKeyImageBytes = kMemberKeyDigestOffset + 32;              // 299
// The sealed .tam file: container header (76 bytes) and 19 blocks.
inline constexpr std::size_t kMemberKeyFileBytes = 380;
inline constexpr char kMemberKeyTag[4] = {'Q', 'z', 'v', 'a'};
// Both dates of a "Free Ziz" key may be this (each of the six words): 30 days from the import.
inline constexpr std::uint16_t kRelativeDateWord = 9999;

using MemberKeyImage = std::array<std::uint8_t, kMemberKeyImageBytes>;

enum class MemberKeyKind {
    Ordinary, // no bit outside 0xC0: administrator, member, 0x40, 0x80
    FreeZiz,  // bit 0x20 and no bit outside 0xE0; its dates may be relative
    Invalid,
};

[[nodiscard]] MemberKeyKind ClassifyMemberKeyAuthority(std::uint32_t authority);

// The image of a member key of `source` as the system writes it: the source's version, ID length,
// ID and name; the given authority and dates; remark all zero; password flag 1; reserved zero.
[[nodiscard]] MemberKeyImage BuildMemberKeyImage(const GroupRecord& source, std::uint32_t authority,
                                                 const GroupDate& dateA, const GroupDate& dateB);

} // namespace kestrum::core
