/*
 * Checks the functions that write, create and delete a file at a relative path below a fixed
 * folder without leaving that folder. The fixture helpers pass the temporary folder as the root
 * and turn text into a byte span. The tests cover making missing folders on the way and replacing
 * a file or link whole. They also cover refusing paths that step through a link or out of the
 * folder, keeping an existing name on create, and leaving the old file when a write fails part
 * way.
 */
#include "platform/file_below.h"

#include <gtest/gtest.h>

#include "platform/fault_injection.h"
#include "tests/platform/files/files_fixture.h"

namespace kestrum::platform::test {
namespace {

namespace fs = std::filesystem;

class FileBelowTest : public FilesTest {
protected:
    // Wraps WriteFileBelow with the temporary folder as root; the mode defaults to 0644.
    FileResult Write(std::u16string_view relative, const std::string& text, unsigned mode = 0644) const {
        return WriteFileBelow(FromUtf8(user.tmpDir().string()), relative,
                              std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), mode);
    }
    FileResult Create(std::u16string_view relative, const std::string& text) const {
        return CreateFileBelow(FromUtf8(user.tmpDir().string()), relative,
                               std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0644);
    }
    FileResult Delete(std::u16string_view relative) const {
        return DeleteFileBelow(FromUtf8(user.tmpDir().string()), relative);
    }
};

TEST_F(FileBelowTest, MakesTheWayAndReplacesAFileOrALinkWhole) {
    ASSERT_EQ(Write(u"a/b/c.desktop", "one", 0755), FileResult::Ok);
    EXPECT_EQ(ReadText("a/b/c.desktop"), "one");
    EXPECT_EQ(Mode("a/b/c.desktop"), 0755u);
    // The folders made on the way also come out 0755.
    EXPECT_EQ(Mode("a/b"), 0755u);

    WriteText("victim.txt", "keep");
    fs::create_symlink(Native("victim.txt"), Native("a/b/link.desktop"));
    // The link at the name is replaced by a regular file, and the file it pointed to keeps its
    // text.
    ASSERT_EQ(Write(u"a/b/link.desktop", "two"), FileResult::Ok);
    EXPECT_FALSE(fs::is_symlink(Native("a/b/link.desktop")));
    EXPECT_EQ(ReadText("a/b/link.desktop"), "two");
    EXPECT_EQ(ReadText("victim.txt"), "keep");
    // No temporary name is left beside the files.
    EXPECT_EQ(std::distance(fs::directory_iterator(Native("a/b")), fs::directory_iterator()), 2);

    EXPECT_EQ(Delete(u"a/b/c.desktop"), FileResult::Ok);
    EXPECT_EQ(Delete(u"a/b/c.desktop"), FileResult::NotFound);
    // A missing folder on the way gives NotFound, just as a missing file does.
    EXPECT_EQ(Delete(u"x/y.desktop"), FileResult::NotFound);
}

TEST_F(FileBelowTest, NeverGoesThroughALinkOrAStepOutOfTheFolder) {
    fs::create_directories(Native("elsewhere"));
    WriteText("elsewhere/c.desktop", "keep");
    fs::create_directories(Native("a"));
    fs::create_directory_symlink(Native("elsewhere"), Native("a/b"));
    fs::create_directories(Native("a/folder"));
    for (const std::u16string_view relative :
         {u"a/b/c.desktop", u"a/folder", u"../x", u"a/../x", u"a//x", u"./x", u"", u"a/"}) {
        SCOPED_TRACE(ToUtf8(relative));
        EXPECT_EQ(Write(relative, "evil"), FileResult::AccessDenied);
    }
    EXPECT_EQ(Delete(u"a/b/c.desktop"), FileResult::AccessDenied);
    EXPECT_EQ(ReadText("elsewhere/c.desktop"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(Native("elsewhere")), fs::directory_iterator()), 1);
    EXPECT_FALSE(Exists("x"));
}

TEST_F(FileBelowTest, ACreateKeepsWhatHasTheNameAlready) {
    ASSERT_EQ(Create(u"a/new.desktop", "made"), FileResult::Ok);
    EXPECT_EQ(ReadText("a/new.desktop"), "made");
    EXPECT_EQ(Mode("a/new.desktop"), 0644u);
    EXPECT_EQ(Create(u"a/new.desktop", "again"), FileResult::AlreadyExists);
    EXPECT_EQ(ReadText("a/new.desktop"), "made");

    WriteText("victim.txt", "keep");
    fs::create_symlink(Native("victim.txt"), Native("a/link.desktop"));
    fs::create_symlink(Native("nowhere.txt"), Native("a/dangling.desktop"));
    for (const std::u16string_view relative : {u"a/link.desktop", u"a/dangling.desktop"}) {
        SCOPED_TRACE(ToUtf8(relative));
        // A link counts as a taken name even when its target is missing, and the target is never
        // created through it.
        EXPECT_EQ(Create(relative, "evil"), FileResult::AlreadyExists);
    }
    EXPECT_TRUE(fs::is_symlink(Native("a/link.desktop")));
    EXPECT_EQ(ReadText("victim.txt"), "keep");
    EXPECT_FALSE(Exists("nowhere.txt"));
    // The folder holds new.desktop and the two links.
    EXPECT_EQ(std::distance(fs::directory_iterator(Native("a")), fs::directory_iterator()), 3);
}

TEST_F(FileBelowTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    ASSERT_EQ(Write(u"d/f.txt", "old"), FileResult::Ok);
    {
        // Armed to fail with DiskFull after two bytes, so the new text never fully lands.
        ScopedFault full(FaultPoint::Write, 2, FileResult::DiskFull);
        EXPECT_EQ(Write(u"d/f.txt", "new content"), FileResult::DiskFull);
    }
    EXPECT_EQ(ReadText("d/f.txt"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(Native("d")), fs::directory_iterator()), 1);
}

} // namespace
} // namespace kestrum::platform::test
