/*
 * Checks how GetFileAttributes derives attribute bits from a file's mode, its type and a leading
 * dot in its name, and how SetFileAttributes maps the bits back onto permission bits. Each test
 * builds real files, folders and links in the fixture's temporary folder through Native, then
 * calls the functions with the matching Path. The last test runs a second thread that keeps
 * exchanging two names while the main thread clears read-only, to show the change lands only on
 * the file that was named.
 */
#include "platform/file_attributes.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/unique_fd.h"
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
    // Plain files carry Archive and folders never do. A link to a folder reports the folder, while
    // a link whose target is gone still reports a plain file rather than failing. Only a missing
    // name gives kInvalidFileAttributes.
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
    // Hidden is asked for together with read-only, yet only the permission bits change: 0664 loses
    // every write bit and becomes 0444.
    ASSERT_TRUE(SetFileAttributes(Path("f"), kFileAttributeReadOnly | kFileAttributeHidden));
    EXPECT_EQ(Mode("f"), 0444u);
    EXPECT_TRUE(Exists("f")); // hidden cannot rename
    EXPECT_EQ(GetFileAttributes(Path("f")), kFileAttributeArchive | kFileAttributeReadOnly);
    // Clearing read-only gives write back to the owner only, so the file that started at 0664
    // comes back as 0644.
    ASSERT_TRUE(SetFileAttributes(Path("f"), kFileAttributeArchive));
    EXPECT_EQ(Mode("f"), 0644u);
    EXPECT_FALSE(SetFileAttributes(Path("absent"), 0));
}

TEST_F(FileAttributesTest, SetNeverReachesThroughALink) {
    WriteText("target", "x");
    ::chmod(Native("target").c_str(), 0444);
    ASSERT_EQ(::symlink(Native("target").c_str(), Native("link").c_str()), 0);
    // The call reports success on the link, while the target keeps its 0444.
    EXPECT_TRUE(SetFileAttributes(Path("link"), 0));
    EXPECT_EQ(Mode("target"), 0444u);
}

// Another user who may rename entries of the folder exchanges the file and a link to a file outside
// as fast as they can: clearing read-only on the file's name never changes the file outside.
TEST_F(FileAttributesTest, SetNeverReachesThroughALinkSwappedInAfterTheLook) {
    WriteText("outside", "x");
    ::chmod(Native("outside").c_str(), 0400);
    std::filesystem::create_directory(Native("box"));
    WriteText("box/item", "x");
    ASSERT_EQ(::symlink(Native("outside").c_str(), Native("box/link").c_str()), 0);
    // The descriptor follows the file itself, so fchmod reaches it under whichever name the
    // exchanges have given it.
    const UniqueFd item(::open(Native("box/item").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(item.IsOpen());
    std::atomic<bool> stop{false};
    std::thread exchanging([&] {
        const std::string a = Native("box/item").string();
        const std::string b = Native("box/link").string();
        while (!stop.load()) {
            ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
        }
    });
    // Stops early once the outside file's 0400 changes; the 20000 rounds bound the run when it
    // never does.
    for (int i = 0; i < 20000 && Mode("outside") == 0400u; ++i) {
        // Read-only again under whichever name it has, so that every call has a change to make.
        ::fchmod(item.Get(), 0444);
        (void)SetFileAttributes(Path("box/item"), 0);
    }
    stop = true;
    exchanging.join();
    EXPECT_EQ(Mode("outside"), 0400u);
}

} // namespace
} // namespace kestrum::platform::test
