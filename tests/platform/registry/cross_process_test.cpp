/*
 * Checks that a registry value written by one process is visible to the other straight away, in
 * both directions. Also checks that two processes adding values to a new key at the same time lose
 * none of them.
 */
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/platform/helper/helper_process.h"
#include "tests/support/fresh_user.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

using RegistryProcessTest = test::FreshUserTest;

TEST_F(RegistryProcessTest, EachProcessSeesTheOthersWriteAtOnce) {
    test::HelperProcess other({"serve"});
    ASSERT_TRUE(other.started());

    // The helper replies with the result code as an integer; for get-string the code is followed
    // by a tab and the value.
    EXPECT_EQ(other.Ask("set-string\tSoftware\\Kestrum\\Kestrum\\Login\tUpdPw\tfrom the other side"), "0");
    std::u16string text;
    EXPECT_EQ(GetStringValue(u"Software\\Kestrum\\Kestrum\\Login", u"UpdPw", text), RegistryResult::kSuccess);
    EXPECT_EQ(text, u"from the other side");

    ASSERT_EQ(SetStringValue(u"Software\\Kestrum\\Kestrum\\Login", u"NewPw", u"新しい"), RegistryResult::kSuccess);
    EXPECT_EQ(other.Ask("get-string\tSoftware\\Kestrum\\Kestrum\\Login\tNewPw"), "0\t新しい");
    // An absent value answers code 2 with an empty value after the tab.
    EXPECT_EQ(other.Ask("get-string\tSoftware\\Kestrum\\Kestrum\\Login\tabsent"), "2\t");
}

TEST_F(RegistryProcessTest, TwoProcessesWriteANewHiveAtTheSameTime) {
    constexpr int kWrites = 150;
    // The helper starts writing as soon as it is spawned, so its 150 writes race with the loop
    // below on the same new key.
    test::HelperProcess other({"write-many", "Software\\Kestrum\\Kestrum\\Settings", "other", std::to_string(kWrites)});
    ASSERT_TRUE(other.started());
    int failures = 0;
    for (int i = 0; i < kWrites; ++i) {
        failures += SetDwordValue(u"Software\\Kestrum\\Kestrum\\Settings", FromUtf8("mine" + std::to_string(i)),
                                  static_cast<std::uint32_t>(i), MissingKey::kCreate) != RegistryResult::kSuccess;
    }
    EXPECT_EQ(failures, 0);
    // The helper's exit status is its count of failed writes, capped at 100, so 0 means all 150 of
    // its writes succeeded.
    EXPECT_EQ(other.Wait(), 0); // its count of failed writes

    std::vector<std::u16string> names;
    ASSERT_EQ(ListValues(u"Software\\Kestrum\\Kestrum\\Settings", names), RegistryResult::kSuccess);
    // That is 150 "mine" names plus 150 "other" names; a write lost in the race would show as
    // fewer than 300.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(2 * kWrites));
    std::uint32_t value = 0;
    // other149 is the helper's last write, so its value must be 149.
    EXPECT_EQ(GetDwordValue(u"Software\\Kestrum\\Kestrum\\Settings", u"other149", value), RegistryResult::kSuccess);
    EXPECT_EQ(value, 149u);
}

} // namespace
} // namespace kestrum::platform
