// The Settings readers: what each value reads as when absent, stored out of range or stored with
// another type, and the dialog's write of all ten.
#include <gtest/gtest.h>
#include <ostream>

#include "core/settings/settings_values.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core::settings {
namespace {

using test::FreshUserTest;

// Ties a setting's id to the function that reads it, so one table can store a value through the id
// and read it back through the function.
struct Reader {
    SettingId id;
    int (*read)();
};

// A value written raw and the number the reader must turn it into.
struct StoredCase {
    const char* name;
    Reader reader;
    int stored;
    int reads;
};

void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr Reader kLockMode{SettingId::lockMode, LockMode};
constexpr Reader kUnlockMode{SettingId::unlockMode, UnlockMode};
constexpr Reader kDelPlain{SettingId::delPlain, DelPlain};
constexpr Reader kDelLock{SettingId::delLock, DelLock};
constexpr Reader kDblclk{SettingId::dblclk, Dblclk};
constexpr Reader kDnd{SettingId::dnd, Dnd};
constexpr Reader kLoginMode{SettingId::loginMode, LoginMode};
constexpr Reader kScrMode{SettingId::scrMode, ScrMode};
constexpr Reader kGidSortItem{SettingId::gidSortItem, GidSortItem};

// A stored value a reader cannot act on reads as its absent value. lockMode 3, 101 and -1 read 1.
// delPlain and delLock read 2 only when 2 is stored and read 1 otherwise. loginMode reads 2 for
// anything but 1, and every scrMode stored here reads 2.
const StoredCase kStoredCases[] = {
    {"lockMode_0_desktop", kLockMode, 0, 0},
    {"lockMode_2_folder", kLockMode, 2, 2},
    {"lockMode_3_reads_absent", kLockMode, 3, 1},
    {"lockMode_101_reads_absent", kLockMode, 101, 1},
    {"lockMode_minus1_reads_absent", kLockMode, -1, 1},
    {"unlockMode_0", kUnlockMode, 0, 0},
    {"unlockMode_9_reads_absent", kUnlockMode, 9, 1},
    {"delPlain_2_deletes", kDelPlain, 2, 2},
    {"delPlain_1_keeps", kDelPlain, 1, 1},
    {"delPlain_0_keeps", kDelPlain, 0, 1},
    {"delPlain_3_keeps", kDelPlain, 3, 1},
    {"delLock_minus1_keeps", kDelLock, -1, 1},
    {"delLock_2_deletes", kDelLock, 2, 2},
    {"dblclk_2_change_group", kDblclk, 2, 2},
    {"dblclk_3_reads_absent", kDblclk, 3, 0},
    {"dnd_0_temp_view", kDnd, 0, 0},
    {"dnd_7_reads_absent", kDnd, 7, 1},
    {"loginMode_1_every_time", kLoginMode, 1, 1},
    {"loginMode_0_skip", kLoginMode, 0, 2},
    {"loginMode_3_skip", kLoginMode, 3, 2},
    {"scrMode_2_off", kScrMode, 2, 2},
    {"scrMode_0_off", kScrMode, 0, 2},
    {"scrMode_5_off", kScrMode, 5, 2},
    {"gidSortItem_as_stored", kGidSortItem, 2, 2},
};

class StoredValueTest : public FreshUserTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValueTest, ReadsAsProgramsActOnIt) {
    const StoredCase& c = GetParam();
    // The raw value must be stored and read back unchanged; only the reader maps it.
    ASSERT_TRUE(WriteInt(c.reader.id, c.stored));
    EXPECT_EQ(ReadRawInt(c.reader.id), c.stored);
    EXPECT_EQ(c.reader.read(), c.reads);
}

INSTANTIATE_TEST_SUITE_P(Settings, StoredValueTest, ::testing::ValuesIn(kStoredCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing stored, each reader gives its absent value, and the key list's sort item reads -1,
// not 0.
TEST_F(FreshUserTest, NothingStoredReadsTheAbsentValues) {
    const SettingsValues values = ReadSettingsValues();
    EXPECT_EQ(values.lockMode, kPlaceBeside);
    EXPECT_EQ(values.unlockMode, kPlaceBeside);
    EXPECT_EQ(values.lockPath, u"");
    EXPECT_EQ(values.unlockPath, u"");
    EXPECT_EQ(values.delPlain, kDeleteItem);
    EXPECT_EQ(values.delLock, kDeleteItem);
    EXPECT_EQ(values.dblclk, kActionTempView);
    EXPECT_EQ(values.dnd, kActionUnlock);
    EXPECT_EQ(values.loginMode, kLoginSkip);
    EXPECT_EQ(values.scrMode, kScreenSaverOn);
    EXPECT_EQ(GidSortMode(), 0);
    EXPECT_EQ(GidSortItem(), -1);
    EXPECT_EQ(GidIndexes(), u"");
}

TEST_F(FreshUserTest, AValueOfTheWrongTypeReadsAsAbsent) {
    // loginMode stored as a string and lockPath stored as a number both read as if absent; neither
    // is converted.
    ASSERT_TRUE(platform::WriteProfileString(kSection, u"loginMode", u"1"));
    ASSERT_TRUE(platform::WriteProfileInt(kSection, u"lockPath", 5));
    EXPECT_EQ(LoginMode(), kLoginSkip);
    EXPECT_EQ(LockPath(), u"");
}

TEST_F(FreshUserTest, EveryIdHasItsOwnRow) {
    // Walks every id up to gidIndexes and checks that SpecOf gives back a row carrying that same
    // id.
    for (int i = 0; i <= static_cast<int>(SettingId::gidIndexes); ++i) {
        const auto id = static_cast<SettingId>(i);
        EXPECT_EQ(SpecOf(id).id, id) << i;
    }
}

TEST_F(FreshUserTest, TheDialogsWriteStoresAllTenValues) {
    // Every field differs from its absent value, so a field the write leaves out cannot pass by
    // matching the default.
    SettingsValues values;
    values.lockMode = kPlaceFolder;
    values.lockPath = u"/home/user/ロック";
    values.unlockMode = kPlaceDesktop;
    values.unlockPath = u"/srv/plain";
    values.delPlain = kKeepItem;
    values.delLock = kKeepItem;
    values.dblclk = kActionChangeGroup;
    values.dnd = kActionTempView;
    values.loginMode = kLoginEveryTime;
    values.scrMode = kScreenSaverOff;
    ASSERT_TRUE(WriteSettingsValues(values));

    // The default -7 is not a value the dialog stores, so a missing key shows as -7 instead of
    // passing as a stored 0.
    EXPECT_EQ(platform::GetProfileInt(kSection, u"lockMode", -7), 2);
    EXPECT_EQ(platform::GetProfileString(kSection, u"lockPath"), u"/home/user/ロック");
    EXPECT_EQ(platform::GetProfileInt(kSection, u"unlockMode", -7), 0);
    EXPECT_EQ(platform::GetProfileString(kSection, u"unlockPath"), u"/srv/plain");
    EXPECT_EQ(platform::GetProfileInt(kSection, u"delPlain", -7), 1);
    EXPECT_EQ(platform::GetProfileInt(kSection, u"delLock", -7), 1);
    EXPECT_EQ(platform::GetProfileInt(kSection, u"dblclk", -7), 2);
    EXPECT_EQ(platform::GetProfileInt(kSection, u"dnd", -7), 0);
    EXPECT_EQ(platform::GetProfileInt(kSection, u"loginMode", -7), 1);
    EXPECT_EQ(platform::GetProfileInt(kSection, u"scrMode", -7), 2);
    // The key list's values are not the dialog's to write.
    EXPECT_EQ(platform::GetProfileInt(kSection, u"gidSortItem", -7), -7);
}

} // namespace
} // namespace kestrum::core::settings
