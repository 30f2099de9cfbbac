/*
 * Checks the profile layer over the registry: integers are stored as DWORDs under
 * Software\Kestrum\Kestrum plus the section, strings keep an empty value apart from an absent one,
 * binary values round-trip, sections nest with backslashes and match without regard to case, and
 * each writer returns false when the hive cannot be opened. Reads made before the first write get
 * the default.
 */
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/support/fresh_user.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

using ProfileTest = test::FreshUserTest;

TEST_F(ProfileTest, IntegersAreDwordsReadBackAsInt) {
    EXPECT_EQ(GetProfileInt(u"Settings", u"scrMode", 1), 1);
    ASSERT_TRUE(WriteProfileInt(u"Settings", u"scrMode", -1));
    EXPECT_EQ(GetProfileInt(u"Settings", u"scrMode", 1), -1);
    std::uint32_t raw = 0;
    ASSERT_EQ(GetDwordValue(u"Software\\Kestrum\\Kestrum\\Settings", u"scrMode", raw), RegistryResult::kSuccess);
    // -1 is stored as its 32-bit pattern, and GetProfileInt turns that pattern back into a signed
    // -1.
    EXPECT_EQ(raw, 0xFFFFFFFFu);

    // A value of another type is not a number: the default wins.
    ASSERT_TRUE(WriteProfileString(u"Settings", u"lockMode", u"2"));
    EXPECT_EQ(GetProfileInt(u"Settings", u"lockMode", 7), 7);
}

TEST_F(ProfileTest, StringsKeepEmptyApartFromAbsent) {
    EXPECT_EQ(GetProfileString(u"Default", u"left", u"0"), u"0");
    ASSERT_TRUE(WriteProfileString(u"Default", u"left", u""));
    // An empty string is a present value, so it is returned instead of the default "0".
    EXPECT_EQ(GetProfileString(u"Default", u"left", u"0"), u"");
    ASSERT_TRUE(WriteProfileString(u"Target", u"path", u"/home/ユーザー/skin.tgt"));
    EXPECT_EQ(GetProfileString(u"Target", u"path"), u"/home/ユーザー/skin.tgt");
}

TEST_F(ProfileTest, BinaryValuesAndNestedSections) {
    std::vector<std::uint8_t> blob(432, 0);
    blob[0] = 1;
    blob[431] = 0xFF;
    // read starts as {9} so that the failed read below can be seen to leave the buffer as it was.
    std::vector<std::uint8_t> read{9};
    EXPECT_FALSE(GetProfileBinary(u"Login", u"pw", read));
    EXPECT_EQ(read, std::vector<std::uint8_t>{9});
    ASSERT_TRUE(WriteProfileBinary(u"Login", u"pw", blob));
    ASSERT_TRUE(GetProfileBinary(u"Login", u"pw", read));
    EXPECT_EQ(read, blob);

    ASSERT_TRUE(WriteProfileInt(u"Target\\Position", u"x", 120));
    EXPECT_EQ(OpenKey(u"Software\\Kestrum\\Kestrum\\Target\\Position"), RegistryResult::kSuccess);
    // Both the section path and the value name are given in another case and still find the value
    // written as Target\Position and x.
    EXPECT_EQ(GetProfileInt(u"target\\position", u"X", 0), 120);
}

TEST_F(ProfileTest, WritersReportAFailedHive) {
    const auto hive = user.configHome() / "kestrum" / "registry.sqlite3";
    // A folder in the hive's place cannot be opened as one.
    std::filesystem::create_directories(hive);
    EXPECT_FALSE(WriteProfileInt(u"Settings", u"x", 1));
    EXPECT_FALSE(WriteProfileString(u"Settings", u"x", u"1"));
    EXPECT_FALSE(WriteProfileBinary(u"Login", u"pw", std::vector<std::uint8_t>(432)));
    // A read through the same blocked hive falls back to its default.
    EXPECT_EQ(GetProfileInt(u"Settings", u"x", 5), 5);
}

} // namespace
} // namespace kestrum::platform
