/*
 * Checks the packed form of a GroupRecord. PackGroupRecord is checked for each field's offset and
 * its little-endian order. UnpackGroupRecord is checked on a round trip from a four-byte tag
 * followed by the record, and on refusing an image one byte short. ReadPackedGroupRecord is
 * checked on forcing terminators into text that fills its fields.
 */
#include "core/groups/group_record.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "tests/core/groups/test_records.h"

namespace kestrum::core {
namespace {

// The top byte is cast before the shift because a promoted int shifted by 24 overflows for bytes
// above 0x7F.
std::uint32_t U32At(const std::array<std::uint8_t, kPackedGroupRecordSize>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t U16At(const std::array<std::uint8_t, kPackedGroupRecordSize>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Every field gets bytes distinct from its neighbours, so a field written at the wrong offset or
// in the wrong byte order shows up.
GroupRecord FullRecord() {
    GroupRecord r = test::MakeRecord("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", "Team");
    r.authority = 0x11223344;
    // -2 checks that a negative value packs as the two's complement 0xFFFFFFFE.
    r.idLength = -2;
    r.dateA = {2024, 2, 29};
    r.dateB = {0x0102, 0x0304, 0x0506};
    r.remark[0] = 'R';
    r.remark[127] = 'E';
    r.passwordFlag = 0xA1B2C3D4;
    r.reserved[11] = 0x7F;
    return r;
}

TEST(GroupRecord, PacksEveryFieldLittleEndianAtItsOffset) {
    std::array<std::uint8_t, kPackedGroupRecordSize> b{};
    PackGroupRecord(FullRecord(), b);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 6), std::string("00001\0", 6));
    EXPECT_EQ(U32At(b, 6), 0x11223344u);
    EXPECT_EQ(U32At(b, 10), 0xFFFFFFFEu);
    // The 42-character ID fills bytes 14 to 55, and byte 56 holds its terminator.
    EXPECT_EQ(b[14], '0');
    EXPECT_EQ(b[14 + 41], 'f');
    EXPECT_EQ(b[14 + 42], 0);
    // Expected layout: dateA at 57, dateB at 63, name at 69, remark at 118, passwordFlag at 247,
    // and reserved[11] at 262, each number being two or four bytes low first.
    EXPECT_EQ(U16At(b, 57), 2024);
    EXPECT_EQ(U16At(b, 59), 2);
    EXPECT_EQ(U16At(b, 61), 29);
    EXPECT_EQ(U16At(b, 63), 0x0102);
    EXPECT_EQ(U16At(b, 65), 0x0304);
    EXPECT_EQ(U16At(b, 67), 0x0506);
    EXPECT_EQ(b[69], 'T');
    EXPECT_EQ(b[118], 'R');
    EXPECT_EQ(b[118 + 127], 'E');
    EXPECT_EQ(U32At(b, 247), 0xA1B2C3D4u);
    EXPECT_EQ(b[262], 0x7F);
}

TEST(GroupRecord, RoundTripsThroughTheTaggedImage) {
    // The record is packed after the tag, at offset 4, which is where UnpackGroupRecord expects
    // it.
    std::array<std::uint8_t, 4 + kPackedGroupRecordSize> image{'Q', 'z', 'v', 'a'};
    const GroupRecord original = FullRecord();
    PackGroupRecord(original,
                    std::span<std::uint8_t, kPackedGroupRecordSize>(image.data() + 4, kPackedGroupRecordSize));
    GroupRecord back;
    ASSERT_EQ(UnpackGroupRecord(back, image), kUnpackDone);
    EXPECT_EQ(back, original);
}

TEST(GroupRecord, ReadingForcesTheTextTerminators) {
    std::array<std::uint8_t, kPackedGroupRecordSize> b;
    // No byte is NUL, so every text field runs to its end. Reading must still stop the ID at 42,
    // the name at 48 and the remark at 128.
    b.fill('A');
    const GroupRecord r = ReadPackedGroupRecord(b);
    EXPECT_EQ(r.groupId[42], '\0');
    EXPECT_EQ(r.name[48], '\0');
    EXPECT_EQ(r.remark[128], '\0');
    EXPECT_EQ(GroupIdText(r).size(), 42u);
    EXPECT_EQ(GroupNameText(r).size(), 48u);
    EXPECT_EQ(GroupRemarkText(r).size(), 128u);
}

TEST(GroupRecord, ShortImageIsRefusedAndLeavesTheRecord) {
    // One byte short of tag plus record. The record passed in must keep its earlier contents.
    const std::array<std::uint8_t, 4 + kPackedGroupRecordSize - 1> image{};
    GroupRecord r = test::MakeRecord("keep");
    EXPECT_EQ(UnpackGroupRecord(r, image), kUnpackShortImage);
    EXPECT_EQ(GroupIdText(r), "keep");
}

} // namespace
} // namespace kestrum::core
