/*
 * Tests the data-protection calls: ProtectData seals bytes under a per-user key file that its
 * first call creates, and UnprotectData opens them. SealForUser and OpenForUser take the key and a
 * user ID directly. Each test starts from a fresh user through FreshUserTest, so no key file
 * exists until the first seal.
 */
#include "core/protect/data_protection.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/text.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;

// Gives a fixed pattern where byte i is i*7+1 mod 256, so n=3 gives {1, 8, 15}; each call with the
// same n gives equal bytes for comparison.
std::vector<std::uint8_t> Bytes(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return bytes;
}

class DataProtectionTest : public test::FreshUserTest {
protected:
    fs::path keyPath() const { return platform::ToUtf8(ProtectKeyPath()); }
};

TEST_F(DataProtectionTest, RoundTripsEveryLengthAroundTheBlockSize) {
    // The lengths sit on both sides of a 16-byte boundary, plus zero and a long input.
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 432u}) {
        std::vector<std::uint8_t> sealed;
        ASSERT_EQ(ProtectData(Bytes(n), sealed), kProtectDone) << n;
        std::vector<std::uint8_t> plain;
        ASSERT_EQ(UnprotectData(sealed, plain), kProtectDone) << n;
        EXPECT_EQ(plain, Bytes(n)) << n;
    }
}

TEST_F(DataProtectionTest, KeyFileIsPrivateAndMadeOnce) {
    std::vector<std::uint8_t> first, second;
    ASSERT_EQ(ProtectData(Bytes(5), first), kProtectDone);
    struct stat info {};
    ASSERT_EQ(::stat(keyPath().c_str(), &info), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission and special bits, so
    // only owner read and write may be set.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    EXPECT_EQ(::stat(keyPath().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // A fresh IV each time, one key for both.
    ASSERT_EQ(ProtectData(Bytes(5), second), kProtectDone);
    // Equal inputs must seal differently.
    EXPECT_NE(first, second);
    std::vector<std::uint8_t> plain;
    // The first seal still opens after the second, so the second call reused the key rather than
    // making a new one.
    EXPECT_EQ(UnprotectData(first, plain), kProtectDone);
}

TEST_F(DataProtectionTest, EveryChangedByteIsRefused) {
    std::vector<std::uint8_t> sealed;
    ASSERT_EQ(ProtectData(Bytes(20), sealed), kProtectDone);
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        auto changed = sealed;
        // Flips the low bit at each position in turn; every position must be checked, and a
        // refusal must leave plain empty.
        changed[i] ^= 0x01;
        std::vector<std::uint8_t> plain;
        EXPECT_EQ(UnprotectData(changed, plain), kProtectRefused) << "byte " << i;
        EXPECT_TRUE(plain.empty());
    }
    for (std::size_t cut : {std::size_t{1}, std::size_t{16}, std::size_t{32}, sealed.size()}) {
        // The cut list includes the full size, so the last case passes an empty input.
        std::vector<std::uint8_t> shortened(sealed.begin(), sealed.end() - static_cast<long>(cut)), plain;
        EXPECT_EQ(UnprotectData(shortened, plain), kProtectRefused) << "cut " << cut;
    }
}

TEST_F(DataProtectionTest, AnotherUserOrAnotherKeyOpensNothing) {
    ProtectKey key{};
    key.fill(0x42);
    std::vector<std::uint8_t> sealed, plain;
    // The two user IDs differ only in their last part, which is enough for a refusal.
    ASSERT_EQ(SealForUser(key, u"S-1-5-21-1-2-3-1000", Bytes(40), sealed), kProtectDone);
    EXPECT_EQ(OpenForUser(key, u"S-1-5-21-1-2-3-1001", sealed, plain), kProtectRefused);
    ProtectKey other = key;
    // Flips the top bit of the last key byte.
    other[31] ^= 0x80;
    EXPECT_EQ(OpenForUser(other, u"S-1-5-21-1-2-3-1000", sealed, plain), kProtectRefused);
    EXPECT_EQ(OpenForUser(key, u"S-1-5-21-1-2-3-1000", sealed, plain), kProtectDone);
    EXPECT_EQ(plain, Bytes(40));

    // A lost key file makes a new key, with which the old data no longer opens.
    ASSERT_EQ(ProtectData(Bytes(3), sealed), kProtectDone);
    fs::remove(keyPath());
    EXPECT_EQ(UnprotectData(sealed, plain), kProtectRefused);
}

TEST_F(DataProtectionTest, UnsafeKeyFilesAreRefusedNotReplaced) {
    std::vector<std::uint8_t> sealed;
    ASSERT_EQ(ProtectData(Bytes(3), sealed), kProtectDone);
    const fs::path key = keyPath();
    // Keeps a valid 0600 copy of the key so that each case starts from good key bytes.
    const fs::path elsewhere = user.root() / "planted.key";
    fs::copy_file(key, elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_read | fs::perms::owner_write);

    struct Case {
        const char* name;
        void (*make)(const fs::path& key, const fs::path& elsewhere);
    };
    const Case cases[] = {
        {"readable_by_others",
         [](const fs::path& k, const fs::path&) { fs::permissions(k, fs::perms::group_read, fs::perm_options::add); }},
        {"link",
         [](const fs::path& k, const fs::path& e) {
             // The link points at the good copy, so the link alone is what makes this case
             // different.
             fs::remove(k);
             fs::create_symlink(e, k);
         }},
        {"short", [](const fs::path& k, const fs::path&) { fs::resize_file(k, 31); }},
    };
    for (const auto& c : cases) {
        // Each case rebuilds a valid 0600 key before applying its one defect.
        fs::remove(key);
        fs::copy_file(elsewhere, key);
        fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
        c.make(key, elsewhere);
        std::vector<std::uint8_t> plain, resealed;
        EXPECT_EQ(UnprotectData(sealed, plain), kProtectNoKey) << c.name;
        // Sealing also reports kProtectNoKey rather than making a fresh key over the bad file.
        EXPECT_EQ(ProtectData(Bytes(3), resealed), kProtectNoKey) << c.name;
    }
}

} // namespace
} // namespace kestrum::core
