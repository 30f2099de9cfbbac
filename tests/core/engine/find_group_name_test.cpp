// FindGroupNameForFile names the first group in table order that opens a locked file, with the
// same answer as testing each key on the file, and "unknown" when there is none.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/cipher/cipher_context.h"
#include "core/engine/find_group_name.h"
#include "core/format/locked_file.h"
#include "core/groups/group_table.h"
#include "platform/text.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core::test {
namespace {

namespace fs = std::filesystem;

// The fallback passed to every FindGroupNameForFile call; it comes back unchanged whenever no
// group opens the file, so the tests compare against this same value.
constexpr std::u16string_view kUnknown = u"unknown";

// The group table is emptied before and after each test, so groups added by one test never decide
// another test's answer.
class FindGroupNameTest : public kestrum::test::FreshUserTest {
protected:
    void SetUp() override { ClearGroupTable(); }
    void TearDown() override { ClearGroupTable(); }

    // A locked file of `size` bytes of content, locked with this key text.
    std::u16string Locked(const std::string& name, std::size_t size, const std::string& keyText) {
        // Writes `size` bytes of 'k' to name.txt and locks it into name.kvt; with a size of 0 the
        // locked file holds empty content.
        const fs::path plain = user.home() / (name + ".txt");
        std::ofstream(plain, std::ios::binary) << std::string(size, 'k');
        const fs::path locked = user.home() / (name + ".kvt");
        CipherContext context;
        // EXPECT rather than ASSERT: a failed lock is reported, but the path is still returned and
        // the caller's checks go on against it.
        EXPECT_EQ(EncryptFile(context, U(plain), U(plain), U(locked), keyText.c_str()), kEncryptFileDone);
        return U(locked);
    }

    // The path goes through its UTF-8 string on the way to UTF-16.
    static std::u16string U(const fs::path& path) { return platform::FromUtf8(path.string()); }

    // Records are appended in the order given, so that order is the table order the search walks.
    void AddGroups(const std::vector<std::pair<std::string, std::string>>& groups) {
        for (const auto& [id, name] : groups) {
            ASSERT_EQ(AddGroup(MakeRecord(id, name), 0), kGroupAppended);
        }
    }

    // The answer of TestKeyOnFile, group by group.
    static std::optional<std::size_t> SlotByTestKeyOnFile(const std::u16string& path) {
        // Walks slots 0 to CountUsedSlots()-1 and tries each group's id text as the key; the first
        // slot that TestKeyOnFile reports as opening the file is the reference answer.
        CipherContext context;
        for (std::size_t slot = 0; slot < CountUsedSlots(); ++slot) {
            const std::string id(GroupIdText(TheGroupTable()[slot]));
            if (TestKeyOnFile(context, path, id.c_str()) == kTestKeyOnFileOpens) {
                return slot;
            }
        }
        return std::nullopt;
    }
};

TEST_F(FindGroupNameTest, TheFirstGroupInTableOrderThatOpensTheFileNamesIt) {
    // IdFor(2) is in two records, at slot 1 ("second") and slot 2 ("second again"); both open the
    // file, and the expected slot 1 shows that the earlier one wins.
    AddGroups({{IdFor(1), "first"}, {IdFor(2), "second"}, {IdFor(2), "second again"}, {IdFor(3), "third"}});
    const std::u16string byTwo = Locked("two", 100, IdFor(2));
    EXPECT_EQ(FindGroupNameForFile(byTwo, kUnknown), u"second");
    EXPECT_EQ(FindSlotOpeningFile(byTwo), std::optional<std::size_t>(1));
}

TEST_F(FindGroupNameTest, SameAnswerAsTestingEachKeyOnTheFile) {
    AddGroups({{IdFor(1), "a"}, {IdFor(2), "b"}, {IdFor(3), "c"}});
    struct Case {
        const char* name;
        std::size_t size;
        std::string key;
    };
    // Small, empty, and at the large-file threshold where the digest covers the first 1,000,000
    // bytes only.
    const Case cases[] = {
        {"small", 10, IdFor(3)}, {"empty", 0, IdFor(1)}, {"large", 1000000, IdFor(2)}, {"foreign", 50, IdFor(9)}};
    // The "foreign" case is locked with IdFor(9), which no group holds, so both searches must give
    // nullopt.
    for (const Case& c : cases) {
        const std::u16string path = Locked(c.name, c.size, c.key);
        EXPECT_EQ(FindSlotOpeningFile(path), SlotByTestKeyOnFile(path)) << c.name;
    }
}

TEST_F(FindGroupNameTest, UnknownWhenNoGroupCanOpenTheFile) {
    const std::u16string locked = Locked("file", 64, IdFor(5));
    // The same locked file is asked about three times while the table grows; the last answer,
    // "five", shows that the earlier unknowns came from the table and not from the file.
    EXPECT_EQ(FindGroupNameForFile(locked, kUnknown), kUnknown) << "empty table";

    AddGroups({{IdFor(1), "one"}});
    EXPECT_EQ(FindGroupNameForFile(locked, kUnknown), kUnknown) << "no group opens it";

    AddGroups({{IdFor(5), "five"}});
    const fs::path shortFile = user.home() / "short.kvt";
    // A four-byte file, too short to hold a locked file's contents.
    std::ofstream(shortFile, std::ios::binary) << "Qzva";
    EXPECT_EQ(FindGroupNameForFile(U(shortFile), kUnknown), kUnknown) << "too short";
    // This path is never created.
    EXPECT_EQ(FindGroupNameForFile(U(user.home() / "missing.kvt"), kUnknown), kUnknown) << "missing";
    EXPECT_EQ(FindGroupNameForFile(locked, kUnknown), u"five");
}

TEST_F(FindGroupNameTest, AGroupNameOf48CharactersIsGivenWhole) {
    // The name is 48 'N' characters, and it is expected back at full length.
    const std::string name48(48, 'N');
    AddGroups({{IdFor(4), name48}});
    const std::u16string name = FindGroupNameForFile(Locked("n", 20, IdFor(4)), kUnknown);
    EXPECT_EQ(name, std::u16string(48, u'N'));
}

} // namespace
} // namespace kestrum::core::test
