/*
 * Tests ListDirectory and ItemKind on a fixture folder: the kind reported for each kind of file
 * system item, refusal of paths that are not folders of their own, the Unreadable kind for an item
 * in a folder that cannot be searched, and names that are not valid UTF-8. The listing's order is
 * not relied on; entries are sorted by name before they are compared.
 */
#include "platform/dir_listing.h"

#include <algorithm>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/platform/files/files_fixture.h"
#include "tests/support/without_overrides.h"

namespace kestrum::platform::test {
namespace {

using DirListingTest = FilesTest;

// Links are reported as Link whatever they point at, even a missing target, and FIFOs and sockets
// both come out as Other. ItemKind on each path agrees with the listing, and a missing item gives
// no value at all.
TEST_F(DirListingTest, ReportsEachKindWithoutFollowingLinks) {
    std::filesystem::create_directories(Native("box/sub"));
    WriteText("box/file", "x");
    ASSERT_EQ(::symlink(Native("box/sub").c_str(), Native("box/to_sub").c_str()), 0);
    ASSERT_EQ(::symlink(Native("box/file").c_str(), Native("box/to_file").c_str()), 0);
    ASSERT_EQ(::symlink("missing", Native("box/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(Native("box/fifo").c_str(), 0600), 0);
    // Binding a Unix socket to a path creates a socket file there that stays after close.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto socketPath = Native("box/sock").string();
    // sun_path must hold the path and its terminating NUL, which the zero-initialised address
    // supplies.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(sock);

    std::vector<DirEntry> entries;
    ASSERT_EQ(ListDirectory(Path("box"), entries), FileResult::Ok);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    struct Expected {
        std::u16string name;
        EntryKind kind;
    };
    const Expected expected[] = {
        {u"dangling", EntryKind::Link}, {u"fifo", EntryKind::Other},    {u"file", EntryKind::File},
        {u"sock", EntryKind::Other},    {u"sub", EntryKind::Directory}, {u"to_file", EntryKind::Link},
        {u"to_sub", EntryKind::Link},
    };
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].kind, expected[i].kind) << ToUtf8(expected[i].name);
        EXPECT_TRUE(entries[i].exactName);
        EXPECT_EQ(ItemKind(Path("box/") + expected[i].name), expected[i].kind);
    }
    EXPECT_FALSE(ItemKind(Path("box/none")).has_value());
}

// An item in a folder that may not be searched may well be there: it is never taken for none.
TEST_F(DirListingTest, AnItemThatCannotBeLookedAtIsNeverTakenForNone) {
    std::filesystem::create_directory(Native("box"));
    WriteText("box/file", "x");
    WriteText("plain", "x");
    ::chmod(Native("box").c_str(), 0600);
    std::optional<EntryKind> inBox;
    {
        // The lookup runs while a kestrum::test::WithoutOverrides is alive and while box has read
        // and write but no search permission.
        kestrum::test::WithoutOverrides other;
        inBox = ItemKind(Path("box/file"));
    }
    ::chmod(Native("box").c_str(), 0755);
    EXPECT_EQ(inBox, EntryKind::Unreadable);
    // A path through a file names nothing, as one through no folder at all.
    EXPECT_FALSE(ItemKind(Path("plain/file")).has_value());
}

// ListDirectory clears its output first, as the preloaded entry shows. A missing path gives
// NotFound, while a file and a link to a folder both give AccessDenied, so the link is not
// followed; a trailing slash on a real folder is accepted.
TEST_F(DirListingTest, RefusesWhatIsNoFolderOfItsOwn) {
    std::filesystem::create_directory(Native("dir"));
    WriteText("dir/inside", "x");
    WriteText("file", "x");
    ASSERT_EQ(::symlink(Native("dir").c_str(), Native("link").c_str()), 0);
    std::vector<DirEntry> entries{DirEntry{}};
    EXPECT_EQ(ListDirectory(Path("absent"), entries), FileResult::NotFound);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(ListDirectory(Path("file"), entries), FileResult::AccessDenied);
    EXPECT_EQ(ListDirectory(Path("link"), entries), FileResult::AccessDenied);
    EXPECT_EQ(ListDirectory(Path("dir/"), entries), FileResult::Ok);
    EXPECT_EQ(entries.size(), 1u);
}

// The name containing byte 0xFF, which is not valid UTF-8, comes back with U+DCFF in its place and
// is still marked exactName; passing that name back through Path reaches the same file, as
// ItemKind shows. The valid UTF-8 name decodes as usual.
TEST_F(DirListingTest, NamesThatAreNotUtf8LeadBackToTheirItems) {
    std::filesystem::create_directory(Native("dir"));
    WriteText("dir/bad\xff", "x");
    WriteText("dir/\xe6\x97\xa5", "x");
    std::vector<DirEntry> entries;
    ASSERT_EQ(ListDirectory(Path("dir"), entries), FileResult::Ok);
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) {
        EXPECT_TRUE(entry.exactName) << ToUtf8(entry.name);
        EXPECT_TRUE(entry.name == u"\u65e5" || entry.name == u"bad\xdcff") << ToUtf8(entry.name);
        EXPECT_TRUE(ItemKind(Path("dir") + u"/" + entry.name).has_value()) << ToUtf8(entry.name);
    }
}

} // namespace
} // namespace kestrum::platform::test
