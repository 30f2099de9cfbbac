/*
 * Tests the fixed-slot group table through its free functions: appending, removal by ID or by
 * slot, the full-table refusal, label writes and clearing. The table is one shared instance
 * reached through TheGroupTable(), so the fixture clears it before and after each test, and cases
 * that loop clear it again themselves. Used slots are expected to form an unbroken run from slot
 * 0, with every slot after them equal to a value-initialised GroupRecord.
 */
#include "core/groups/group_table.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "tests/core/groups/test_records.h"

namespace kestrum::core {
namespace {

using test::IdFor;
using test::MakeRecord;
using test::TableIds;

class GroupTableTest : public ::testing::Test {
protected:
    void SetUp() override { ClearGroupTable(); }
    void TearDown() override { ClearGroupTable(); }

    // Appends each ID in order and stops the test at the first append that does not report
    // kGroupAppended, so every later expectation can rely on a table laid out exactly as listed.
    static void Fill(const std::vector<std::string>& ids) {
        for (const auto& id : ids) {
            ASSERT_EQ(TryAddGroup(MakeRecord(id)), kGroupAppended);
        }
    }
};

TEST_F(GroupTableTest, RemoveKeepsOrderAndLeavesNoGap) {
    struct Case {
        std::vector<std::string> before;
        std::string removed;
        std::vector<std::string> after;
    };
    // Only the first matching ID goes: the duplicate case drops the leading "A" and keeps the
    // later one. Matching is exact and case-sensitive ("a", or "A" against "AB", removes nothing),
    // and an empty table or an absent ID changes nothing.
    const Case cases[] = {
        {{"A"}, "A", {}},
        {{"A", "B", "C"}, "A", {"B", "C"}},
        {{"A", "B", "C"}, "B", {"A", "C"}},
        {{"A", "B", "C"}, "C", {"A", "B"}},
        {{"A", "B", "A", "C"}, "A", {"B", "A", "C"}},
        {{"A", "B"}, "Z", {"A", "B"}},
        {{"A", "B"}, "a", {"A", "B"}},
        {{"AB", "B"}, "A", {"AB", "B"}},
        {{}, "A", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        ClearGroupTable();
        Fill(c.before);
        RemoveGroup(c.removed);
        EXPECT_EQ(TableIds(), c.after);
        // Checks every slot past the survivors, which proves the remaining records were shifted
        // down rather than leaving a hole.
        for (std::size_t i = c.after.size(); i < kGroupTableSlots; ++i) {
            ASSERT_EQ(TheGroupTable()[i], GroupRecord{}) << "slot " << i;
        }
    }
}

TEST_F(GroupTableTest, RemoveAtTakesThatSlotEvenWhenAnEarlierOneHasItsId) {
    Fill({"A", "B", "A", "C"});
    // Marks slot 2's name so the check on slot 0 below can tell which of the two "A" records was
    // removed.
    TheGroupTable()[2].name[0] = 'x';
    RemoveGroupAt(2);
    EXPECT_EQ(TableIds(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(GroupNameText(TheGroupTable()[0]), "name");
    EXPECT_EQ(TheGroupTable()[3], GroupRecord{});
    // Slot 3 is now unused and kGroupTableSlots lies past the end, and the check that follows
    // shows that neither call alters the table.
    RemoveGroupAt(3);
    RemoveGroupAt(kGroupTableSlots);
    EXPECT_EQ(TableIds(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(GroupTableTest, FullTableRefusesTheNextGroupUnchanged) {
    for (int i = 0; i < static_cast<int>(kGroupTableSlots); ++i) {
        ASSERT_EQ(TryAddGroup(MakeRecord(IdFor(i))), kGroupAppended);
    }
    // Snapshot of the full table taken before the refused adds, so that the comparison below
    // covers every byte of every slot.
    const auto before = std::make_unique<GroupTable>(TheGroupTable());
    EXPECT_EQ(TryAddGroup(MakeRecord("extra")), kTableFull);
    // AddGroup refuses a full table with the same code as TryAddGroup.
    EXPECT_EQ(AddGroup(MakeRecord("extra"), 0), kTableFull);
    EXPECT_EQ(TheGroupTable(), *before);
    EXPECT_EQ(CountUsedSlots(), kGroupTableSlots);
}

TEST_F(GroupTableTest, ARecordWithOnlyAnIdLengthCountsAsUsed) {
    GroupRecord member = MakeRecord("M");
    member.authority = kAuthorityMember;
    Fill({"A"});
    ASSERT_EQ(TryAddGroup(member), kGroupAppended);
    // "B" landing after "M" shows that the member record's slot was taken as used, not as free.
    Fill({"B"});
    EXPECT_EQ(TableIds(), (std::vector<std::string>{"A", "M", "B"}));
}

TEST_F(GroupTableTest, SetGroupLabelWritesUsedSlotsOnly) {
    Fill({"A"});
    EXPECT_EQ(SetGroupLabel(0, u"New name", u"A remark"), kLabelWritten);
    EXPECT_EQ(GroupNameText(TheGroupTable()[0]), "New name");
    EXPECT_EQ(GroupRemarkText(TheGroupTable()[0]), "A remark");
    // Slot 1 is unused and kGroupTableSlots is out of range, and in both cases nothing is written.
    EXPECT_EQ(SetGroupLabel(1, u"x", u"y"), kSlotUnused);
    EXPECT_EQ(SetGroupLabel(kGroupTableSlots, u"x", u"y"), kSlotUnused);
    EXPECT_EQ(TheGroupTable()[1], GroupRecord{});
}

TEST_F(GroupTableTest, SetGroupLabelKeepsTheStoredBytesOfATextLeftOut) {
    Fill({"A"});
    // Longer than a label dialog lets one type, ending in a byte that is no whole character.
    const std::string name = std::string(40, 'n') + "\x81";
    std::copy(name.begin(), name.end(), TheGroupTable()[0].name.begin());
    // std::nullopt leaves that field's stored bytes as they are, even an overlong name whose last
    // byte is a partial character.
    ASSERT_EQ(SetGroupLabel(0, std::nullopt, u"remark"), kLabelWritten);
    EXPECT_EQ(GroupNameText(TheGroupTable()[0]), name);
    EXPECT_EQ(GroupRemarkText(TheGroupTable()[0]), "remark");
    ASSERT_EQ(SetGroupLabel(0, u"short", std::nullopt), kLabelWritten);
    EXPECT_EQ(GroupNameText(TheGroupTable()[0]), "short");
    EXPECT_EQ(GroupRemarkText(TheGroupTable()[0]), "remark");
}

TEST_F(GroupTableTest, SetGroupLabelCutsLongTextsAtWholeCharacters) {
    platform::ScopedCodePages pages(932, 932);
    Fill({"A"});
    const std::u16string day(70, u'\u65e5'); // 0x93 0xFA in CP932
    std::string days;
    for (int i = 0; i < 64; ++i) {
        days += "\x93\xfa";
    }
    // The name has 71 characters and the remark 70, and both exceed their fields.
    ASSERT_EQ(SetGroupLabel(0, u"a" + day, day), kLabelWritten);
    // 1 + 23 x 2 = 47 bytes: the 24th character would need byte 48, the terminator's.
    EXPECT_EQ(GroupNameText(TheGroupTable()[0]), "a" + days.substr(0, 46));
    // The remark keeps 64 two-byte characters, 128 bytes, and drops the rest, while the ID field
    // stays untouched.
    EXPECT_EQ(GroupRemarkText(TheGroupTable()[0]), days);
    EXPECT_EQ(GroupIdText(TheGroupTable()[0]), "A");
}

TEST_F(GroupTableTest, ClearZeroesEverySlot) {
    Fill({"A", "B"});
    ClearGroupTable();
    EXPECT_EQ(TheGroupTable(), *std::make_unique<GroupTable>());
}

} // namespace
} // namespace kestrum::core
