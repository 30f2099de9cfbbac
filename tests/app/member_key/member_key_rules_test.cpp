// The rules behind the member-key dialogs: the dates a member key gets from the date dialog's choices
// (against a fixed today), the safe file name made from a group name, and the shared output choice.
#include <gtest/gtest.h>

#include "app/member_key/make_safe_file_name.h"
#include "app/member_key/member_key_output.h"
#include "app/member_key/send_limit_rule.h"
#include "core/groups/group_table.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/app/member_key/key_dialog_fixture.h"
#include "tests/core/groups/test_records.h"

namespace kestrum::test {
namespace {

using app::DecideSendLimits;
using app::SendLimitChoices;
using core::GroupDate;

// 2030-06-15 12:00 UTC: today for every case.
constexpr std::time_t kToday = 1907755200;
constexpr GroupDate kNone{};
constexpr GroupDate kYesterday{2030, 6, 14};
constexpr GroupDate kTodayDate{2030, 6, 15};
constexpr GroupDate kSep30{2030, 9, 30};
constexpr GroupDate kOct15{2030, 10, 15};
constexpr GroupDate kDec31{2030, 12, 31};
constexpr GroupDate kJan01Next{2031, 1, 1};
constexpr GroupDate kPassedA{2030, 1, 1};

struct LimitCase {
    const char* name;
    GroupDate groupA;
    GroupDate groupB;
    SendLimitChoices choices;
    int refusal;
    GroupDate dateA;
    GroupDate dateB;
};

// The choices are the dialog's as it opens (a set limit of the group is chosen, at its date) with the
// user's change of the unlock limit.
const LimitCase kLimits[] = {
    {"NoLimitsUnchanged", kNone, kNone, {0, kTodayDate, 0, kTodayDate}, 0, kNone, kNone},
    {"NoLimitsPickedAhead", kNone, kNone, {0, kTodayDate, 1, kOct15}, 0, kOct15, kOct15},
    {"NoLimitsPickedToday", kNone, kNone, {0, kTodayDate, 1, kTodayDate}, 0, kTodayDate, kTodayDate},
    {"NoLimitsPickedPast", kNone, kNone, {0, kTodayDate, 1, kYesterday}, 184, kYesterday, kYesterday},
    {"NoLimitsUnlockSetWithoutPick", kNone, kNone, {0, std::nullopt, 1, std::nullopt}, 0, kNone, kNone},
    {"UnlockLimitPickedWithin", kNone, kDec31, {0, kTodayDate, 1, kOct15}, 0, kOct15, kOct15},
    {"UnlockLimitKept", kNone, kDec31, {0, kTodayDate, 1, kDec31}, 0, kDec31, kDec31},
    {"UnlockLimitExtended", kNone, kDec31, {0, kTodayDate, 1, kJan01Next}, 187, kJan01Next, kJan01Next},
    {"UnlockLimitDropped", kNone, kDec31, {0, kTodayDate, 0, kTodayDate}, 187, kNone, kNone},
    {"BothLimitsPickedWithin", kSep30, kDec31, {1, kSep30, 1, kSep30}, 0, kSep30, kSep30},
    {"LockLimitTestedFirst", kSep30, kDec31, {1, kSep30, 1, kOct15}, 186, kOct15, kOct15},
    {"LockLimitOnlyUnchanged", kSep30, kNone, {1, kSep30, 0, kTodayDate}, 0, kSep30, kNone},
    {"LockLimitOnlyUnlockPickedWithin", kSep30, kNone, {1, kSep30, 1, kSep30}, 0, kSep30, kSep30},
    {"LockLimitNotPassedOn", kSep30, kNone, {0, kTodayDate, 0, kTodayDate}, 186, kNone, kNone},
    // A passed lock limit stays the member key's: it must not lock again with a later date.
    {"PassedLockLimitKeptWithUnlockPick", kPassedA, kDec31, {1, kPassedA, 1, kOct15}, 0, kPassedA, kOct15},
    {"PassedLockLimitKeptWithoutUnlock", kPassedA, kNone, {1, kPassedA, 0, kTodayDate}, 0, kPassedA, kNone},
    {"PassedLockLimitUnlockExtended", kPassedA, kDec31, {1, kPassedA, 1, kJan01Next}, 187, kPassedA, kJan01Next},
};

TEST(SendLimitRuleTest, DatesFollowTheChoicesWithinTheGroupsOwn) {
    FreshUser user;
    platform::ScopedTimeZone utc("UTC");
    platform::ScopedFakeClock clock(kToday);
    for (const LimitCase& c : kLimits) {
        SCOPED_TRACE(c.name);
        core::ClearGroupTable();
        core::GroupRecord group = core::test::MakeRecord(core::test::IdFor(1), "g");
        group.dateA = c.groupA;
        group.dateB = c.groupB;
        core::TheGroupTable()[0] = group;
        const app::SendLimits limits = DecideSendLimits(group, c.choices);
        EXPECT_EQ(limits.refusal, c.refusal);
        if (c.refusal == 0) {
            EXPECT_EQ(limits.dateA, c.dateA);
            EXPECT_EQ(limits.dateB, c.dateB);
        }
    }
    core::ClearGroupTable();
}

struct NameCase {
    std::u16string name;
    std::u16string safe;
};

TEST(MakeSafeFileNameTest, CharactersThatCannotNameAFileBecomeHyphens) {
    const NameCase cases[] = {
        {u"plain name.v2", u"plain name.v2"},
        {u"a\\b/c:d*e?f\"g<h>i|j", u"a-b-c-d-e-f-g-h-i-j"},
        {u"tab\there\x01\x1f", u"tab-here--"},
        {u"..", u".."},
        {u"\u30b0\u30eb\u30fc\u30d7 \U0001F511", u"\u30b0\u30eb\u30fc\u30d7 \U0001F511"},
        {std::u16string(300, u'x'), std::u16string(259, u'x')},
        // A cut in the middle of a pair keeps the name whole characters only.
        {std::u16string(258, u'x') + u"\U0001F511", std::u16string(258, u'x')},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(app::MakeSafeFileName(c.name), c.safe);
    }
    EXPECT_EQ(app::MemberKeyFileName(u"a/b"), u"a-b_group.tam");
}

TEST(MemberKeyOutputTest, AnyStoredValueButZeroMeansMail) {
    FreshUser user;
    EXPECT_EQ(app::ReadMemberKeyOutput(), app::kOutputDesktop);
    for (const auto& [stored, read] : {std::pair{0, 0}, {1, 1}, {7, 1}, {-1, 1}}) {
        EXPECT_TRUE(platform::WriteProfileInt(u"Default", u"grpPos", stored));
        EXPECT_EQ(app::ReadMemberKeyOutput(), read) << stored;
    }
    app::WriteMemberKeyOutput(5);
    EXPECT_EQ(platform::GetProfileInt(u"Default", u"grpPos", -9), 1);
    app::WriteMemberKeyOutput(app::kOutputDesktop);
    EXPECT_EQ(platform::GetProfileInt(u"Default", u"grpPos", -9), 0);
}

} // namespace
} // namespace kestrum::test
