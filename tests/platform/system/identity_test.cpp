/*
 * Checks the user identity helpers. The SID parts derived from a machine id are fixed numbers:
 * surrounding whitespace is ignored, and one changed digit changes them. The SID text has the
 * S-1-5-21 form, ends with the effective uid and is the same on each call. UserName matches the
 * passwd entry for the effective uid.
 */
#include "platform/text.h"
#include "platform/user_identity.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace kestrum::platform {
namespace {

TEST(UserIdentity, SidPartsFollowTheFixedRule) {
    // Key stores are keyed by the SID text: these numbers must never change for this machine id.
    const MachineSidParts parts = SidPartsForMachineId("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(parts.a, 3965537074u);
    EXPECT_EQ(parts.b, 4289142253u);
    EXPECT_EQ(parts.c, 174513720u);

    // A leading space and a trailing newline are trimmed before the parts are derived.
    const MachineSidParts trimmed = SidPartsForMachineId(" 0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ(trimmed.a, parts.a);
    EXPECT_EQ(trimmed.c, parts.c);
    // The ids differ only in the last hex digit, yet part a changes.
    EXPECT_NE(SidPartsForMachineId("0123456789abcdef0123456789abcdee").a, parts.a);
}

TEST(UserIdentity, SidTextIsWellFormedStableAndEndsWithTheUid) {
    const std::string sid = ToUtf8(UserSidText());
    // The three middle numbers are matched only as digits; the last field must be the effective
    // uid.
    EXPECT_TRUE(std::regex_match(sid, std::regex("S-1-5-21-[0-9]+-[0-9]+-[0-9]+-" + std::to_string(geteuid())))) << sid;
    EXPECT_EQ(UserSidText(), UserSidText());
}

TEST(UserIdentity, UserNameIsTheAccountName) {
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(UserName(), FromUtf8(entry->pw_name));
}

} // namespace
} // namespace kestrum::platform
