// The stored form of the group tree as pure functions: exact units, nested trees and the depth rule,
// texts cut anywhere, slot 8 in both forms, and memberships following a removed slot.
#include <gtest/gtest.h>

#include "app/edit_gid/group_tree_info.h"
#include "tests/support/fresh_user.h"

namespace kestrum::test {
namespace {

using app::FormatGroupTree;
using app::GroupTree;
using app::ParseGroupTree;

// A stored record as units.
std::u16string Record(char16_t keyPlusOne, char16_t depthPlusOne, std::u16string members, std::u16string_view name) {
    std::u16string text{keyPlusOne, depthPlusOne};
    text += members;
    text += u'\x09';
    text += static_cast<char16_t>(name.size());
    text += name;
    return text;
}

TEST(GroupTreeInfo, ExactUnitsOfAFolder) {
    EXPECT_EQ(FormatGroupTree({{-1, u"AB", {3, 0}}}), (std::u16string{1, 1, 1, 4, 9, 2, u'A', u'B'}));
    EXPECT_EQ(FormatGroupTree({}), u"");
}

TEST(GroupTreeInfo, NestedTreesRoundTripInPreOrder) {
    const GroupTree tree{
        {-1, u"A", {0}}, {-1, u"B", {}}, {1, u"C", {1, 2}}, {2, u"D", {}}, {1, u"E", {5}}, {-1, u"F", {}},
    };
    const std::u16string text = FormatGroupTree(tree);
    EXPECT_EQ(ParseGroupTree(text), tree);
    // Depths as stored: A 1, B 1, C 2, D 3, E 2, F 1.
    const GroupTree parsed = ParseGroupTree(text);
    std::vector<int> depths;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        depths.push_back(app::FolderDepth(parsed, i));
    }
    EXPECT_EQ(depths, (std::vector<int>{0, 0, 1, 2, 1, 0}));
}

TEST(GroupTreeInfo, DepthsPlaceFoldersAsStoredTextsSayWithKeysIgnored) {
    // Keys out of order; a depth that jumps by two makes a child of the previous folder; a climb back.
    const std::u16string text = Record(7, 1, u"", u"A") + Record(3, 3, u"\x02", u"B") + Record(9, 4, u"", u"C") +
                                Record(1, 2, u"", u"D") + Record(2, 1, u"", u"E");
    EXPECT_EQ(ParseGroupTree(text),
              (GroupTree{{-1, u"A", {}}, {0, u"B", {1}}, {1, u"C", {}}, {0, u"D", {}}, {-1, u"E", {}}}));
}

TEST(GroupTreeInfo, ATextCutAnywhereKeepsTheWholeRecordsBeforeTheCut) {
    const std::u16string first = Record(1, 1, u"\x01\x03", u"first");
    const std::u16string text = first + Record(2, 2, u"\x02", u"second");
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        const GroupTree parsed = ParseGroupTree(std::u16string_view(text).substr(0, cut));
        if (cut < first.size()) {
            EXPECT_TRUE(parsed.empty()) << cut;
        } else {
            ASSERT_EQ(parsed.size(), 1u) << cut;
            EXPECT_EQ(parsed[0], (app::TreeFolder{-1, u"first", {0, 2}}));
        }
    }
    // A unit 0 ends the text as its end would.
    std::u16string zero = text;
    zero[first.size() + 1] = 0;
    EXPECT_EQ(ParseGroupTree(zero).size(), 1u);
    // A name length beyond the text: the record is dropped.
    EXPECT_TRUE(ParseGroupTree(std::u16string{1, 1, 9, 40, u'x'}).empty());
}

TEST(GroupTreeInfo, SlotEightReadsBackAndOlderTextsReadAsBefore) {
    const GroupTree tree{{-1, u"A", {7, 8, 9}}, {-1, u"B", {8}}};
    const std::u16string text = FormatGroupTree(tree);
    EXPECT_EQ(text.find(u'\x09', 2), 5u) << "the member list of A ends after its three members";
    EXPECT_EQ(ParseGroupTree(text), tree);
    // An older text that held slot 8 wrote the unit 9: the reader ends the member list there and takes the
    // real end for the name's length, as it always did, so that record cannot be read.
    EXPECT_TRUE(ParseGroupTree(std::u16string{1, 1, 9, 9, 2, u'o', u'k'}).empty());
    EXPECT_EQ(ParseGroupTree(std::u16string{1, 1, 8, 9, 2, u'o', u'k'}), (GroupTree{{-1, u"ok", {7}}}));
}

TEST(GroupTreeInfo, MembershipsFollowARemovedSlot) {
    GroupTree tree{{-1, u"A", {0, 2, 5}}, {0, u"B", {2}}, {-1, u"C", {1}}};
    app::FollowRemovedSlot(tree, 2);
    EXPECT_EQ(tree, (GroupTree{{-1, u"A", {0, 4}}, {0, u"B", {}}, {-1, u"C", {1}}}));
}

TEST(GroupTreeInfo, TheProfileKeepsEveryUnit) {
    FreshUser user;
    const std::u16string text = FormatGroupTree({{-1, u"x", {8, 999}}});
    ASSERT_TRUE(app::WriteStoredGroupTree(text));
    EXPECT_EQ(app::ReadStoredGroupTree(), text);
    app::ResetStoredGroupTree();
    EXPECT_TRUE(ParseGroupTree(app::ReadStoredGroupTree()).empty());
}

} // namespace
} // namespace kestrum::test
