/*
 * Checks copying, moving, deleting, temporary names and folder handling through the platform file
 * operations, each test working in the fixture's temporary folder. Results come back as FileResult
 * values, and most tests run a table of cases that ties each input to its expected result. Share
 * locks are taken with File objects held open during a call. ScopedFault arms a failure at a fault
 * point for the length of its scope. EntryCount compares the folder's entries before and after a
 * call, to show that no temporary name stays behind.
 */
#include "platform/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/durable_file.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/file_times.h"
#include "platform/path.h"
#include "tests/platform/files/files_fixture.h"

namespace kestrum::platform::test {
namespace {

using FileOpsTest = FilesTest;

TEST_F(FileOpsTest, CopyCarriesContentModeAndTimes) {
    // 200003 bytes in all, with a distinct tail so that the last bytes are compared as well.
    WriteText("src", std::string(200000, 'q') + "end");
    ::chmod(Native("src").c_str(), 0640);
    FileTimes times;
    ASSERT_TRUE(FileTimeFromUnix(1500000000, 0, times.lastAccess));
    // Half a second past a whole second, so a copy that kept only whole seconds would not match.
    ASSERT_TRUE(FileTimeFromUnix(1600000000, 500000000, times.lastWrite));
    ASSERT_EQ(ApplyFileTimes(Path("src"), times), FileResult::Ok);
    const std::size_t before = EntryCount();
    ASSERT_EQ(CopyFileTo(Path("src"), Path("dst"), true), FileResult::Ok);
    // Times first: reading the content may move the access time.
    FileTimes copied;
    ASSERT_EQ(ReadFileTimes(Path("dst"), copied), FileResult::Ok);
    EXPECT_EQ(copied.lastWrite, times.lastWrite);
    EXPECT_EQ(copied.lastAccess, times.lastAccess);
    EXPECT_EQ(ReadText("dst"), ReadText("src"));
    EXPECT_EQ(Mode("dst"), 0640u);
    EXPECT_EQ(EntryCount(), before + 1); // no temporary left beside it
}

TEST_F(FileOpsTest, CopyRefusesTargetsItMustNotTouch) {
    WriteText("src", "new");
    WriteText("old", "old");
    WriteText("ro", "old");
    ::chmod(Native("ro").c_str(), 0444);
    std::filesystem::create_directory(Native("dir"));
    ASSERT_EQ(::symlink(Native("nowhere").c_str(), Native("dangling").c_str()), 0);
    struct Case {
        std::string target;
        bool failIfExists;
        FileResult expected;
    };
    // With failIfExists, a dangling link counts as an existing target. Without it, a read-only
    // file or a folder at the target is refused rather than replaced.
    const Case cases[] = {
        {"old", true, FileResult::AlreadyExists},
        {"dangling", true, FileResult::AlreadyExists},
        {"ro", false, FileResult::AccessDenied},
        {"dir", false, FileResult::AccessDenied},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CopyFileTo(Path("src"), Path(c.target), c.failIfExists), c.expected) << c.target;
    }
    EXPECT_EQ(ReadText("old"), "old");
    EXPECT_EQ(ReadText("ro"), "old");
    // The dangling link's target is not created by the refused copy.
    EXPECT_FALSE(Exists("nowhere"));
    EXPECT_EQ(CopyFileTo(Path("absent"), Path("x"), false), FileResult::NotFound);
    // A missing source and a missing folder for the target both give NotFound.
    EXPECT_EQ(CopyFileTo(Path("src"), Path("nofolder/x"), false), FileResult::NotFound);
    // Without failIfExists, a writable existing file is replaced.
    ASSERT_EQ(CopyFileTo(Path("src"), Path("old"), false), FileResult::Ok);
    EXPECT_EQ(ReadText("old"), "new");
}

TEST_F(FileOpsTest, CopyReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
    WriteText("src", "new");
    WriteText("outside", "outside");
    ASSERT_EQ(::symlink(Native("outside").c_str(), Native("link").c_str()), 0);
    ASSERT_EQ(CopyFileTo(Path("src"), Path("link"), false), FileResult::Ok);
    EXPECT_EQ(ReadText("outside"), "outside");
    EXPECT_EQ(ReadText("link"), "new");
    struct stat st {};
    ASSERT_EQ(::lstat(Native("link").c_str(), &st), 0);
    // lstat does not follow links, so S_ISREG shows that the link itself was replaced by a regular
    // file.
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(FileOpsTest, CopyRespectsShareLocks) {
    WriteText("src", "new");
    WriteText("dst", "old");
    File writer;
    // An open for appending holds a lock that keeps the copy from reading src.
    ASSERT_EQ(writer.Open(Path("src"), "ab"), FileResult::Ok);
    EXPECT_EQ(CopyFileTo(Path("src"), Path("x"), true), FileResult::SharingViolation);
    EXPECT_EQ(writer.Close(), FileResult::Ok);
    File reader;
    // A reader on the target keeps the copy from replacing it, and dst keeps its old text.
    ASSERT_EQ(reader.Open(Path("dst"), "rb"), FileResult::Ok);
    EXPECT_EQ(CopyFileTo(Path("src"), Path("dst"), false), FileResult::SharingViolation);
    EXPECT_EQ(ReadText("dst"), "old");
}

TEST_F(FileOpsTest, FailedCopyLeavesTheTargetAsItWas) {
    WriteText("src", std::string(100000, 'n'));
    WriteText("dst", "old");
    const std::size_t before = EntryCount();
    struct Case {
        FaultPoint point;
        std::uint64_t after;
        bool failIfExists;
        std::string target;
    };
    // The Write fault hits after 70000 of the 100000 bytes, and the Copy fault hits at once. Each
    // runs once for a fresh target and once for an existing one.
    const Case cases[] = {
        {FaultPoint::Write, 70000, true, "fresh"},
        {FaultPoint::Write, 70000, false, "dst"},
        {FaultPoint::Copy, 0, true, "fresh"},
        {FaultPoint::Copy, 0, false, "dst"},
    };
    for (const auto& c : cases) {
        ScopedFault fault(c.point, c.after, FileResult::DiskFull);
        EXPECT_EQ(CopyFileTo(Path("src"), Path(c.target), c.failIfExists), FileResult::DiskFull);
    }
    // Neither a partial fresh file nor a temporary stays, and dst keeps its text.
    EXPECT_FALSE(Exists("fresh"));
    EXPECT_EQ(ReadText("dst"), "old");
    EXPECT_EQ(EntryCount(), before);
    // Once the faults' scopes have ended, the same copy succeeds.
    ASSERT_EQ(CopyFileTo(Path("src"), Path("fresh"), true), FileResult::Ok);
}

TEST_F(FileOpsTest, MovesReplaceOrRefuseAsAsked) {
    struct Case {
        bool replace;
        bool targetExists;
        bool targetReadOnly;
        FileResult expected;
    };
    // Replacing a read-only target gives AccessDenied. Without replace, any existing target gives
    // AlreadyExists.
    const Case cases[] = {
        {true, false, false, FileResult::Ok},
        {true, true, false, FileResult::Ok},
        {true, true, true, FileResult::AccessDenied},
        {false, false, false, FileResult::Ok},
        {false, true, false, FileResult::AlreadyExists},
    };
    for (const auto& c : cases) {
        // Each case starts from a missing target and a fresh source.
        std::filesystem::remove(Native("to"));
        WriteText("from", "moved");
        if (c.targetExists) {
            WriteText("to", "old");
            ::chmod(Native("to").c_str(), c.targetReadOnly ? 0444 : 0644);
        }
        const auto result =
            c.replace ? MoveFileReplace(Path("from"), Path("to")) : MoveFileNoReplace(Path("from"), Path("to"));
        EXPECT_EQ(result, c.expected) << c.replace << c.targetExists << c.targetReadOnly;
        const bool moved = c.expected == FileResult::Ok;
        EXPECT_EQ(Exists("from"), !moved);
        EXPECT_EQ(ReadText("to"), moved ? "moved" : (c.targetExists ? "old" : ""));
    }
}

TEST_F(FileOpsTest, MovesFoldersAndHonourLocksAndFaults) {
    std::filesystem::create_directories(Native("tree/sub"));
    // A folder moves together with its contents.
    ASSERT_EQ(MoveFileNoReplace(Path("tree"), Path(".KSEtemp")), FileResult::Ok);
    EXPECT_TRUE(Exists(".KSEtemp/sub"));
    WriteText("held", "x");
    File reader;
    ASSERT_EQ(reader.Open(Path("held"), "rb"), FileResult::Ok);
    // An open reader on the source blocks the move.
    EXPECT_EQ(MoveFileReplace(Path("held"), Path("elsewhere")), FileResult::SharingViolation);
    EXPECT_EQ(reader.Close(), FileResult::Ok);
    {
        // Armed with 1, the first rename passes and the second fails with Failed, which leaves
        // first in place.
        ScopedFault fault(FaultPoint::Rename, 1);
        EXPECT_EQ(MoveFileReplace(Path("held"), Path("first")), FileResult::Ok);
        EXPECT_EQ(MoveFileReplace(Path("first"), Path("second")), FileResult::Failed);
    }
    EXPECT_TRUE(Exists("first"));
    EXPECT_EQ(MoveFileReplace(Path("absent"), Path("x")), FileResult::NotFound);
}

TEST_F(FileOpsTest, DeleteReportsWhyAFileStays) {
    WriteText("plain", "x");
    WriteText("ro", "x");
    ::chmod(Native("ro").c_str(), 0444);
    WriteText("held", "x");
    std::filesystem::create_directory(Native("dir"));
    WriteText("outside", "x");
    ASSERT_EQ(::symlink(Native("outside").c_str(), Native("link").c_str()), 0);
    File holder;
    ASSERT_EQ(holder.Open(Path("held"), "rb"), FileResult::Ok);
    struct Case {
        std::string name;
        FileResult expected;
        bool remains;
    };
    // The link is removed but not its target, as the later check on outside shows. A held file, a
    // read-only file and a folder each stay, with their own reasons.
    const Case cases[] = {
        {"plain", FileResult::Ok, false},
        {"absent", FileResult::NotFound, false},
        {"held", FileResult::SharingViolation, true},
        {"ro", FileResult::AccessDenied, true},
        {"dir", FileResult::AccessDenied, true},
        {"link", FileResult::Ok, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeletePlainFile(Path(c.name)), c.expected) << c.name;
        EXPECT_EQ(Exists(c.name), c.remains) << c.name;
    }
    EXPECT_EQ(ReadText("outside"), "x");
    EXPECT_EQ(holder.Close(), FileResult::Ok);
    // Once the holder closes, the same file deletes.
    EXPECT_EQ(DeletePlainFile(Path("held")), FileResult::Ok);
}

TEST_F(FileOpsTest, TempNamesAreNewPrivateFilesUnderTheLimit) {
    const auto folder = FromUtf8(user.tmpDir().string());
    std::u16string first;
    std::u16string second;
    ASSERT_EQ(MakeTempFileName(folder, u".KSE", u".tmp", first), FileResult::Ok);
    // A trailing separator on the folder still gives a name in the same folder, and the two calls
    // give different names.
    ASSERT_EQ(MakeTempFileName(folder + u"/", u".KSE", u".tmp", second), FileResult::Ok);
    EXPECT_NE(first, second);
    const auto name = ToUtf8(first).substr(user.tmpDir().string().size() + 1);
    // A prefix of 4, six random characters and a suffix of 4 make 14 characters.
    EXPECT_EQ(name.size(), 4u + 6u + 4u);
    EXPECT_EQ(name.substr(0, 4), ".KSE");
    EXPECT_EQ(name.substr(10), ".tmp");
    // The name is created on disk as an empty file that only its owner may read and write; it is
    // not merely returned.
    EXPECT_EQ(Mode(name), 0600u);
    EXPECT_EQ(std::filesystem::file_size(Native(name)), 0u);

    std::u16string longFolder = folder + u"/";
    // The folder, the separator and the 14-unit name then total kMaxPath units, which is refused.
    // One unit less, 259 in all, is accepted.
    longFolder.resize(kMaxPath - 1 - 3 - 6 - 4, u'd'); // with '/' and the name: 260 units
    std::filesystem::create_directories(ToUtf8(longFolder));
    std::u16string made;
    EXPECT_EQ(MakeTempFileName(longFolder, u"KSE", u".tmp", made), FileResult::TooLong);
    longFolder.pop_back();
    std::filesystem::create_directories(ToUtf8(longFolder));
    ASSERT_EQ(MakeTempFileName(longFolder, u"KSE", u".tmp", made), FileResult::Ok);
    EXPECT_EQ(made.size(), 259u);
    // A missing folder gives NotFound rather than a name.
    EXPECT_EQ(MakeTempFileName(folder + u"/absent", u"KSE", u".tmp", made), FileResult::NotFound);
}

// A stem takes the first random characters: names of one job keep the length of any other.
TEST_F(FileOpsTest, RandomNamesCarryTheirStemWithinTheirLength) {
    const auto folder = FromUtf8(user.tmpDir().string());
    for (const std::u16string_view stem : {u"", u"s7em0001", u"s7em0001abc"}) {
        std::u16string made;
        ASSERT_EQ(FreeRandomName(folder, u".KSE", u".tmp", made, stem), FileResult::Ok);
        const std::u16string name(FindFileName(made));
        // For an empty stem, an 8-character stem and an 11-character stem alike, the name is 4 +
        // kRandomNameCharacters + 4 long, and the stem sits right after the prefix.
        EXPECT_EQ(name.size(), 4u + kRandomNameCharacters + 4u);
        EXPECT_EQ(name.substr(4, stem.size()), stem);
        EXPECT_TRUE(name.ends_with(u".tmp"));
    }
    // A 12-character stem gives an empty name instead of a longer one.
    EXPECT_TRUE(RandomName(u".KSE", u"", u"s7em0001abcd").empty());
}

TEST_F(FileOpsTest, FoldersAreMadeAndRemovedWithTheirRules) {
    EXPECT_EQ(CreateDirectory(Path("d")), FileResult::Ok);
    // CreateDirectory refuses an existing folder, while CreateDirectories treats an existing path
    // as done.
    EXPECT_EQ(CreateDirectory(Path("d")), FileResult::AlreadyExists);
    EXPECT_EQ(CreateDirectories(Path("a/b/c")), FileResult::Ok);
    EXPECT_EQ(CreateDirectories(Path("a/b/c")), FileResult::Ok);
    EXPECT_TRUE(IsDirectory(Path("a/b/c")));
    WriteText("file", "x");
    // A file on the way counts as an existing entry.
    EXPECT_EQ(CreateDirectories(Path("file/sub")), FileResult::AlreadyExists);
    EXPECT_EQ(RemoveDirectory(Path("a")), FileResult::NotEmpty);
    ::chmod(Native("d").c_str(), 0555);
    // An empty folder made read-only is refused, as a read-only file would be.
    EXPECT_EQ(RemoveDirectory(Path("d")), FileResult::AccessDenied);
    ::chmod(Native("d").c_str(), 0755);
    EXPECT_EQ(RemoveDirectory(Path("d")), FileResult::Ok);
    // A file is not removed as a folder, and neither is a link to a folder; the link stays.
    EXPECT_EQ(RemoveDirectory(Path("file")), FileResult::AccessDenied);
    ASSERT_EQ(::symlink(Native("a").c_str(), Native("link").c_str()), 0);
    EXPECT_EQ(RemoveDirectory(Path("link")), FileResult::AccessDenied);
    // IsDirectory and FileExists follow the link to a.
    EXPECT_TRUE(IsDirectory(Path("link")));
    EXPECT_TRUE(FileExists(Path("link")));
    EXPECT_FALSE(IsDirectory(Path("file")));
    std::uint64_t size = 0;
    ASSERT_EQ(GetFileSize(Path("file"), size), FileResult::Ok);
    EXPECT_EQ(size, 1u);
}

} // namespace
} // namespace kestrum::platform::test
