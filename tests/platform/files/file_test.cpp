/*
 * Checks the File class: opening with fopen-style mode strings, reading, writing, seeking beyond 4
 * GiB, and share locks. It also covers private creation modes, refusal of links, folders and
 * fifos, close-on-exec, closing only once, moves, and injected write faults. Each File is opened,
 * used and closed within a single test, and ReadText checks the content on disk afterwards.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fault_injection.h"
#include "platform/tree_walker.h"
#include "tests/platform/files/files_fixture.h"

namespace kestrum::platform::test {
namespace {

using FileTest = FilesTest;

// Reads at most 256 bytes and trims the string to the count Read returned, which is enough for
// these small files.
std::string ReadAll(File& file) {
    std::string out(256, '\0');
    out.resize(file.Read(out.data(), out.size()));
    return out;
}

TEST_F(FileTest, ModesReadWriteAndPositionLikeFopen) {
    struct Case {
        const char* mode;
        bool existing;
        std::string written;
        std::string expected; // content afterwards
    };
    // "r+b" writes at the start without truncating, so "N" over "old" leaves "Nld". The append
    // modes keep "old" and add after it.
    const Case cases[] = {
        {"wb", true, "new", "new"},         {"wb", false, "new", "new"}, {"ab", true, "+tail", "old+tail"},
        {"a+b", true, "+tail", "old+tail"}, {"r+b", true, "N", "Nld"},   {"w+b", true, "x", "x"},
        {"w", false, "plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ::unlink(Native("f").c_str());
        if (c.existing) {
            WriteText("f", "old");
        }
        File file;
        ASSERT_EQ(file.Open(Path("f"), c.mode), FileResult::Ok);
        EXPECT_EQ(file.Write(c.written.data(), c.written.size()), c.written.size());
        EXPECT_EQ(file.Close(), FileResult::Ok);
        EXPECT_EQ(ReadText("f"), c.expected);
    }
    File missing;
    EXPECT_EQ(missing.Open(Path("absent"), "rb"), FileResult::NotFound);
    EXPECT_EQ(missing.Open(Path("absent"), "r+b"), FileResult::NotFound);
    EXPECT_FALSE(Exists("absent"));
    // "rw" is not a valid mode, so it fails as Failed and not as a missing file.
    EXPECT_EQ(missing.Open(Path("f"), "rw"), FileResult::Failed);
}

TEST_F(FileTest, SeeksTellsAndSizesPastFourGigabytes) {
    File file;
    ASSERT_EQ(file.Open(Path("big"), "w+b"), FileResult::Ok);
    // 5 GiB plus 7 is 5368709127, beyond what 32 bits hold.
    const std::int64_t far = (std::int64_t{5} << 30) + 7;
    ASSERT_TRUE(file.Seek(far, SeekOrigin::Begin));
    EXPECT_EQ(file.Tell(), far);
    EXPECT_EQ(file.Write("z", 1), 1u);
    // Writing one byte at far makes the size far + 1.
    EXPECT_EQ(file.Size(), far + 1);
    ASSERT_TRUE(file.Seek(-1, SeekOrigin::End));
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'z');
    // Reading at the end returns 0 bytes, and reaching the end is not recorded as an error.
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_EQ(file.LastError(), FileResult::Ok);
    EXPECT_TRUE(file.Truncate(3));
    EXPECT_EQ(file.Size(), 3);
}

TEST_F(FileTest, ReadOnlyFileRefusesEveryWritingModeAndKeepsItsContent) {
    WriteText("ro", "keep");
    ASSERT_EQ(::chmod(Native("ro").c_str(), 0444), 0);
    for (const char* mode : {"wb", "ab", "r+b", "w+b", "a+b"}) {
        File file;
        EXPECT_EQ(file.Open(Path("ro"), mode), FileResult::AccessDenied) << mode;
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadText("ro"), "keep");
    File reader;
    ASSERT_EQ(reader.Open(Path("ro"), "rb"), FileResult::Ok);
    EXPECT_EQ(ReadAll(reader), "keep");
}

TEST_F(FileTest, ShareLocksStandInForShareModes) {
    WriteText("s", "data");
    struct Case {
        const char* firstMode;
        FileShare firstShare;
        const char* secondMode;
        FileShare secondShare;
        FileResult expected;
    };
    // A reader that shares reading admits another reader. A writer, an exclusive second open or an
    // exclusive first open is refused. A first open for appending also refuses a reader.
    const Case cases[] = {
        {"rb", FileShare::Read, "rb", FileShare::Read, FileResult::Ok},
        {"rb", FileShare::Read, "r+b", FileShare::Read, FileResult::SharingViolation},
        {"rb", FileShare::Read, "rb", FileShare::Exclusive, FileResult::SharingViolation},
        {"rb", FileShare::Exclusive, "rb", FileShare::Read, FileResult::SharingViolation},
        {"ab", FileShare::Read, "rb", FileShare::Read, FileResult::SharingViolation},
    };
    for (const auto& c : cases) {
        File first;
        ASSERT_EQ(first.Open(Path("s"), c.firstMode, c.firstShare), FileResult::Ok);
        File second;
        EXPECT_EQ(second.Open(Path("s"), c.secondMode, c.secondShare), c.expected)
            << c.firstMode << " then " << c.secondMode;
        // Only the opens are under test.
        (void)first.Close();
        (void)second.Close();
    }
    // A writer refused by the lock truncated nothing.
    File reader;
    ASSERT_EQ(reader.Open(Path("s"), "rb"), FileResult::Ok);
    File writer;
    // The lock is checked before truncation, so the refused "wb" leaves "data" for the reader.
    EXPECT_EQ(writer.Open(Path("s"), "wb"), FileResult::SharingViolation);
    EXPECT_EQ(ReadAll(reader), "data");
}

TEST_F(FileTest, PrivateCreationGivesOwnerOnlyModeEvenToAnExistingFile) {
    // With umask 022, an ordinary new file gets 0666 & ~022 = 0644, while private creation gives
    // 0600.
    const auto previousMask = ::umask(022);
    File created;
    ASSERT_EQ(created.Open(Path("plain"), "wb", FileShare::Exclusive, FileCreation::Private), FileResult::Ok);
    EXPECT_EQ(Mode("plain"), 0600u);
    WriteText("open", "x");
    ASSERT_EQ(::chmod(Native("open").c_str(), 0644), 0);
    File reused;
    // Private creation also tightens an existing 0644 file to 0600.
    ASSERT_EQ(reused.Open(Path("open"), "wb", FileShare::Exclusive, FileCreation::Private), FileResult::Ok);
    EXPECT_EQ(Mode("open"), 0600u);
    File normal;
    ASSERT_EQ(normal.Open(Path("normal"), "wb"), FileResult::Ok);
    EXPECT_EQ(Mode("normal"), 0644u);
    ::umask(previousMask);
}

TEST_F(FileTest, FoldersAndFifosAreRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo(Native("fifo").c_str(), 0600), 0);
    File file;
    // A fifo with no writer would block an ordinary open for reading; here the open returns Failed
    // at once. A folder gives AccessDenied.
    EXPECT_EQ(file.Open(Path("fifo"), "rb"), FileResult::Failed);
    EXPECT_EQ(file.Open(FromUtf8(user.tmpDir().string()), "rb"), FileResult::AccessDenied);
}

// A single item is opened only as what its folder holds: a link at its name is never followed, for
// reading either, and with an identity only that very file opens.
TEST_F(FileTest, NoModeFollowsALinkAndASeenIdentityMustMatch) {
    WriteText("target", "someone's words");
    ASSERT_EQ(::symlink(Native("target").c_str(), Native("link").c_str()), 0);
    for (const char* mode : {"rb", "r+b", "wb", "ab"}) {
        SCOPED_TRACE(mode);
        File file;
        EXPECT_NE(file.Open(Path("link"), mode), FileResult::Ok);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadText("target"), "someone's words");

    struct stat st {};
    ASSERT_EQ(::stat(Native("target").c_str(), &st), 0);
    // The device and inode pair identifies the file; the same pair with the inode plus one names
    // another item.
    const ItemIdentity seen{st.st_dev, st.st_ino};
    const ItemIdentity other{st.st_dev, st.st_ino + 1};
    File file;
    EXPECT_EQ(file.Open(Path("target"), "rb", FileShare::Read, FileCreation::Normal, &other), FileResult::Failed);
    ASSERT_EQ(file.Open(Path("target"), "rb", FileShare::Read, FileCreation::Normal, &seen), FileResult::Ok);
    EXPECT_EQ(ReadAll(file), "someone's words");
}

TEST_F(FileTest, OpenedWithoutInheritanceAcrossExec) {
    File file;
    ASSERT_EQ(file.Open(Path("c"), "wb"), FileResult::Ok);
    // FD_CLOEXEC being set means the descriptor is closed when the process calls exec.
    EXPECT_NE(::fcntl(file.Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(FileTest, ClosesExactlyOnce) {
    File file;
    // Closing a File that was never opened fails.
    EXPECT_EQ(file.Close(), FileResult::Failed);
    ASSERT_EQ(file.Open(Path("once"), "wb"), FileResult::Ok);
    const int fd = file.Descriptor();
    EXPECT_EQ(file.Close(), FileResult::Ok);
    EXPECT_EQ(file.Close(), FileResult::Failed);
    // fcntl on the closed descriptor fails, which shows the descriptor was really released.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    File moved;
    ASSERT_EQ(moved.Open(Path("once"), "rb"), FileResult::Ok);
    File target = std::move(moved);
    // The move leaves the source closed, so only target will close the descriptor.
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_TRUE(target.IsOpen());
}

TEST_F(FileTest, InjectedWriteFaultStopsAfterTheArmedBytesLikeAFullDisk) {
    File file;
    ASSERT_EQ(file.Open(Path("full"), "wb"), FileResult::Ok);
    ScopedFault fault(FaultPoint::Write, 10, FileResult::DiskFull);
    // Of the 10 armed bytes, the 7-byte write takes 7 and the 6-byte write takes the remaining 3
    // before DiskFull. Later writes take none.
    EXPECT_EQ(file.Write("0123456", 7), 7u);
    EXPECT_EQ(file.Write("789abc", 6), 3u);
    EXPECT_EQ(file.LastError(), FileResult::DiskFull);
    EXPECT_EQ(file.Write("d", 1), 0u);
    // After the disk filled the close may fail too; the content is what is checked.
    (void)file.Close();
    EXPECT_EQ(ReadText("full"), "0123456789");
}

} // namespace
} // namespace kestrum::platform::test
