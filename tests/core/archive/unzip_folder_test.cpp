// UnzipFolder: round trips, archives that try to leave their folder, damaged entries, limits, and
// unpacking over an existing tree without writing through links or losing a replaced file.
#include <gtest/gtest.h>

#include <span>

#include "core/archive/folder_archiver.h"
#include "platform/code_page.h"
#include "platform/fault_injection.h"
#include "platform/text.h"
#include "tests/core/archive/zip_test_files.h"
#include "tests/support/fresh_user.h"
#include "tests/support/small_file_system.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;
using test::CraftedEntry;

// Uses lstat, so for a link this is the link's own time; only whole seconds are compared.
std::int64_t ModifiedSeconds(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mtim.tv_sec;
}

// Deterministic bytes from a linear congruential step, keeping the top byte of each 32-bit state,
// with wraparound as unsigned arithmetic defines it. The same size and seed always give the same
// string, so tests regenerate the expected content instead of storing it. The output barely
// compresses.
std::string Noise(std::size_t size, std::uint32_t seed) {
    std::string noise(size, '\0');
    for (char& c : noise) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 24);
    }
    return noise;
}

class UnzipFolderTest : public test::FreshUserTest {
protected:
    fs::path Work() const { return user.root() / "w"; }
    fs::path Archive() const { return user.root() / "a.zip"; }
    fs::path Target() const { return user.root() / "u" / "Unlocked"; }
    int Unzip(FolderArchiver& archiver, const fs::path& target) const {
        return archiver.UnzipFolder(test::U16(Archive()), test::U16(target));
    }
    int Unzip(const fs::path& target) const {
        FolderArchiver archiver;
        return Unzip(archiver, target);
    }
    // The archive read from memory instead of its file.
    int UnzipFromMemory(const fs::path& target) const {
        const std::string bytes = test::ReadBytes(Archive());
        FolderArchiver archiver;
        return archiver.UnzipFolder(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                    test::U16(target));
    }
    void Pack(const fs::path& top) const {
        FolderArchiver archiver;
        ASSERT_EQ(archiver.ZipFolder(test::U16(top), test::U16(Archive())), kZipFolderDone);
    }
};

TEST_F(UnzipFolderTest, ATreeComesBackWithNamesTimesAndReadOnlyFiles) {
    // Both code pages are 932, so the names below go through that code page's two-byte encoding in
    // the archive.
    platform::ScopedCodePages pages(932, 932);
    const fs::path top = Work() / "日本語の箱";
    // ソ and 表 end in the byte 5C, which is "\" on its own.
    struct Item {
        const char* name;
        std::string content; // "/" at the end of name: a folder
        bool readOnly;
    };
    const Item items[] = {
        {"ソース.txt", "source", false},
        {"表/能力.txt", Noise(70000, 1), true},
        {"表/データ.zip", Noise(5000, 2), false},
        {"空/", "", false},
        {"深/い/空/", "", false},
        {".隠し", "hidden", false},
        {"空.txt", "", true},
        {"ア.txt", "a", false},
        {"チ.txt", "chi", false},
    };
    fs::create_directories(top);
    // Each file gets access time `when` and modification time `when + 7`, and `when` then moves
    // three days on, so every file's time differs. Folders get no set times.
    std::int64_t when = 1500000000;
    for (const auto& item : items) {
        const fs::path path = top / item.name;
        if (std::string(item.name).back() == '/') {
            fs::create_directories(path);
            continue;
        }
        fs::create_directories(path.parent_path());
        test::WriteBytes(path, item.content);
        test::SetTimes(path, when, when + 7);
        when += 86400 * 3;
        if (item.readOnly) {
            test::MakeReadOnly(path);
        }
    }
    // The entries include both empty folders and an empty read-only file.
    Pack(top);
    ASSERT_EQ(Unzip(Target()), kUnzipFolderDone);

    // The listing includes empty folders, so the deep empty path "深/い/空/" must be recreated too.
    EXPECT_EQ(test::TreeListing(Target()), test::TreeListing(top));
    for (const auto& item : items) {
        if (std::string(item.name).back() == '/') {
            continue;
        }
        SCOPED_TRACE(item.name);
        EXPECT_EQ(test::ReadBytes(Target() / item.name), item.content);
        EXPECT_EQ(ModifiedSeconds(Target() / item.name), ModifiedSeconds(top / item.name));
        EXPECT_EQ(test::IsReadOnly(Target() / item.name), item.readOnly);
    }
    const fs::path fromMemory = user.root() / "m" / "Unlocked";
    ASSERT_EQ(UnzipFromMemory(fromMemory), kUnzipFolderDone);
    EXPECT_EQ(test::TreeListing(fromMemory), test::TreeListing(top));
    // items[1] is the 70,000-byte noise file, the one most likely to be cut short when read from
    // memory.
    EXPECT_EQ(test::ReadBytes(fromMemory / "表/能力.txt"), items[1].content);
}

struct RefusedCase {
    const char* label;
    std::vector<CraftedEntry> entries;
};

// Each case must be refused as a whole: even "another top name", whose first file is acceptable,
// must leave "u" empty. This shows the names are all checked before the first write.
TEST_F(UnzipFolderTest, ArchivesThatLeaveTheirTopFolderWriteNothing) {
    const std::string outside = (user.root() / "abs" / "x").string();
    const RefusedCase cases[] = {
        {"a/../../x", {{"a/"}, {"a/../../x", "evil"}}},
        {"../x", {{"a/"}, {"../x", "evil"}}},
        {"/etc/x", {{"a/"}, {"/etc/x", "evil"}}},
        {"an absolute name", {{"a/"}, {outside, "evil"}}},
        {"backslashes", {{"a/"}, {"a\\..\\..\\x", "evil"}}},
        {"a trailing ..", {{"a/"}, {"a/..", "evil"}}},
        {"another top name", {{"a/"}, {"a/ok", "fine"}, {"b/x", "evil"}}},
        {"a top name of ..", {{"../"}, {"../x", "evil"}}},
        {"no top folder", {{"a", "file"}}},
        {"no entry at all", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clearing and recreating "u" before each case makes the emptiness check belong to that
        // case alone.
        fs::remove_all(user.root() / "u");
        fs::create_directories(user.root() / "u");
        test::CraftArchive(Archive(), c.entries);
        EXPECT_EQ(Unzip(Target()), kUnzipFolderBadArchive);
        EXPECT_EQ(UnzipFromMemory(Target()), kUnzipFolderBadArchive);
        EXPECT_TRUE(fs::is_empty(user.root() / "u"));
        EXPECT_FALSE(fs::exists(user.root() / "x"));
        EXPECT_FALSE(fs::exists(outside));
    }
    // A file already at /etc/x does not fail the test; only one changed in the last five minutes
    // counts.
    EXPECT_FALSE(fs::exists("/etc/x") &&
                 fs::last_write_time("/etc/x") > fs::file_time_type::clock::now() - std::chrono::minutes(5));
    // The signature of a local header with nothing valid after it.
    test::WriteBytes(Archive(), "PK\x03\x04 but nothing more");
    EXPECT_EQ(Unzip(Target()), kUnzipFolderBadArchive);
    EXPECT_EQ(UnzipFromMemory(Target()), kUnzipFolderBadArchive);
}

// What packing would refuse is refused before anything is written: a small archive that claims more
// than 2,147,483,647 bytes (a bomb), ZIP64 records, more entries than a locked folder holds.
TEST_F(UnzipFolderTest, ArchivesBeyondWhatPackingMakesWriteNothing) {
    const std::string zeros(1 << 16, '\0');
    CraftedEntry bombA{"a/big1", zeros, 8};
    // Each bomb alone declares 1,200,000,000 bytes, below 2,147,483,647, but together they declare
    // 2,400,000,000, so the limit applies to the sum. The real data is only 64 KiB of zeros.
    bombA.declaredSize = 1200000000;
    CraftedEntry bombB{"a/big2", zeros, 8};
    bombB.declaredSize = 1200000000;
    CraftedEntry wide{"a/f", "small"};
    wide.zip64 = true;
    std::vector<std::string> many{"a/"};
    // Runs i from 0 through kMaxArchiveEntries inclusive, so with "a/" there are
    // kMaxArchiveEntries + 2 names, one past the limit even if the top folder were not counted.
    for (int i = 0; i <= kMaxArchiveEntries; ++i) {
        many.push_back("a/" + std::to_string(i));
    }
    const RefusedCase cases[] = {
        {"a bomb", {{"a/"}, bombA, bombB}},
        {"ZIP64 fields", {{"a/"}, wide}},
        {"65,536 entries", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(user.root() / "u");
        fs::create_directories(user.root() / "u");
        // The entry-count case is the one with no crafted entries, and it goes through the ZIP64
        // writer, since a plain archive cannot list that many.
        if (c.entries.empty()) {
            test::WriteZip64Archive(Archive(), many);
        } else {
            test::CraftArchive(Archive(), c.entries);
        }
        EXPECT_EQ(Unzip(Target()), kUnzipFolderBeyondLimits);
        EXPECT_EQ(UnzipFromMemory(Target()), kUnzipFolderBeyondLimits);
        EXPECT_TRUE(fs::is_empty(user.root() / "u"));
    }
}

// Files that would not fit the free space are not begun: nothing is written and the disk is not
// filled to the last byte.
TEST_F(UnzipFolderTest, AnArchiveLargerThanTheFreeSpaceWritesNothing) {
    // 1 MiB of space against a 3 MiB entry of noise that deflate cannot shrink. The check must use
    // the declared size, since the target folder itself must not appear either.
    const test::SmallFileSystem small(user.root() / "small", 1 << 20);
    KESTRUM_SKIP_UNLESS_MOUNTED(small);
    test::CraftArchive(Archive(), {{"a/"}, {"a/f", Noise(3 << 20, 7), 8}});
    EXPECT_EQ(Unzip(small.path() / "Unlocked"), kUnzipFolderNoSpace);
    EXPECT_TRUE(fs::is_empty(small.path()));
}

TEST_F(UnzipFolderTest, DamagedEntriesFailWithoutLeavingTheirFile) {
    // Every case is one damaged "a/f" after a valid top folder. Each run must end with an empty
    // listing, so no partial file is left behind by either the file or the memory reader.
    const std::string long_text = Noise(40000, 3);
    CraftedEntry wrongCrc{"a/f", "hello"};
    wrongCrc.crc = 0x12345678;
    CraftedEntry cutDeflated{"a/f", long_text, 8};
    // 20,000 of the deflated bytes are kept, so inflating stops before the stream ends.
    cutDeflated.keepDataBytes = 20000;
    CraftedEntry cutStored{"a/f", "hello world"};
    cutStored.keepDataBytes = 5;
    CraftedEntry wrongEmpty{"a/f", ""};
    // The CRC-32 of no bytes is 0, so a stored CRC of 1 must be caught even though there is
    // nothing to inflate.
    wrongEmpty.crc = 1;
    CraftedEntry encrypted{"a/f", "secret", 8};
    encrypted.password = "pw";
    CraftedEntry longer{"a/f", long_text, 8};
    // The data inflates to 40,000 bytes against a declared 100, so it must fail at the declared
    // size instead of writing the rest.
    longer.declaredSize = 100;
    const std::pair<const char*, CraftedEntry> cases[] = {
        {"a CRC error", wrongCrc},
        {"deflated data cut short", cutDeflated},
        {"stored data cut short", cutStored},
        {"an empty entry with a CRC", wrongEmpty},
        {"an encrypted entry", encrypted},
        {"data inflating past its declared size", longer},
    };
    for (const auto& [label, entry] : cases) {
        SCOPED_TRACE(label);
        fs::remove_all(user.root() / "u");
        test::CraftArchive(Archive(), {{"a/"}, entry});
        EXPECT_EQ(Unzip(Target()), kUnzipFolderEntryFailed);
        EXPECT_EQ(test::TreeListing(Target()), std::vector<std::string>{});
        EXPECT_EQ(UnzipFromMemory(Target()), kUnzipFolderEntryFailed);
        EXPECT_EQ(test::TreeListing(Target()), std::vector<std::string>{});
    }
}

// Enough entries for the files to be written by several threads: the outcome is the one of writing
// them one after the other.
TEST_F(UnzipFolderTest, FilesWrittenSideBySideEndAsInTheArchivesOrder) {
    // 40 deflated files across d0 to d4. The last three entries add a plain file, a second copy of
    // d0/f0 and a path below that file.
    std::vector<CraftedEntry> entries{{"a/"}};
    for (int i = 0; i < 40; ++i) {
        entries.emplace_back("a/d" + std::to_string(i % 5) + "/f" + std::to_string(i), Noise(3000 + i, i), 8);
    }
    entries.emplace_back("a/x", "a file");
    entries.emplace_back("a/d0/f0", "written again");
    entries.emplace_back("a/x/y", "below a file");
    test::CraftArchive(Archive(), entries);
    for (const bool fromMemory : {false, true}) {
        SCOPED_TRACE(fromMemory ? "memory" : "file");
        fs::remove_all(user.root() / "u");
        // The same result is expected from both readers, and the later copy of d0/f0 must win as
        // in archive order even with several writers.
        EXPECT_EQ(fromMemory ? UnzipFromMemory(Target()) : Unzip(Target()), kUnzipFolderNotCreated);
        for (int i = 1; i < 40; ++i) {
            EXPECT_EQ(test::ReadBytes(Target() / ("d" + std::to_string(i % 5)) / ("f" + std::to_string(i))),
                      Noise(3000 + i, i));
        }
        EXPECT_EQ(test::ReadBytes(Target() / "d0" / "f0"), "written again");
        EXPECT_EQ(test::ReadBytes(Target() / "x"), "a file");
        // 5 folders, 40 files and x: a/x/y could not be made below the file x, and its absence is
        // what keeps the count at 46.
        EXPECT_EQ(test::TreeListing(Target()).size(), 5u + 40u + 1u);
    }
}

TEST_F(UnzipFolderTest, ADamagedEntryAmongManyFailsTheUnpacking) {
    std::vector<CraftedEntry> entries{{"a/"}};
    for (int i = 0; i < 30; ++i) {
        entries.emplace_back("a/f" + std::to_string(i), Noise(2000, i), 8);
    }
    // entries[0] is the folder, so entries[12] is "a/f11".
    entries[12].crc = 0x12345678;
    test::CraftArchive(Archive(), entries);
    FolderArchiver archiver;
    EXPECT_EQ(Unzip(archiver, Target()), kUnzipFolderEntryFailed);
    // f11 must not be left half written, and unpackIndex must stay below 12, the position of the
    // damaged entry in the list.
    EXPECT_FALSE(fs::exists(Target() / "f11"));
    EXPECT_LT(archiver.unpackIndex, 12);
}

TEST_F(UnzipFolderTest, ReaderNameRulesApply) {
    struct NameCase {
        const char* label;
        std::vector<CraftedEntry> entries;
        int result;
        std::vector<std::string> tree;
        // Each expected line is prefixed with "<root>/u/" and followed by "\n" only when there is
        // more than one, so one change gives a bare path and none gives "".
        std::vector<std::string> listed; // convertedText, relative to the target's parent
    };
    const NameCase cases[] = {
        {"a backslash separates", {{"top/"}, {"top\\sub\\f.txt", "x"}}, kUnzipFolderDone, {"sub/", "sub/f.txt"}, {}},
        {"a wild card below the top",
         {{"top/"}, {"top/a*b.txt", "x"}},
         kUnzipFolderNamesChanged,
         {"a_b.txt"},
         {"Unlocked/a_b.txt"}},
        {"a colon and a folder",
         {{"top/"}, {"top/c:d/"}, {"top/c:d/e", "x"}},
         kUnzipFolderNamesChanged,
         {"c_d/", "c_d/e"},
         {"Unlocked/c_d", "Unlocked/c_d/e"}},
        {"a wild card in the top only", {{"t*p/"}, {"t*p/x", "x"}}, kUnzipFolderDone, {"x"}, {}},
        {"a control character", {{"top/"}, {"top/a\x01z", "x"}}, kUnzipFolderNamesChanged, {"a_z"}, {"Unlocked/a_z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(user.root() / "u");
        test::CraftArchive(Archive(), c.entries);
        FolderArchiver archiver;
        EXPECT_EQ(Unzip(archiver, Target()), c.result);
        EXPECT_EQ(test::TreeListing(Target()), c.tree);
        std::string expected;
        for (const auto& line : c.listed) {
            expected += (user.root() / "u" / line).string() + (c.listed.size() > 1 ? "\n" : "");
        }
        EXPECT_EQ(platform::ToUtf8(archiver.ConvertedNames()), expected);
    }
}

TEST_F(UnzipFolderTest, FullPathsStopAt259UnitsAndFoldersAt247) {
    // The target's own folder path must stay within 247 units too, so the file has a long name.
    const std::string file(20, 'f');
    // The length of "<root>/u" plus one for the separator after it.
    const std::size_t root = (user.root() / "u").string().size() + 1;
    struct LimitCase {
        const char* label;
        bool folder;
        std::size_t length; // of the file path, or of the folder path without its "/"
        int result;
    };
    const LimitCase cases[] = {
        {"a file path of 259 units", false, 259, kUnzipFolderDone},
        {"a file path of 260 units", false, 260, kUnzipFolderPathTooLong},
        {"a folder path of 247 units", true, 247, kUnzipFolderDone},
        {"a folder path of 248 units", true, 248, kUnzipFolderPathTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(user.root() / "u");
        const std::string leaf = c.folder ? "d" : file;
        test::CraftArchive(Archive(), {{"top/"}, c.folder ? CraftedEntry{"top/d/"} : CraftedEntry{"top/" + leaf, "x"}});
        // <root>/u/<padding>/N/<leaf>
        const std::size_t padding = c.length - root - 3 - leaf.size();
        const fs::path target = user.root() / "u" / std::string(padding, 'p') / "N";
        fs::create_directories(target.parent_path());
        // Checks the arithmetic above before unpacking, so a wrong padding fails here instead of
        // as a wrong result.
        ASSERT_EQ((target / leaf).string().size(), c.length);
        EXPECT_EQ(Unzip(target), c.result);
        // Only the accepted lengths may leave anything at the leaf.
        EXPECT_EQ(fs::exists(target / leaf), c.result == kUnzipFolderDone);
    }
}

TEST_F(UnzipFolderTest, UnpackingOverATreeReplacesFilesButNotReadOnlyOnes) {
    fs::create_directories(Work() / "top" / "sub");
    test::WriteBytes(Work() / "top" / "a.txt", "new a");
    test::WriteBytes(Work() / "top" / "ro.txt", "new ro");
    test::WriteBytes(Work() / "top" / "sub" / "b.txt", "new b");
    Pack(Work() / "top");

    fs::create_directories(Target() / "sub");
    test::WriteBytes(Target() / "a.txt", "old a");
    test::WriteBytes(Target() / "ro.txt", "old ro");
    // The existing read-only file must keep its old content, while writable ones are replaced and
    // files absent from the archive stay.
    test::MakeReadOnly(Target() / "ro.txt");
    test::WriteBytes(Target() / "other.txt", "keep");
    test::WriteBytes(Target() / "sub" / "c.txt", "keep c");
    EXPECT_EQ(Unzip(Target()), kUnzipFolderNotCreated);
    EXPECT_EQ(test::ReadBytes(Target() / "a.txt"), "new a");
    EXPECT_EQ(test::ReadBytes(Target() / "ro.txt"), "old ro");
    EXPECT_EQ(test::ReadBytes(Target() / "sub" / "b.txt"), "new b");
    EXPECT_EQ(test::ReadBytes(Target() / "other.txt"), "keep");
    EXPECT_EQ(test::ReadBytes(Target() / "sub" / "c.txt"), "keep c");
    EXPECT_EQ(test::TreeListing(Target()),
              (std::vector<std::string>{"a.txt", "other.txt", "ro.txt", "sub/", "sub/b.txt", "sub/c.txt"}));
}

TEST_F(UnzipFolderTest, AFailedReplacementKeepsTheOldFile) {
    fs::create_directories(Work() / "top");
    test::WriteBytes(Work() / "top" / "a.txt", Noise(100000, 4));
    Pack(Work() / "top");
    fs::create_directories(Target());
    test::WriteBytes(Target() / "a.txt", "old a");
    {
        // The injected write failure reports a full disk partway through the 100,000-byte file,
        // and only within this block.
        platform::ScopedFault fault(platform::FaultPoint::Write, 1000, platform::FileResult::DiskFull);
        EXPECT_EQ(Unzip(Target()), kUnzipFolderEntryFailed);
    }
    EXPECT_EQ(test::ReadBytes(Target() / "a.txt"), "old a");
    // The old file is intact and no other file is left next to it.
    EXPECT_EQ(test::TreeListing(Target()), std::vector<std::string>{"a.txt"});
}

TEST_F(UnzipFolderTest, ExistingLinksAreNeverWrittenThrough) {
    const fs::path outside = Work() / "outside";
    fs::create_directories(outside);
    test::WriteBytes(outside / "f.txt", "outside");
    fs::create_directories(Work() / "top" / "sub");
    test::WriteBytes(Work() / "top" / "f.txt", "evil");
    test::WriteBytes(Work() / "top" / "sub" / "f.txt", "evil");
    Pack(Work() / "top");

    fs::create_directories(Target());
    // Both a folder link and a file link stand where archive entries would go, and both must
    // remain links after unpacking.
    fs::create_directory_symlink(outside, Target() / "sub");
    fs::create_symlink(outside / "f.txt", Target() / "f.txt");
    EXPECT_EQ(Unzip(Target()), kUnzipFolderNotCreated);
    EXPECT_TRUE(fs::is_symlink(Target() / "sub"));
    EXPECT_TRUE(fs::is_symlink(Target() / "f.txt"));

    const fs::path linkedTarget = user.root() / "u" / "Linked";
    // A target that is itself a link into "outside" must not be unpacked through either.
    fs::create_directory_symlink(outside, linkedTarget);
    EXPECT_EQ(Unzip(linkedTarget), kUnzipFolderNotCreated);

    // After all three attempts, "outside" still holds only its original file with its original
    // content.
    EXPECT_EQ(test::TreeListing(outside), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(test::ReadBytes(outside / "f.txt"), "outside");
}

TEST_F(UnzipFolderTest, CancelBeforeUnpackingWritesNothing) {
    fs::create_directories(Work() / "top" / "sub");
    test::WriteBytes(Work() / "top" / "sub" / "f.txt", "x");
    Pack(Work() / "top");
    FolderArchiver archiver;
    // Setting the cancel flag before the call stops the unpacking before any write.
    archiver.unpackCancel = 1;
    EXPECT_EQ(Unzip(archiver, Target()), kUnzipFolderCancelled);
    EXPECT_FALSE(fs::exists(Target()));
    // The total of 3 covers top/, sub/ and sub/f.txt, so the entries were counted before the
    // cancel took effect.
    EXPECT_EQ(archiver.unpackTotal, 3);
}

} // namespace
} // namespace kestrum::core
