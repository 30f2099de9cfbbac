// One group (key) as kept in memory, and its packed 263-byte form in the key store, member keys
// and key bundles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrum::core {

struct GroupDate {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;

    friend bool operator==(const GroupDate&, const GroupDate&) = default;
};

inline constexpr std::uint32_t kAuthorityAdministrator = 0xC0;
inline constexpr std::uint32_t kAuthorityMember = 0;
inline constexpr std::int32_t kGroupIdFieldSize = 43;
inline constexpr std::size_t kGroupIdLength = 42;
inline constexpr std::size_t kGroupNameFieldSize = 49;
inline constexpr std::size_t kGroupRemarkFieldSize = 129;
inline constexpr std::size_t kPackedGroupRecordSize = 263;
// Every image that carries a record starts with a 4-byte tag.
inline constexpr std::size_t kImageTagSize = 4;

struct GroupRecord {
    std::array<char, 6> version{};
    std::uint32_t authority = 0;
    std::int32_t idLength = 0;
    std::array<char, kGroupIdFieldSize> groupId{};
    GroupDate dateA;
    GroupDate dateB;
    std::array<char, kGroupNameFieldSize> name{};
    std::array<char, kGroupRemarkFieldSize> remark{};
    std::uint32_t passwordFlag = 0;
    std::array<std::uint8_t, 12> reserved{};

    friend bool operator==(const GroupRecord&, const GroupRecord&) = default;
};

// A slot of the table is in use when either of these is non-zero.
[[nodiscard]] inline bool IsRecordInUse(const GroupRecord& record) {
    return record.authority != 0 || record.idLength != 0;
}

// The 8-bit texts up to their zero byte (never past their field).
[[nodiscard]] std::string_view GroupIdText(const GroupRecord& record);
[[nodiscard]] std::string_view GroupNameText(const GroupRecord& record);
[[nodiscard]] std::string_view GroupRemarkText(const GroupRecord& record);

void PackGroupRecord(const GroupRecord& record, std::span<std::uint8_t, kPackedGroupRecordSize> out);

// Reads a packed record. The text fields always end in a zero byte afterwards (ID byte 42, name
// byte 48, remark byte 128), whatever the bytes said: a damaged file must not yield an open text.
[[nodiscard]] GroupRecord ReadPackedGroupRecord(std::span<const std::uint8_t, kPackedGroupRecordSize> packed);

enum [[nodiscard]] UnpackGroupRecordResult : int{
    kUnpackShortImage = 0,
    kUnpackDone = 1,
};

// Reads the record that follows the 4-byte tag of an image. An image too short to hold it gives
// kUnpackShortImage and leaves the record untouched.
[[nodiscard]] int UnpackGroupRecord(GroupRecord& record, std::span<const std::uint8_t> taggedImage);

} // namespace kestrum::core
