/*
 * Tests how the store key is derived from a SID text, a password and a 16-bit constant. It checks
 * fixed known answers and the empty-input refusals, and then checks that the per-user
 * DeriveStoreKey equals DeriveStoreKeyFrom fed with the user's own SID, the stored login password
 * and StoreKeyConstant().
 */
#include "core/groups/store_key.h"

#include <array>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/login/login_password.h"
#include "platform/code_page.h"
#include "platform/user_identity.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core {
namespace {

// Renders bytes as lowercase two-digit hex, so {0x09, 0xab} becomes "09ab". buf holds the two
// digits plus snprintf's terminator.
std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    char buf[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof(buf), "%02x", b);
        out += buf;
    }
    return out;
}

TEST(StoreKey, KnownAnswers) {
    struct Case {
        std::u16string sid, password;
        std::uint16_t constant;
        const char* key;
    };
    // Reference values from an independent SHA-256 over the chained little-endian units.
    const Case cases[] = {
        {u"S-1-5-21-1-2-3-1000", u"pass", 0x4B37, "9909068e135550a24a88f36a65082153b7f8795850321f5d35a37daf84e45de3"},
        {u"S-1-5-21-1-2-3-1000", u"\u65e5\u672ca", 0x1234,
         "48528df35ed3665a4e9ccb64f1c790859e68b01507bbf7c126fb86941afbc05d"},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, kStoreKeyBytes> key{};
        ASSERT_EQ(DeriveStoreKeyFrom(c.sid, c.password, c.constant, key), kStoreKeyMade);
        EXPECT_EQ(Hex(key), c.key);
    }
    std::array<std::uint8_t, kStoreKeyBytes> key{};
    // An empty password, or an empty SID in the next call, yields kNoStoreKey instead of a key.
    EXPECT_EQ(DeriveStoreKeyFrom(u"S-1-5-21-1-2-3-1000", u"", 0x4B37, key), kNoStoreKey);
    EXPECT_EQ(DeriveStoreKeyFrom(u"", u"pass", 0x4B37, key), kNoStoreKey);
}

class StoreKeyUserTest : public kestrum::test::FreshUserTest {
protected:
    // Keeps these code pages in force for the whole lifetime of each test.
    platform::ScopedCodePages codePages{1252, 850};
};

TEST_F(StoreKeyUserTest, FormsTheKeyFromTheUsersSidAndStoredPassword) {
    std::array<std::uint8_t, kStoreKeyBytes> key{};
    // A fresh user has no stored login password yet, so no key can be formed.
    EXPECT_EQ(DeriveStoreKey(key), kNoStoreKey);
    ASSERT_EQ(WriteLoginPassword(u"Secret1"), kPasswordWritten);
    ASSERT_EQ(DeriveStoreKey(key), kStoreKeyMade);
    std::array<std::uint8_t, kStoreKeyBytes> expected{};
    ASSERT_EQ(DeriveStoreKeyFrom(platform::UserSidText(), u"Secret1", StoreKeyConstant(), expected), kStoreKeyMade);
    EXPECT_EQ(key, expected);
    std::u16string sid;
    // ReadUserSidText reports the same SID that the expected key was derived from.
    EXPECT_EQ(ReadUserSidText(sid), kSidTextRead);
    EXPECT_EQ(sid, platform::UserSidText());
}

} // namespace
} // namespace kestrum::core
