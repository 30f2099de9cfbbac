#include "platform/file_attributes.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/platform/files/files_fixture.h"

namespace kestrum::platform::test {
namespace {

using FileAttributesTest = FilesTest;

TEST_F(FileAttributesTest, ComeFromModeTypeAndName) {
    WriteText("plain", "x");
    WriteText("ro", "x");
    ::chmod(Native("ro").c_str(), 0444);
    WriteText(".hidden", "x");
    std::filesystem::create_directory(Native("dir"));
    std::filesystem::create_directory(Native(".dotdir"));
    std::filesystem::create_directory(Native("rodir"));
    ::chmod(Native("rodir").c_str(), 0555);
    ASSERT_EQ(::symlink(Native("dir").c_str(), Native("to_dir").c_str()), 0);
    ASSERT_EQ(::symlink(Native("gone").c_str(), Native("dangling").c_str()), 0);
    struct Case {
        std::string name;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"plain", kFileAttributeArchive},
        {"ro", kFileAttributeArchive | kFileAttributeReadOnly},
        {".hidden", kFileAttributeArchive | kFileAttributeHidden},
        {"dir", kFileAttributeDirectory},
        {"dir/", kFileAttributeDirectory},
        {".dotdir/", kFileAttributeDirectory | kFileAttributeHidden},
        {"rodir", kFileAttributeDirectory | kFileAttributeReadOnly},
        {"to_dir", kFileAttributeDirectory},
        {"dangling", kFileAttributeArchive},
        {"absent", kInvalidFileAttributes},
        {"dir/.", kFileAttributeDirectory},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileAttributes(Path(c.name)), c.expected) << c.name;
    }
}

TEST_F(FileAttributesTest, SetChangesOnlyReadOnly) {
    WriteText("f", "x");
    ::chmod(Native("f").c_str(), 0664);
    ASSERT_TRUE(SetFileAttributes(Path("f"), kFileAttributeReadOnly | kFileAttributeHidden));
    EXPECT_EQ(Mode("f"), 0444u);
    EXPECT_TRUE(Exists("f")); // hidden cannot rename
    EXPECT_EQ(GetFileAttributes(Path("f")), kFileAttributeArchive | kFileAttributeReadOnly);
    ASSERT_TRUE(SetFileAttributes(Path("f"), kFileAttributeArchive));
    EXPECT_EQ(Mode("f"), 0644u);
    EXPECT_FALSE(SetFileAttributes(Path("absent"), 0));
}

TEST_F(FileAttributesTest, SetNeverReachesThroughALink) {
    WriteText("target", "x");
    ::chmod(Native("target").c_str(), 0444);
    ASSERT_EQ(::symlink(Native("target").c_str(), Native("link").c_str()), 0);
    EXPECT_TRUE(SetFileAttributes(Path("link"), 0));
    EXPECT_EQ(Mode("target"), 0444u);
}

} // namespace
} // namespace kestrum::platform::test
