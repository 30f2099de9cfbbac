/*
 * Exercises the registry API against a user's file hive. Each value type round-trips with its byte
 * size, and absent values and keys stay apart from empty ones. Typed reads refuse other types, and
 * names match without regard to case while keeping their first spelling. Path syntax and segment
 * length are checked, and keys are deleted singly or as trees. The hive and its folder get
 * owner-only modes, an InMemoryHive replaces the file only on the thread that made it, and
 * concurrent writers all succeed.
 */
#include "platform/in_memory_hive.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/fresh_user.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kestrum::platform {
namespace {

namespace fs = std::filesystem;
using RegistryTest = test::FreshUserTest;

constexpr std::u16string_view kLogin = u"Software\\Kestrum\\Kestrum\\Login";

// The bytes follow i * 7 truncated to 8 bits, so zeros occur inside: i = 256 gives 1792, which
// wraps to 0.
std::vector<std::uint8_t> Blob(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7); // zero bytes inside, too
    }
    return bytes;
}

TEST_F(RegistryTest, EachTypeComesBackAsWritten) {
    struct Case {
        const char16_t* name;
        RegistryValue value;
        // The size QueryValueInfo must report: strings count two bytes per UTF-16 unit with no
        // terminator. For example, "default value" has 13 units (26 bytes), and the text case has
        // 2 + 1 + 4 + 2 surrogate units (18 bytes).
        std::uint32_t size;
    } cases[] = {
        {u"dword", RegistryValue::Dword(0xFFFFFFFFu), 4},
        {u"zero", RegistryValue::Dword(0), 4},
        {u"text", RegistryValue::String(u"日本 text\U0001F600"), 18},
        {u"nul", RegistryValue::String(std::u16string(u"a\0b", 3)), 6},
        {u"empty text", RegistryValue::String(u""), 0},
        {u"pw", RegistryValue::Binary(Blob(432)), 432},
        {u"empty binary", RegistryValue::Binary({}), 0},
        {u"", RegistryValue::String(u"default value"), 26},
    };
    // The key is made first, because SetValue without MissingKey::kCreate fails on a missing key.
    ASSERT_EQ(CreateKey(kLogin), RegistryResult::kSuccess);
    for (const auto& c : cases) {
        ASSERT_EQ(SetValue(kLogin, c.name, c.value), RegistryResult::kSuccess) << ToUtf8(c.name);
    }
    for (const auto& c : cases) {
        RegistryValue read;
        ASSERT_EQ(GetValue(kLogin, c.name, read), RegistryResult::kSuccess) << ToUtf8(c.name);
        EXPECT_EQ(read.type, c.value.type);
        // The raw bytes must match exactly, including the embedded NUL of the "nul" case.
        EXPECT_EQ(read.data, c.value.data);
        RegistryValueInfo info;
        ASSERT_EQ(QueryValueInfo(kLogin, c.name, info), RegistryResult::kSuccess);
        EXPECT_EQ(info.type, c.value.type);
        EXPECT_EQ(info.size, c.size) << ToUtf8(c.name);
    }
    // The typed getters decode the same rows: the DWORD comes back from its four bytes, and the
    // string keeps its surrogate pair.
    std::uint32_t dword = 0;
    EXPECT_EQ(GetDwordValue(kLogin, u"dword", dword), RegistryResult::kSuccess);
    EXPECT_EQ(dword, 0xFFFFFFFFu);
    std::u16string text;
    EXPECT_EQ(GetStringValue(kLogin, u"text", text), RegistryResult::kSuccess);
    EXPECT_EQ(text, u"日本 text\U0001F600");
}

TEST_F(RegistryTest, AbsentIsNotEmpty) {
    ASSERT_EQ(SetStringValue(kLogin, u"empty", u"", MissingKey::kCreate), RegistryResult::kSuccess);
    // The output starts non-empty so the test shows that a present empty value overwrites it.
    std::u16string text = u"untouched";
    EXPECT_EQ(GetStringValue(kLogin, u"empty", text), RegistryResult::kSuccess);
    EXPECT_EQ(text, u"");

    text = u"untouched";
    EXPECT_EQ(GetStringValue(kLogin, u"absent", text), RegistryResult::kNotFound);
    // A missing key also reports kNotFound, and neither miss touches the output string.
    EXPECT_EQ(GetStringValue(u"Software\\Nobody", u"empty", text), RegistryResult::kNotFound);
    EXPECT_EQ(text, u"untouched");
    RegistryValueInfo info;
    EXPECT_EQ(QueryValueInfo(kLogin, u"absent", info), RegistryResult::kNotFound);

    EXPECT_EQ(DeleteValue(kLogin, u"empty"), RegistryResult::kSuccess);
    EXPECT_EQ(GetStringValue(kLogin, u"empty", text), RegistryResult::kNotFound);
    // A second delete of the same name reports kNotFound rather than success.
    EXPECT_EQ(DeleteValue(kLogin, u"empty"), RegistryResult::kNotFound);
}

TEST_F(RegistryTest, TypedReadsRefuseOtherTypes) {
    ASSERT_EQ(CreateKey(kLogin), RegistryResult::kSuccess);
    ASSERT_EQ(SetStringValue(kLogin, u"text", u"1"), RegistryResult::kSuccess);
    ASSERT_EQ(SetDwordValue(kLogin, u"dword", 1), RegistryResult::kSuccess);
    ASSERT_EQ(SetBinaryValue(kLogin, u"four bytes", Blob(4)), RegistryResult::kSuccess);
    // dword starts at 7 so the test can see that kWrongType leaves it unchanged.
    std::uint32_t dword = 7;
    std::u16string text;
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(GetDwordValue(kLogin, u"text", dword), RegistryResult::kWrongType);
    // Four bytes of binary are not taken as a DWORD even though the size fits: the stored type
    // decides.
    EXPECT_EQ(GetDwordValue(kLogin, u"four bytes", dword), RegistryResult::kWrongType);
    EXPECT_EQ(dword, 7u);
    EXPECT_EQ(GetStringValue(kLogin, u"four bytes", text), RegistryResult::kWrongType);
    EXPECT_EQ(GetBinaryValue(kLogin, u"dword", bytes), RegistryResult::kWrongType);

    // Data that does not fit its type is refused: three bytes is not four for a DWORD, nor a whole
    // number of two-byte units for a string.
    EXPECT_EQ(SetValue(kLogin, u"bad", {RegistryType::kDword, {1, 2, 3}}), RegistryResult::kInvalidParameter);
    EXPECT_EQ(SetValue(kLogin, u"bad", {RegistryType::kSz, {1, 2, 3}}), RegistryResult::kInvalidParameter);
    RegistryValueInfo info;
    // A refused SetValue stores nothing under the name.
    EXPECT_EQ(QueryValueInfo(kLogin, u"bad", info), RegistryResult::kNotFound);
}

TEST_F(RegistryTest, NamesMatchWithoutRegardToCaseAndKeepTheirFirstSpelling) {
    bool created = false;
    ASSERT_EQ(CreateKey(u"Software\\Kestrum\\Ärger", &created), RegistryResult::kSuccess);
    EXPECT_TRUE(created);
    // The same path in another case, including the non-ASCII Ä and ä, finds the existing key, so
    // created comes back false.
    ASSERT_EQ(CreateKey(u"SOFTWARE\\kestrum\\äRGER", &created), RegistryResult::kSuccess);
    EXPECT_FALSE(created);
    EXPECT_EQ(OpenKey(u"software\\KESTRUM"), RegistryResult::kSuccess);

    ASSERT_EQ(SetDwordValue(u"Software\\Kestrum", u"NewPw", 1), RegistryResult::kSuccess);
    // Another spelling of the name replaces the value, and the stored name keeps the first
    // spelling, as ListValues shows below.
    ASSERT_EQ(SetDwordValue(u"software\\kestrum", u"NEWPW", 2), RegistryResult::kSuccess);
    std::uint32_t value = 0;
    EXPECT_EQ(GetDwordValue(u"Software\\Kestrum", u"newpw", value), RegistryResult::kSuccess);
    EXPECT_EQ(value, 2u);

    std::vector<std::u16string> names;
    ASSERT_EQ(ListValues(u"Software\\Kestrum", names), RegistryResult::kSuccess);
    EXPECT_EQ(names, std::vector<std::u16string>{u"NewPw"});
    ASSERT_EQ(ListSubkeys(u"Software\\Kestrum", names), RegistryResult::kSuccess);
    EXPECT_EQ(names, std::vector<std::u16string>{u"Ärger"});
    // Matching folds case but not accents, so Arger is not Ärger.
    EXPECT_NE(OpenKey(u"Software\\Kestrum\\Arger"), RegistryResult::kSuccess);
}

TEST_F(RegistryTest, WritesToAMissingKeyFailUnlessAskedToCreateIt) {
    EXPECT_EQ(SetDwordValue(kLogin, u"x", 1), RegistryResult::kNotFound);
    // The failed write leaves no trace: not even the top key was made.
    EXPECT_EQ(OpenKey(u"Software"), RegistryResult::kNotFound);
    EXPECT_EQ(SetDwordValue(kLogin, u"x", 1, MissingKey::kCreate), RegistryResult::kSuccess);
    EXPECT_EQ(OpenKey(u"Software\\Kestrum\\Kestrum"), RegistryResult::kSuccess);
    std::vector<std::u16string> names;
    ASSERT_EQ(ListSubkeys(u"Software\\Kestrum\\Kestrum", names), RegistryResult::kSuccess);
    // kCreate makes every missing parent, and only Login is created under the product key.
    EXPECT_EQ(names, std::vector<std::u16string>{u"Login"});
}

TEST_F(RegistryTest, MalformedPathsAreRefused) {
    // A segment of 256 characters is refused, while one of 255 is accepted below.
    const std::u16string tooLong = u"Software\\" + std::u16string(256, u'k');
    for (std::u16string_view path : {std::u16string_view(u"\\Software"), std::u16string_view(u"Software\\"),
                                     std::u16string_view(u"Software\\\\Kestrum"), std::u16string_view(tooLong)}) {
        // Leading, trailing and doubled separators are each refused by creating, opening and
        // writing alike, even with kCreate.
        EXPECT_EQ(CreateKey(path), RegistryResult::kInvalidParameter) << ToUtf8(path);
        EXPECT_EQ(OpenKey(path), RegistryResult::kInvalidParameter);
        EXPECT_EQ(SetDwordValue(path, u"x", 1, MissingKey::kCreate), RegistryResult::kInvalidParameter);
    }
    EXPECT_EQ(CreateKey(u"Software\\" + std::u16string(255, u'k')), RegistryResult::kSuccess);
    // The empty path names the hive root: it can be opened, but neither delete call may remove it.
    EXPECT_EQ(OpenKey(u""), RegistryResult::kSuccess); // the hive root
    EXPECT_EQ(DeleteKeyTree(u""), RegistryResult::kAccessDenied);
    EXPECT_EQ(DeleteKey(u""), RegistryResult::kAccessDenied);
}

TEST_F(RegistryTest, DeletesOneKeyOrAWholeTree) {
    ASSERT_EQ(SetDwordValue(u"Software\\Kestrum\\Kestrum\\Settings", u"loginMode", 1, MissingKey::kCreate),
              RegistryResult::kSuccess);
    ASSERT_EQ(SetDwordValue(u"Software\\Kestrum\\Kestrum\\Target\\Position", u"x", 5, MissingKey::kCreate),
              RegistryResult::kSuccess);
    ASSERT_EQ(SetStringValue(u"Software\\Kestrum", u"top", u"v", MissingKey::kCreate), RegistryResult::kSuccess);
    ASSERT_EQ(SetStringValue(u"Software\\Other", u"keep", u"v", MissingKey::kCreate), RegistryResult::kSuccess);

    // DeleteKey refuses a key that still has subkeys and leaves the subtree in place.
    EXPECT_EQ(DeleteKey(u"Software\\Kestrum\\Kestrum\\Target"), RegistryResult::kAccessDenied);
    EXPECT_EQ(OpenKey(u"Software\\Kestrum\\Kestrum\\Target\\Position"), RegistryResult::kSuccess);
    EXPECT_EQ(DeleteKey(u"Software\\Kestrum\\Kestrum\\Target\\Position"), RegistryResult::kSuccess);
    EXPECT_EQ(DeleteKey(u"Software\\Kestrum\\Kestrum\\Target"), RegistryResult::kSuccess);

    // DeleteKeyTree matches the path without regard to case and removes the key, its values and
    // every subkey, leaving the sibling Software\Other alone.
    EXPECT_EQ(DeleteKeyTree(u"software\\kestrum"), RegistryResult::kSuccess);
    EXPECT_EQ(OpenKey(u"Software\\Kestrum"), RegistryResult::kNotFound);
    // Deleting a tree that is already gone reports kNotFound.
    EXPECT_EQ(DeleteKeyTree(u"Software\\Kestrum"), RegistryResult::kNotFound);
    std::u16string text;
    EXPECT_EQ(GetStringValue(u"Software\\Other", u"keep", text), RegistryResult::kSuccess);

    // Made again, the keys start empty: nothing of the deleted tree comes back.
    ASSERT_EQ(CreateKey(u"Software\\Kestrum\\Kestrum\\Settings"), RegistryResult::kSuccess);
    // names starts non-empty so the test shows that ListValues replaces the list rather than
    // appending to it.
    std::vector<std::u16string> names{u"stale"};
    ASSERT_EQ(ListValues(u"Software\\Kestrum\\Kestrum\\Settings", names), RegistryResult::kSuccess);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(GetStringValue(u"Software\\Kestrum", u"top", text), RegistryResult::kNotFound);
}

TEST_F(RegistryTest, TheHiveIsPrivateToTheUser) {
    ASSERT_EQ(SetDwordValue(kLogin, u"x", 1, MissingKey::kCreate), RegistryResult::kSuccess);
    // The hive is kestrum/registry.sqlite3 under the config home, and RegistryHivePath reports the
    // same path in UTF-16.
    const fs::path hive = user.configHome() / "kestrum" / "registry.sqlite3";
    EXPECT_EQ(RegistryHivePath(), FromUtf8(hive.string()));
    struct stat info {};
    ASSERT_EQ(stat(hive.c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, so the check is exactly owner read and write on
    // the file and owner rwx on the folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(hive.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(RegistryTest, AnInMemoryHiveStandsInForTheFileOnItsThreadOnly) {
    ASSERT_EQ(SetDwordValue(kLogin, u"file", 1, MissingKey::kCreate), RegistryResult::kSuccess);
    {
        // While this object lives, this thread sees an empty hive and its writes go to memory
        // instead of the file.
        const InMemoryHive hive;
        ASSERT_TRUE(hive.opened());
        std::uint32_t number = 0;
        EXPECT_EQ(GetDwordValue(kLogin, u"file", number), RegistryResult::kNotFound);
        ASSERT_EQ(SetDwordValue(kLogin, u"memory", 2, MissingKey::kCreate), RegistryResult::kSuccess);
        ASSERT_EQ(GetDwordValue(kLogin, u"memory", number), RegistryResult::kSuccess);
        EXPECT_EQ(number, 2u);
        // Another thread still reads and writes the file hive during that time.
        std::thread([] {
            std::uint32_t seen = 0;
            EXPECT_EQ(GetDwordValue(kLogin, u"file", seen), RegistryResult::kSuccess);
            EXPECT_EQ(SetDwordValue(kLogin, u"other thread", 3), RegistryResult::kSuccess);
        }).join();
    }
    std::vector<std::u16string> names;
    ASSERT_EQ(ListValues(kLogin, names), RegistryResult::kSuccess);
    // "memory" is absent: the in-memory write never reached the file, and it is gone once the
    // object is.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"file", u"other thread"}));
}

TEST_F(RegistryTest, ThreadsWriteAtTheSameTime) {
    constexpr int kThreads = 4, kWrites = 40;
    std::vector<std::thread> threads;
    // One counter per thread, each written only by its own thread, so no lock is needed.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kWrites; ++i) {
                const std::u16string name = FromUtf8("t" + std::to_string(t) + "-" + std::to_string(i));
                // The bool comparison adds 1 to the counter for each write that did not succeed.
                failures[t] += SetDwordValue(kLogin, name, static_cast<std::uint32_t>(i), MissingKey::kCreate) !=
                               RegistryResult::kSuccess;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    std::vector<std::u16string> names;
    ASSERT_EQ(ListValues(kLogin, names), RegistryResult::kSuccess);
    // Every name is distinct, so 4 × 40 = 160 values must be listed if no write was lost.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kThreads * kWrites));
}

} // namespace
} // namespace kestrum::platform
