/*
 * Checks that WriteNewPrivateFile makes only new files, with mode 0600, and refuses an existing
 * name or a symlink even when the link dangles. Also checks that ReadPrivateFile reads only a
 * plain file no larger than its limit, reports a missing file apart from other failures, and with
 * kUserOnly refuses a file its group may read.
 */
#include "platform/private_file.h"

#include <gtest/gtest.h>

#include "tests/platform/files/files_fixture.h"

namespace kestrum::platform::test {
namespace {

namespace fs = std::filesystem;

class PrivateFileTest : public FilesTest {};

TEST_F(PrivateFileTest, WritesOnlyANewNameAndNeverThroughALink) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    ASSERT_EQ(WriteNewPrivateFile(Path("new.dat"), bytes), kPrivateFileDone);
    EXPECT_EQ(ReadText("new.dat"), std::string("\x01\x02\x03"));
    EXPECT_EQ(Mode("new.dat"), 0600u);

    WriteText("taken.dat", "old");
    // The link points at a name that does not exist, so a write that followed it would create
    // victim.dat, which must stay absent.
    fs::create_symlink(Native("victim.dat"), Native("dangling.dat"));
    for (const char* name : {"taken.dat", "dangling.dat"}) {
        EXPECT_EQ(WriteNewPrivateFile(Path(name), bytes), kPrivateFileFailed) << name;
    }
    EXPECT_EQ(ReadText("taken.dat"), "old");
    EXPECT_FALSE(Exists("victim.dat"));
}

TEST_F(PrivateFileTest, ReadsPlainFilesWithinTheLimitOnly) {
    WriteText("plain.dat", "abcd");
    fs::create_symlink(Native("plain.dat"), Native("link.dat"));
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadPrivateFile(Path("plain.dat"), bytes, 4), kPrivateFileDone);
    EXPECT_EQ(bytes.size(), 4u);
    // The same four-byte file fails under a limit of three instead of coming back in part.
    EXPECT_EQ(ReadPrivateFile(Path("plain.dat"), bytes, 3), kPrivateFileFailed);
    EXPECT_EQ(ReadPrivateFile(Path("link.dat"), bytes, 4), kPrivateFileFailed);
    EXPECT_EQ(ReadPrivateFile(Path("missing.dat"), bytes, 4), kPrivateFileMissing);
    // A key file must not be open to others.
    fs::permissions(Native("plain.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Mode 0640 lets the group read, so kUserOnly refuses the file; dropping group_read to leave
    // 0600 makes the same read pass.
    EXPECT_EQ(ReadPrivateFile(Path("plain.dat"), bytes, 4, PrivateFileOwner::kUserOnly), kPrivateFileFailed);
    fs::permissions(Native("plain.dat"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadPrivateFile(Path("plain.dat"), bytes, 4, PrivateFileOwner::kUserOnly), kPrivateFileDone);
}

} // namespace
} // namespace kestrum::platform::test
